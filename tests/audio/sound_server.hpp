#pragma once
// The private sound server that scripts/services/with-audio starts: where its
// test microphone is fed and where its test speaker comes out.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/unique_fd.hpp"

namespace zarvo::testing {

// The variable's value; the test fails with a clear message without it.
inline std::string sound_server_setting(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') {
    ADD_FAILURE() << name << " is not set: the audio tests run only inside scripts/services/with-audio";
    return {};
  }
  return value;
}

// The server has one test microphone and one test speaker, and ctest runs
// tests in parallel processes: each test holds this lock while it runs.
class SoundServerLock {
 public:
  SoundServerLock() {
    const std::string runtime = sound_server_setting("XDG_RUNTIME_DIR");
    fd_ = UniqueFd(::open((runtime + "/zarvo-audio-tests.lock").c_str(), O_RDWR | O_CREAT, 0600));
    EXPECT_TRUE(fd_) << "test lock not available";
    if (fd_) ::flock(fd_.get(), LOCK_EX);
  }
  SoundServerLock(const SoundServerLock&) = delete;
  SoundServerLock& operator=(const SoundServerLock&) = delete;

 private:
  UniqueFd fd_;
};

struct SoundServerTest : ::testing::Test {
  SoundServerLock lock;
};

// Reads the speaker's pipe (s16le, stereo) on a thread of its own for as long
// as it lives, so the sink never stalls; what was queued before is skipped.
class SpeakerRecorder {
 public:
  SpeakerRecorder() : fd_(::open(sound_server_setting("ZARVO_TEST_SPEAKER_FIFO").c_str(), O_RDONLY | O_NONBLOCK)) {
    EXPECT_TRUE(fd_) << "speaker pipe not readable";
    skip_queued();
    reader_ = std::thread([this] { read_until_stopped(); });
  }
  ~SpeakerRecorder() {
    stop_ = true;
    reader_.join();
  }

  // Left channel of everything heard so far.
  std::vector<std::int16_t> left() const {
    std::lock_guard lock(mutex_);
    std::vector<std::int16_t> out;
    for (std::size_t i = 0; i + 1 < samples_.size(); i += 2) out.push_back(samples_[i]);
    return out;
  }

 private:
  void skip_queued() {
    std::vector<char> buffer(65536);
    while (fd_ && ::read(fd_.get(), buffer.data(), buffer.size()) > 0) {}
  }
  void read_until_stopped() {
    std::vector<std::int16_t> buffer(4096);
    while (!stop_ && fd_) {
      const ssize_t got = ::read(fd_.get(), buffer.data(), buffer.size() * 2);
      if (got <= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      std::lock_guard lock(mutex_);
      samples_.insert(samples_.end(), buffer.begin(), buffer.begin() + got / 2);
    }
  }

  UniqueFd fd_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::int16_t> samples_;
  std::thread reader_;
};

}  // namespace zarvo::testing
