// Linked into every test program: a blocking call on the main thread or a
// runtime thread aborts the test that reaches it, where the program itself
// only logs it.

#include "base/thread_role.hpp"

namespace {

[[maybe_unused]] const bool installed = (zarvo::set_blocking_fault_handler(&zarvo::abort_on_blocking_fault), true);

}  // namespace
