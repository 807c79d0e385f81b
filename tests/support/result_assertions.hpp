#pragma once
// `EXPECT_TRUE(succeeded(result))` names the error's message on failure.

#include <gtest/gtest.h>

#include "base/result.hpp"

namespace zarvo::testing {

template <class T>
::testing::AssertionResult succeeded(const Result<T>& result) {
  if (result) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "failed with " << result.error().code() << ": " << result.error().message();
}

}  // namespace zarvo::testing
