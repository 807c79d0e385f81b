/*
 * Judges a model file by its size, a digest mark and a partial download beside it, and checks the
 * hashing such a mark rests on. The ModelFiles fixture builds a models folder and a bundled
 * folder, and model_info or the hash functions read what a test wrote there. Hashing can take a
 * ProgressTarget, which ties an event sink to a clock, so a manual or ticking clock decides when
 * reports are sent. The catalogue lookup and the pacer are tested on their own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/clock.hpp"
#include "speech/file_hash.hpp"
#include "speech/models/model_catalogue.hpp"
#include "speech/models/model_files.hpp"
#include "speech/models/model_progress.hpp"
#include "support/recording_event_sink.hpp"
#include "support/waiting.hpp"

namespace zarvo::speech {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHelloDigest = "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824";  // "hello"

class ModelFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's folders;
    // remove_all clears what a crashed run with the same id left.
    root_ = fs::temp_directory_path() / ("zarvo-model-files-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "models");
    fs::create_directories(root_ / "bundled");
    folders_ = {root_ / "models", root_ / "bundled"};
  }
  void TearDown() override { fs::remove_all(root_); }

  // The temporary stream is closed at the end of the statement, so the bytes are in the file
  // before the next call looks at it.
  void write(const fs::path& path, std::string_view content) { std::ofstream(path, std::ios::binary) << content; }
  fs::path models() const { return folders_.models_dir; }

  fs::path root_;
  ModelFolders folders_;
  // Size 5 and the digest both fit the text "hello", so a test writes that word for a whole file
  // and "hell" for a short one.
  ModelEntry entry_{"m", "M", "m.bin", kHelloDigest, "f16", "", "r", "v", 5, 1};
};

TEST_F(ModelFiles, StatesFromTheDisk) {
  struct Case {
    std::string name;
    std::optional<std::string> model, mark, part;
    ModelState state;
    std::uint64_t bytes;
  };
  const std::string upper = "2CF24DBA5FB0A30E26E83B2AC5B9E29E1B161E5C1FA7425E73043362938B9824";
  // The size is judged before the mark: "hell" has 4 of 5 bytes and is damaged despite a right
  // mark, and bytes_on_disk is 4 from the model, not 3 from the partial. Without a model file the
  // partial counts, and an empty one is as good as none. A mark that does not match leaves a file
  // of full size unverified, not damaged.
  const std::vector<Case> cases{
      {"nothing", {}, {}, {}, ModelState::missing, 0},
      {"empty partial", {}, {}, "", ModelState::missing, 0},
      {"partial", {}, {}, "hel", ModelState::partial, 3},
      {"mark without model", {}, kHelloDigest, "he", ModelState::partial, 2},
      {"one byte short", "hell", kHelloDigest, "hel", ModelState::damaged, 4},
      {"no mark", "hello", {}, {}, ModelState::unverified, 5},
      {"mark", "hello", kHelloDigest, {}, ModelState::ready, 5},
      {"upper-case mark with line end", "hello", upper + "\r\n", {}, ModelState::ready, 5},
      {"other digest", "hello", std::string(64, 'a'), {}, ModelState::unverified, 5},
      {"63 characters", "hello", std::string(kHelloDigest).substr(0, 63), {}, ModelState::unverified, 5},
      {"not UTF-8", "hello", std::string(kHelloDigest) + "\xff", {}, ModelState::unverified, 5},
  };
  for (const auto& c : cases) {
    // Each row starts from an empty folder, or a mark left by the row before would change its
    // state.
    fs::remove_all(models());
    fs::create_directories(models());
    if (c.model) write(models() / "m.bin", *c.model);
    if (c.mark) write(models() / "m.bin.sha256", *c.mark);
    if (c.part) write(models() / "m.bin.part", *c.part);
    const auto info = model_info(folders_, entry_);
    EXPECT_EQ(info.state, c.state) << c.name;
    EXPECT_EQ(info.bytes_on_disk, c.bytes) << c.name;
    EXPECT_EQ(info.path, (models() / "m.bin").string()) << c.name;
  }
}

TEST_F(ModelFiles, BundledCopyCountsOnlyWithTheRightSizeAndWhenNotReady) {
  EXPECT_FALSE(model_info(folders_, entry_).bundled);
  write(root_ / "bundled" / "m.bin", "hell");
  EXPECT_FALSE(model_info(folders_, entry_).bundled);
  write(root_ / "bundled" / "m.bin", "hello");
  EXPECT_TRUE(model_info(folders_, entry_).bundled);
  write(models() / "m.bin", "hello");
  write(models() / "m.bin.sha256", kHelloDigest);
  EXPECT_FALSE(model_info(folders_, entry_).bundled);
  EXPECT_FALSE(model_info({models(), std::nullopt}, entry_).bundled);
}

TEST_F(ModelFiles, WithoutAModelsFolderNothingIsTakenFromTheWorkingFolder) {
  const auto earlier = fs::current_path();
  // Joining an empty folder path with m.bin gives a relative path, which would find the ready
  // model placed here.
  fs::current_path(models());
  write(models() / "m.bin", "hello");
  write(models() / "m.bin.sha256", kHelloDigest);
  write(root_ / "bundled" / "m.bin", "hello");
  const auto info = model_info({fs::path(), root_ / "bundled"}, entry_);
  // Put back before the checks, since TearDown removes the folder the process would otherwise
  // stand in.
  fs::current_path(earlier);
  EXPECT_EQ(info.state, ModelState::missing);
  EXPECT_TRUE(info.bundled) << "a copy beside the program is still offered";
}

TEST(ModelCatalogue, LookupIsByWholeExactId) {
  const auto& catalogue = builtin_catalogue();
  ASSERT_EQ(catalogue.whisper_models().size(), 3U);
  EXPECT_EQ(catalogue.find_model("large-v3-turbo")->label, "Large v3 Turbo (F16)");
  EXPECT_EQ(catalogue.find_model("silero-v6.2.0")->size_bytes, 885098U);
  // Case and outer spaces count here, in contrast to digest_matches below, which ignores case.
  for (const std::string id : {"Large-v3-turbo", " large-v3-turbo", "large-v3-turbo ", ""}) {
    const auto missing = catalogue.find_model(id);
    ASSERT_FALSE(missing.has_value()) << id;
    EXPECT_EQ(missing.error().kind(), ErrorKind::config_invalid);
    EXPECT_EQ(missing.error().detail(), "Unbekanntes Modell „" + id + "“.");
  }
  for (const auto& row : catalogue.whisper_models()) EXPECT_EQ(row.sha256.size(), 64U);
  EXPECT_TRUE(digest_matches("abC1", "ABc1"));
  EXPECT_FALSE(digest_matches("abc", "abcd"));
}

TEST_F(ModelFiles, HashWithPacedProgress) {
  ManualClock clock;
  testing::RecordingEventSink sink;
  write(models() / "empty.bin", "");
  const auto empty = hash_file_blocking(models() / "empty.bin", ProgressTarget{sink, "m", 0, clock});
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(*empty, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  ASSERT_EQ(sink.events().size(), 1U);
  EXPECT_EQ(sink.events()[0].name, "model_progress");
  EXPECT_EQ(sink.events()[0].payload_json, R"({"modelId":"m","phase":"verifying","doneBytes":0,"totalBytes":0})");

  // The clock stands still: only the final report.
  const std::string big(3 * 1024 * 1024 + 7, 'x');
  // 3 * 1048576 + 7 = 3145735 bytes, so the count in the final report must include the short last
  // block.
  write(models() / "big.bin", big);
  testing::RecordingEventSink quiet;
  ASSERT_TRUE(hash_file_blocking(models() / "big.bin", ProgressTarget{quiet, "m", big.size(), clock}).has_value());
  ASSERT_EQ(quiet.events().size(), 1U);
  EXPECT_NE(quiet.events()[0].payload_json.find("\"doneBytes\":3145735"), std::string::npos);

  write(models() / "hello.bin", "hello");
  EXPECT_EQ(hash_file_blocking(models() / "hello.bin", std::nullopt).value(), kHelloDigest);
}

TEST_F(ModelFiles, HashFailures) {
  const auto missing = hash_file_blocking(models() / "absent.bin", std::nullopt);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind(), ErrorKind::model_missing);

  // A folder can be opened on Linux but not read, so this error comes from the read and carries
  // errno 21.
  const auto folder = hash_file_blocking(models(), std::nullopt);
  ASSERT_FALSE(folder.has_value());
  EXPECT_EQ(folder.error().detail(), "Lesen fehlgeschlagen: Is a directory (os error 21)");

  write(models() / "hello.bin", "hello");
  CancelToken cancel;
  cancel.cancel();
  EXPECT_EQ(hash_file_blocking(models() / "hello.bin", std::nullopt, &cancel).error().kind(), ErrorKind::cancelled);
}

// Moves 100 ms every time it is read.
class TickingClock final : public Clock {
 public:
  std::chrono::steady_clock::time_point now() const override {
    // The first read gives start_, the second 100 ms later; ticks_ is mutable because now() is
    // const.
    return start_ + std::chrono::milliseconds(100 * ticks_++);
  }
  std::chrono::system_clock::time_point wall_now() const override { return {}; }

 private:
  std::chrono::steady_clock::time_point start_{};
  mutable int ticks_ = 0;
};

TEST_F(ModelFiles, HashOnTheBlockingPoolReportsEvery200Milliseconds) {
  const std::string data(5 * 1024 * 1024, 'y');
  write(models() / "five.bin", data);
  TickingClock clock;
  testing::RecordingEventSink sink;
  runtime::Runtime runtime(1, 1);
  runtime.start();
  const auto digest = testing::run_task(
      runtime, hash_file_with_progress(models() / "five.bin", ProgressTarget{sink, "m", data.size(), clock}));
  runtime.stop();
  ASSERT_TRUE(digest.has_value());
  EXPECT_EQ(digest->size(), 64U);
  // Reads at 100, 200, ... ms after the start: reports after the 2nd and 4th
  // block, then the final one.
  std::vector<std::string> done;
  for (const auto& event : sink.events()) {
    // 11 is the length of doneBytes with its closing quote and colon; the digits run from there to
    // the next comma, as in 2097152.
    const auto at = event.payload_json.find("doneBytes\":") + 11;
    done.push_back(event.payload_json.substr(at, event.payload_json.find(',', at) - at));
  }
  EXPECT_EQ(done, (std::vector<std::string>{"2097152", "4194304", "5242880"}));
}

TEST(ProgressPacer, ReportsEvery200Milliseconds) {
  ManualClock clock;
  ProgressPacer pacer(clock);
  EXPECT_FALSE(pacer.due());
  clock.advance(std::chrono::milliseconds(199));
  EXPECT_FALSE(pacer.due());
  // 199 + 1 = 200 ms makes a report due, and due() then counts anew from this moment: 150 ms later
  // it is false, at 150 + 50 = 200 true.
  clock.advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(pacer.due());
  clock.advance(std::chrono::milliseconds(150));
  EXPECT_FALSE(pacer.due());
  clock.advance(std::chrono::milliseconds(50));
  EXPECT_TRUE(pacer.due());
}

}  // namespace
}  // namespace zarvo::speech
