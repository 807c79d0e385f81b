/*
 * Builds the queue as a strand over the blocking pool, so its jobs run one at a time.
 */
#include "secrets/keyring_queue.hpp"

namespace zarvo::secrets {

KeyringQueue::KeyringQueue(asio::execution_context& context)
    : asio::execution_context::service(context),
      queue_(asio::make_strand(asio::use_service<runtime::BlockingPool>(context).pool().get_executor())) {}

}  // namespace zarvo::secrets
