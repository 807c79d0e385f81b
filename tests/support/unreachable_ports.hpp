#pragma once
// Ports on 127.0.0.1 for the two ways a connection fails.

#include <vector>

#include "base/unique_fd.hpp"

namespace zarvo::testing {

// A port where nothing listens: a connection is refused at once.
int closed_port();

// A port that never completes a connection: its listen queue is full and
// nobody accepts, so the system drops further connection requests and a
// client waits until its connect time-out runs out.
class UnansweredPort {
 public:
  UnansweredPort();
  UnansweredPort(const UnansweredPort&) = delete;
  UnansweredPort& operator=(const UnansweredPort&) = delete;

  int port() const { return port_; }

 private:
  UniqueFd listener_;
  int port_ = 0;
  std::vector<UniqueFd> fillers_;
};

}  // namespace zarvo::testing
