/*
 * Gives each test a private models folder, a catalogue that describes it and a started runtime.
 * Set-up links the generated models into the folder and hashes them; a test may then mark entries
 * as verified and build a speech state over the folder. States built here point at the fixture's
 * catalogue and usually its clock, so they must not outlive it.
 */
#pragma once
// A models folder with the generated minimal Whisper model and the Silero
// file, described by a catalogue of their real sizes and digests, and a
// running runtime to drive the engine's tasks.

#include <gtest/gtest.h>

#include <asio.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/clock.hpp"
#include "base/runtime/runtime.hpp"
#include "speech/file_hash.hpp"
#include "speech/speech_state.hpp"
#include "support/recording_event_sink.hpp"
#include "support/speech/speech_assets.hpp"
#include "support/waiting.hpp"

namespace zarvo::testing {

inline speech::ModelEntry fixture_entry(const std::string& id, const std::filesystem::path& file) {
  // Hashes the whole file on the calling thread. A failed hash fails the test but still yields an
  // entry, with an empty digest.
  const auto digest = speech::hash_file_blocking(file, std::nullopt);
  EXPECT_TRUE(digest.has_value());
  return {
      id, id, file.filename().string(), digest.value_or(""), "f16", "", "test", "0", std::filesystem::file_size(file),
      100};
}

class SpeechFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart; the removal below clears
    // what an earlier run with the same id and test name left.
    dir_ = std::filesystem::temp_directory_path() / ("zarvo-speech-" + std::to_string(::getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    const auto whisper = minimal_whisper_model();
    const auto silero = silero_model();
    // Links avoid copying the models, and removing the folder deletes the links, not their
    // targets.
    std::filesystem::create_symlink(whisper, dir_ / whisper.filename());
    std::filesystem::create_symlink(silero, dir_ / silero.filename());
    catalogue_ = std::make_unique<speech::ModelCatalogue>(
        std::vector<speech::ModelEntry>{fixture_entry("minimal", whisper)}, fixture_entry("silero-v6.2.0", silero));
    runtime_.start();
  }
  void TearDown() override {
    // The runtime stops first, so that its tasks are not using the folder while it is removed.
    runtime_.stop();
    std::filesystem::remove_all(dir_);
  }

  // Marks a catalogue file as verified, as a checked download would.
  void mark_ready(const speech::ModelEntry& entry) {
    // The temporary stream closes at the end of the statement, so the marker is written before the
    // caller goes on. A file "a.bin" gets "a.bin.sha256".
    std::ofstream(dir_ / (entry.file_name + ".sha256")) << entry.sha256;
  }

  std::shared_ptr<speech::SpeechState> make_state(speech::SpeechEnvironment env = {}) {
    // Folders and catalogue replace whatever the caller set; the clock is replaced only while it
    // is still the system clock, so a test's own clock stays.
    env.folders = {dir_, std::nullopt};
    env.catalogue = catalogue_.get();
    if (env.clock == &system_clock()) env.clock = &clock_;
    return std::make_shared<speech::SpeechState>(std::move(env));
  }

  core::Settings settings_for(const std::string& model = "minimal", std::uint32_t threads = 2) const {
    core::Settings settings;
    settings.whisper.model = model;
    settings.whisper.threads = threads;
    return settings;
  }

  const speech::ModelEntry& whisper_entry() const { return catalogue_->whisper_models().front(); }
  const speech::ModelEntry& vad_entry() const { return catalogue_->vad_model(); }

  std::filesystem::path dir_;
  std::unique_ptr<speech::ModelCatalogue> catalogue_;
  ManualClock clock_;
  runtime::Runtime runtime_{2, 4};
  std::shared_ptr<RecordingEventSink> sink_ = std::make_shared<RecordingEventSink>();
};

}  // namespace zarvo::testing
