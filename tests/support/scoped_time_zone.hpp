#pragma once
// Runs one test in a given time zone, so a time said to be UTC that is
// really local shows even on a machine that runs in UTC.

#include <time.h>

#include <memory>
#include <string>

#include "support/scoped_env.hpp"

namespace zarvo::testing {

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const std::string& zone) : env_(std::make_unique<ScopedEnv>()) {
    env_->set("TZ", zone);
    ::tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;
  ~ScopedTimeZone() {
    env_.reset();  // the earlier TZ is back before the library reads it again
    ::tzset();
  }

 private:
  std::unique_ptr<ScopedEnv> env_;
};

}  // namespace zarvo::testing
