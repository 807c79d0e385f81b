#pragma once
// A started runtime for one test, stopped again afterwards.

#include <gtest/gtest.h>

#include "base/runtime/runtime.hpp"

namespace zarvo::testing {

class RuntimeFixture : public ::testing::Test {
 protected:
  void SetUp() override { runtime.start(); }

  runtime::Runtime runtime{2, 2};
};

}  // namespace zarvo::testing
