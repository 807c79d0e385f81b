#include "support/unreachable_ports.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace zarvo::testing {
namespace {

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A socket bound to a free loopback port.
UniqueFd bound_socket(int& port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address = loopback(0);
  socklen_t length = sizeof address;
  if (!fd || ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("no free port on 127.0.0.1");
  }
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

int closed_port() {
  int port = 0;
  (void)bound_socket(port);  // closed again at once: nothing listens there
  return port;
}

UnansweredPort::UnansweredPort() {
  listener_ = bound_socket(port_);
  if (::listen(listener_.get(), 0) != 0) throw std::runtime_error("listen failed");
  // With a backlog of 0 the queue takes one connection; the second may or
  // may not fit, depending on the kernel, the third never does.
  for (int i = 0; i < 2; ++i) {
    UniqueFd filler(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const sockaddr_in address = loopback(port_);
    ::connect(filler.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    fillers_.push_back(std::move(filler));
  }
}

}  // namespace zarvo::testing
