#pragma once
// One helper for the error tests: the text of the FatalError a call ends with.

#include <string>

#include "core/errors.h"

namespace quellan::test {

/// The message of the FatalError that `call` throws, or "(no error)" when it returns.
template <typename Call>
std::string FailureText(Call&& call) {
  try {
    call();
  } catch (const FatalError& error) {
    return error.what();
  }
  return "(no error)";
}

}  // namespace quellan::test
