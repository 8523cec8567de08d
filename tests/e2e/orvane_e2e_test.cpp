// End-to-end cases of the orvane converters through the real executable.

#include <gtest/gtest.h>

#include "e2e/harness.h"
