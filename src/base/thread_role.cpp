/*
 * Keeps a role for each thread in a thread-local variable and checks it before a call that may
 * block. ThreadRoleScope sets the role and puts the previous one back, so scopes can nest; a
 * thread that sets none counts as other and may wait. For the main and runtime roles the check
 * calls one handler shared by the whole process, which by default logs when NDEBUG is defined and
 * aborts otherwise.
 */
#include "base/thread_role.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "base/log.hpp"
#include "base/log_targets.hpp"

namespace zarvo {
namespace {

thread_local ThreadRole role_of_this_thread = ThreadRole::other;

#ifdef NDEBUG
constexpr BlockingFaultHandler kDefaultHandler = &log_blocking_fault;
#else
constexpr BlockingFaultHandler kDefaultHandler = &abort_on_blocking_fault;
#endif

std::atomic<BlockingFaultHandler> fault_handler{kDefaultHandler};

}  // namespace

std::string_view thread_role_name(ThreadRole role) {
  switch (role) {
    case ThreadRole::main: return "Hauptfaden";
    case ThreadRole::runtime: return "Laufzeitfaden";
    case ThreadRole::other: break;
  }
  return "anderer Faden";
}

ThreadRole current_thread_role() { return role_of_this_thread; }

ThreadRoleScope::ThreadRoleScope(ThreadRole role) : previous_(role_of_this_thread) { role_of_this_thread = role; }

ThreadRoleScope::~ThreadRoleScope() { role_of_this_thread = previous_; }

void check_blocking_allowed(std::string_view what) {
  const ThreadRole role = role_of_this_thread;
  if (role == ThreadRole::other) return;
  // When the handler returns, as the logging one does, this check returns too and the caller goes
  // on to block.
  fault_handler.load(std::memory_order_acquire)(what, role);
}

void pause_this_thread(std::chrono::steady_clock::duration duration) {
  check_blocking_allowed("Pause");
  std::this_thread::sleep_for(duration);
}

BlockingFaultHandler set_blocking_fault_handler(BlockingFaultHandler handler) {
  return fault_handler.exchange(handler, std::memory_order_acq_rel);
}

void log_blocking_fault(std::string_view what, ThreadRole role) {
  log::error(kRuntimeLogTarget, "Blockierender Aufruf auf einem Faden, der nie warten darf",
             {{"aufruf", what}, {"faden", thread_role_name(role)}});
}

void abort_on_blocking_fault(std::string_view what, ThreadRole role) {
  // A string_view need not end in NUL, so each text is printed with its length, cast to the int
  // that %.*s expects.
  std::fprintf(stderr, "Blockierender Aufruf (%.*s) auf dem %.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(thread_role_name(role).size()), thread_role_name(role).data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace zarvo
