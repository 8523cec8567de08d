// End-to-end cases of the cdip converters through the real executable.

#include <gtest/gtest.h>

#include "e2e/harness.h"
