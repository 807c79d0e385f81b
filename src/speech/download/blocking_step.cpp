/*
 * Runs the unlink as a blocking step and drops both its own result and that of the join.
 */
#include "speech/download/blocking_step.hpp"

#include <unistd.h>

namespace zarvo::speech::download {

asio::awaitable<void> delete_ignoring_failure(std::filesystem::path path) {
  auto remove = [path = std::move(path)]() -> Result<void> {
    (void)::unlink(path.c_str());
    return {};
  };
  (void)co_await run_blocking_step(std::move(remove), "");
}

}  // namespace zarvo::speech::download
