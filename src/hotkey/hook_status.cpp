/*
 * Keeps the single status object as a function-local static, created once on first use even when
 * threads race.
 */
#include "hotkey/hook_status.hpp"

namespace zarvo::hotkey {

HookStatus& hook_status() {
  static HookStatus status;
  return status;
}

}  // namespace zarvo::hotkey
