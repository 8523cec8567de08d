#pragma once
// Error tests in one line: the statement must end the run with exactly this message.

#include <functional>
#include <string_view>

#include <gtest/gtest.h>

namespace quellan::test {

/// Success when `action` throws a quellan::FatalError whose what() is exactly
/// `expected`; otherwise a failure that quotes `statement` (the action's source text)
/// and says what happened instead: no exception, another message or another type.
[[nodiscard]] ::testing::AssertionResult EndsWithFatal(const std::function<void()>& action, const char* statement,
                                                       std::string_view expected);

}  // namespace quellan::test

/// Expects `statement` to throw a quellan::FatalError whose what() is exactly `expected_message`
/// (a std::string or a C string), line number and all. Like EXPECT_THROW, the test
/// goes on after a failure; wrap a statement holding a bare comma in parentheses.
#define EXPECT_FATAL(statement, expected_message)                                               \
  switch (0)                                                                                    \
  case 0:                                                                                       \
  default:                                                                                      \
    if (const ::testing::AssertionResult quellan_fatal_result =                                 \
            ::quellan::test::EndsWithFatal([&] { statement; }, #statement, expected_message)) { \
    } else                                                                                      \
      ADD_FAILURE() << quellan_fatal_result.message()
