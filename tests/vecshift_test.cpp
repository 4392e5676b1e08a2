// Tests of vecshift through the stand-in host.
#include <gtest/gtest.h>
