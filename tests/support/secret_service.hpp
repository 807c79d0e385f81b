#pragma once
// For the tests on the real secret service: a clear failure when none is
// reachable or it cannot keep a secret, instead of a pass or a hang.

#include <gtest/gtest.h>

#include <ostream>

#include "platform/credential_store.hpp"

namespace zarvo::platform {

inline void PrintTo(const StoreError& error, std::ostream* out) { *out << "StoreError: " << error.description; }

}  // namespace zarvo::platform

namespace zarvo::testing {

inline ::testing::AssertionResult secret_service_usable(platform::CredentialStore& store) {
  constexpr const char* kHint = "; run this suite through scripts/services/with-secrets";
  auto entry = store.open("Zarvo Test", "probe");
  if (!entry) {
    return ::testing::AssertionFailure() << "no secret service reachable (" << entry.error().description << ")"
                                         << kHint;
  }
  if (auto error = entry->write("probe")) {
    return ::testing::AssertionFailure() << "the secret service cannot store a secret (" << error->description << ")"
                                         << kHint;
  }
  (void)entry->remove();
  return ::testing::AssertionSuccess();
}

}  // namespace zarvo::testing
