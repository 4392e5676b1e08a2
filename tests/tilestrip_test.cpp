// Tests of tilestrip through the stand-in host.
#include <gtest/gtest.h>
