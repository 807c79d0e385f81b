#include "platform/x11/x11_own_grabs.hpp"

#include <algorithm>
#include <mutex>

namespace zarvo::platform {
namespace {

// The grabs belong to the process's X connections, not to one object: the
// hook holds them and the key sender must see them.
std::mutex g_mutex;
std::vector<GrabbedKey> g_grabs;

}  // namespace

void set_own_grabs(std::vector<GrabbedKey> keys) {
  std::lock_guard lock(g_mutex);
  g_grabs = std::move(keys);
}

bool is_own_grab(GrabbedKey key) {
  std::lock_guard lock(g_mutex);
  return std::ranges::find(g_grabs, key) != g_grabs.end();
}

}  // namespace zarvo::platform
