/*
 * Maps the network settings to HTTP client options; `ca_file` is passed on only when non-empty.
 */
#include "addons/addon_network.hpp"

namespace zarvo::addons {

http::ClientOptions AddonNetwork::client_options() const {
  http::ClientOptions options;
  options.connect_timeout = connect_timeout;
  if (!ca_file.empty()) options.ca_file = ca_file;
  return options;
}

}  // namespace zarvo::addons
