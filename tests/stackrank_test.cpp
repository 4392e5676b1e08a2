// Tests of stackrank through the stand-in host.
#include <gtest/gtest.h>
