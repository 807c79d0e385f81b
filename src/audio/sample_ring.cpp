/*
 * Passes samples between two threads without a lock. Each end keeps its own index privately and
 * publishes it only after copying, with a release store that the other end's acquire load pairs
 * with, so neither touches slots the other is still using.
 */
#include "audio/sample_ring.hpp"

#include <algorithm>

namespace zarvo::audio {
namespace {

// With capacity 4, write 1 and read 6 the writer has wrapped: 1 + 8 - 6 = 3 samples are stored.
std::size_t used(std::size_t write, std::size_t read, std::size_t capacity) {
  return write >= read ? write - read : write + 2 * capacity - read;
}

// One subtraction is enough because a step is at most the capacity: with capacity 4, 7 + 3 becomes
// 2.
std::size_t advance(std::size_t index, std::size_t by, std::size_t capacity) {
  index += by;
  return index >= 2 * capacity ? index - 2 * capacity : index;
}

std::size_t slot(std::size_t index, std::size_t capacity) { return index >= capacity ? index - capacity : index; }

}  // namespace

std::pair<SampleRing::Producer, SampleRing::Consumer> SampleRing::create(std::size_t capacity) {
  auto shared = std::make_shared<Shared>(capacity);
  return {Producer(shared), Consumer(shared)};
}

bool SampleRing::Producer::push_block(std::span<const float> block) {
  const std::size_t capacity = shared_->slots.size();
  // An old read index can only make the ring look fuller than it is, so the shared one is loaded
  // only when room seems short.
  if (capacity - used(write_, cached_read_, capacity) < block.size()) {
    cached_read_ = shared_->read.load(std::memory_order_acquire);
    if (capacity - used(write_, cached_read_, capacity) < block.size()) return false;
  }
  const std::size_t start = slot(write_, capacity);
  // With capacity 8 and start 6, a block of 5 puts 2 samples at the end and 3 at the front.
  const std::size_t first = std::min(block.size(), capacity - start);
  std::copy_n(block.begin(), first, shared_->slots.begin() + static_cast<std::ptrdiff_t>(start));
  std::copy(block.begin() + static_cast<std::ptrdiff_t>(first), block.end(), shared_->slots.begin());
  write_ = advance(write_, block.size(), capacity);
  shared_->write.store(write_, std::memory_order_release);
  return true;
}

std::size_t SampleRing::Consumer::pop(std::span<float> out) {
  const std::size_t capacity = shared_->slots.size();
  const std::size_t write = shared_->write.load(std::memory_order_acquire);
  const std::size_t count = std::min(out.size(), used(write, read_, capacity));
  const std::size_t start = slot(read_, capacity);
  const std::size_t first = std::min(count, capacity - start);
  const auto slots = shared_->slots.begin();
  std::copy_n(slots + static_cast<std::ptrdiff_t>(start), first, out.begin());
  std::copy_n(slots, count - first, out.begin() + static_cast<std::ptrdiff_t>(first));
  read_ = advance(read_, count, capacity);
  // Frees the slots for the producer, hence only after they are copied out.
  shared_->read.store(read_, std::memory_order_release);
  return count;
}

}  // namespace zarvo::audio
