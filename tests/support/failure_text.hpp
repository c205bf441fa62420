// The text of the fatal stop a call ends with, for tests that check a routine's message.
#pragma once

#include <string>

#include "sys/failure.hpp"  // for Failure

namespace pelmo::testing {

// The message of the Failure a call throws ("" when it throws none).
template <class Call>
std::string failure_of(Call call) {
  try {
    call();
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "";
}

}  // namespace pelmo::testing
