/*
 * Runs a callable and turns whichever way it ends into an assertion result, so an exception it
 * throws is reported instead of leaving the function. The handlers are tried in order, so the one
 * for FatalError has to stay first.
 */
#include "support/expect_fatal.h"

#include <exception>
#include <string>

#include "core/errors.h"

namespace quellan::test {

::testing::AssertionResult EndsWithFatal(const std::function<void()>& action, const char* statement,
                                         std::string_view expected) {
  try {
    action();
  } catch (const FatalError& error) {
    // The whole text is compared, so a message that merely starts with the expected one fails.
    if (error.what() == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << statement << "\n  ends with: \"" << error.what()
                                         << "\"\n   expected: \"" << expected << "\"";
  } catch (const std::exception& error) {
    return ::testing::AssertionFailure() << statement << "\n  throws another exception than FatalError: \""
                                         << error.what() << "\"\n   expected: FatalError \"" << expected << "\"";
  } catch (...) {
    return ::testing::AssertionFailure() << statement << "\n  throws something that is no std::exception"
                                         << "\n   expected: FatalError \"" << expected << "\"";
  }
  // Reached only when the action returns normally, as every handler returns.
  return ::testing::AssertionFailure() << statement << "\n  ends without an error"
                                       << "\n   expected: FatalError \"" << expected << "\"";
}

}  // namespace quellan::test
