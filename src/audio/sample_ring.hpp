#pragma once
// Lock-free circular buffer between one producer (the device's stream thread)
// and one consumer (the capture's owner). Both indexes run over 0..2C-1 so a
// full buffer and an empty one differ and all C slots can be used.

#include <atomic>
#include <cstddef>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace zarvo::audio {

class SampleRing {
  struct Shared {
    explicit Shared(std::size_t capacity) : slots(capacity) {}
    std::vector<float> slots;
    alignas(64) std::atomic<std::size_t> write{0};
    alignas(64) std::atomic<std::size_t> read{0};
  };

 public:
  class Producer {
   public:
    // Writes the whole block or, when there is no room for all of it,
    // nothing; false then.
    bool push_block(std::span<const float> block);

   private:
    friend class SampleRing;
    explicit Producer(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    std::shared_ptr<Shared> shared_;
    std::size_t write_ = 0;
    std::size_t cached_read_ = 0;
  };

  class Consumer {
   public:
    // Copies up to out.size() samples, oldest first; the count copied.
    std::size_t pop(std::span<float> out);

   private:
    friend class SampleRing;
    explicit Consumer(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    std::shared_ptr<Shared> shared_;
    std::size_t read_ = 0;
  };

  // Allocates the capacity once; it never grows.
  static std::pair<Producer, Consumer> create(std::size_t capacity);
};

}  // namespace zarvo::audio
