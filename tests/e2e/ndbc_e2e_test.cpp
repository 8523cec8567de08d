// End-to-end cases of the ndbc converters through the real executable.

#include <gtest/gtest.h>

#include "e2e/harness.h"
