// The model commands on a small catalogue: the download against a loopback
// server in the ways a download server can answer, with the preinstalled
// copies and the slot of the running download; the check against the
// digest; the deletion.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <memory>

#include <fmt/format.h>

#include "base/log.hpp"
#include "base/runtime/runtime.hpp"
#include "base/unique_fd.hpp"
#include "commands/models.hpp"
#include "support/digest.hpp"
#include "support/fake_http_server.hpp"
#include "support/file_bytes.hpp"
#include "support/recording_event_sink.hpp"
#include "support/temp_dir.hpp"
#include "support/waiting.hpp"

namespace zarvo::commands {
namespace {

namespace fs = std::filesystem;
using testing::DownloadContent;
using testing::DownloadMode;
using testing::FakeResponse;

constexpr const char* kModelId = "test-model";
constexpr const char* kFileName = "ggml-test.bin";
// Built from the catalogue entry below: repository, "resolve", revision and file name. If one of
// them changes there, this path has to follow or the server will not recognise the request.
constexpr const char* kModelPath = "/owner/models/resolve/0123abcd/ggml-test.bin";
// Large enough that the body takes many pieces: 300000 bytes at no more than 16 KiB apiece are at
// least 19.
constexpr std::uint64_t kSize = 300'000;

// The digest is taken from the content given, so a file holding these bytes passes the check. The
// size is fixed at kSize and does not follow the content.
speech::ModelEntry entry_for(const std::string& content) {
  return {kModelId, "Test", kFileName, testing::sha256_hex(content), "q5_0", "", "owner/models", "0123abcd", kSize, 10};
}

// The catalogue takes a voice detection model beside the Whisper models; no test here downloads
// this one.
speech::ModelEntry vad_entry() {
  return {"silero-test", "VAD", "ggml-vad-test.bin", std::string(64, '0'), "f32", "", "owner/vad", "0", 10, 1};
}

// Holds one small catalogue, a loopback server and a running runtime, together with the helpers
// that put files on disk and start commands. Stopping the runtime in the destructor body comes
// before the members go, so no download is still using the server, the sink or the clock when they
// are destroyed.
class ModelCommands : public ::testing::Test {
 protected:
  ModelCommands() { runtime.start(); }
  ~ModelCommands() override { runtime.stop(); }

  // Call once in a test: the state gets a plain pointer to the catalogue held by the fixture, and
  // a second call would destroy the catalogue that the first state still points to. An empty
  // digest means the right one for the content.
  std::shared_ptr<speech::SpeechState> state(std::optional<fs::path> preinstalled = std::nullopt,
                                             std::string digest = {}) {
    auto entry = entry_for(content_bytes);
    if (!digest.empty()) entry.sha256 = digest;
    catalogue = std::make_unique<speech::ModelCatalogue>(std::vector{entry}, vad_entry());
    speech::SpeechEnvironment env;
    // No folder is created here, so a test starts without a models folder unless one of the
    // helpers makes it.
    env.folders = {models_dir(), std::move(preinstalled)};
    env.catalogue = catalogue.get();
    env.clock = &clock;
    return std::make_shared<speech::SpeechState>(std::move(env));
  }

  fs::path models_dir() const { return root.path() / "models"; }
  fs::path model_file() const { return models_dir() / kFileName; }
  // The unfinished download and the check mark lie beside the model, named by adding a suffix to
  // its full file name: ggml-test.bin.part and ggml-test.bin.sha256.
  fs::path partial() const { return models_dir() / (std::string(kFileName) + ".part"); }
  fs::path check_mark() const { return models_dir() / (std::string(kFileName) + ".sha256"); }

  // Writes the true beginning of the content, so that a resumed download can still pass the digest
  // check at the end.
  void put_partial(std::uint64_t bytes) {
    fs::create_directories(models_dir());
    testing::write_file(partial(), content_bytes.substr(0, bytes));
  }

  // Only builds the awaitable; nothing runs until it is spawned by one of the two helpers below.
  asio::awaitable<Result<void>> download(const std::shared_ptr<speech::SpeechState>& speech,
                                         std::string id = kModelId) {
    return download_model(speech, events, server.url(""), std::move(id));
  }

  Result<void> run_download(const std::shared_ptr<speech::SpeechState>& speech, std::string id = kModelId) {
    return testing::run_task(runtime, download(speech, std::move(id)));
  }

  // Returns at once and leaves the download running. A strand for each call lets two downloads
  // overlap, which the tests on cancelling and on newer requests need.
  std::future<Result<void>> start_download(const std::shared_ptr<speech::SpeechState>& speech) {
    return asio::co_spawn(asio::make_strand(runtime.context()), download(speech), asio::use_future);
  }

  // The payloads in the order they were sent, so front() is where a download began and back() is
  // how it ended.
  std::vector<std::string> progress() const {
    std::vector<std::string> payloads;
    for (const auto& event : events->named("model_progress")) payloads.push_back(event.payload_json);
    return payloads;
  }

  // The exact text of a progress event; doubled braces are literal ones to fmt. The total is the
  // catalogue size in all reports, also when the server sends more or less than that.
  static std::string report(std::string_view phase, std::uint64_t done) {
    return fmt::format(R"({{"modelId":"test-model","phase":"{}","doneBytes":{},"totalBytes":{}}})", phase, done, kSize);
  }

  // The mark holds the digest of the right content whatever bytes are written, so a file can be
  // damaged and marked at the same time.
  void put_model(const std::string& bytes, bool marked) {
    fs::create_directories(models_dir());
    testing::write_file(model_file(), bytes);
    if (marked) testing::write_file(check_mark(), testing::sha256_hex(content_bytes));
  }

  // Reads the state afresh from the files, without the speech state that ran the command.
  speech::ModelState model_state() const {
    return speech::model_info({models_dir(), std::nullopt}, catalogue->whisper_models().front()).state;
  }

  Result<void> run_verify(const std::shared_ptr<speech::SpeechState>& speech) {
    return testing::run_task(runtime, verify_model(speech, events, kModelId));
  }

  Result<void> run_delete(const std::shared_ptr<speech::SpeechState>& speech) {
    return testing::run_task(runtime, delete_model(speech, events, kModelId));
  }

  // A ready model is two files: the right bytes and a mark holding their digest.
  void expect_ready() const {
    EXPECT_EQ(testing::read_file(model_file()), content_bytes);
    EXPECT_EQ(testing::read_file(check_mark()), testing::sha256_hex(content_bytes));
  }

  // Declared first and so destroyed last, after everything that may hold files in the folder.
  testing::TempDir root;
  testing::FakeHttpServer server;
  runtime::Runtime runtime;
  ManualClock clock;
  std::shared_ptr<testing::RecordingEventSink> events = std::make_shared<testing::RecordingEventSink>();
  log::LogCapture logs;
  DownloadContent content = DownloadContent::pattern(kSize);
  // Must stay below `content`, from which it is initialised; members are initialised in the order
  // of their declaration.
  std::string content_bytes = content.bytes(0, kSize);
  std::unique_ptr<speech::ModelCatalogue> catalogue;
};

// What the partial file holds after a failure.
enum class Kept { nothing, as_before, first_half, past_the_end };

constexpr std::uint64_t kWhole = ~0ull;
// libcurl hands the body over in pieces of at most 16 KiB.
constexpr std::uint64_t kLargestPiece = 16 * 1024;

// One answer of the server and what must be left after it. The last two fields have defaults, so a
// successful case ends with its empty error text.
struct DownloadCase {
  std::string name;
  std::optional<DownloadMode> mode;  // none: the scripted answer
  FakeResponse scripted;
  std::uint64_t partial;  // bytes of an earlier attempt; kWhole: the whole file
  bool range_sent;
  std::uint64_t first_done;  // of the first report; kWhole: no report at all
  std::string error;         // empty: success; else the start of the message
  Kept kept = Kept::nothing;
  bool wrong_digest = false;
};

// GoogleTest finds this by argument lookup and prints the case name; without it a failure would
// dump the raw bytes of the struct.
void PrintTo(const DownloadCase& c, std::ostream* out) { *out << c.name; }

class DownloadModes : public ModelCommands, public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(DownloadModes, EndAsTheServerAnswers) {
  const auto& c = GetParam();
  // Resolves the marker to a real length: kWhole becomes 300000, other values stand as they are.
  const auto partial_bytes = c.partial == kWhole ? kSize : c.partial;
  if (c.mode) {
    server.serve_download(kModelPath, content, *c.mode);
  } else {
    server.on("GET", kModelPath, c.scripted);
  }
  if (c.partial > 0) put_partial(partial_bytes);

  // The 64 letters have the form of a digest but do not match the content, so the transfer
  // completes and the check after it fails.
  const auto speech = state(std::nullopt, c.wrong_digest ? std::string(64, 'a') : std::string());
  const auto downloaded = run_download(speech);

  // Exactly one request, also after a failure: the command does not retry by itself.
  ASSERT_EQ(server.request_count(), 1u);
  const auto request = server.requests()[0];
  // The range is open at the end: with 100 bytes on disk the request asks for "bytes=100-".
  EXPECT_EQ(request.header("Range"),
            c.range_sent ? std::optional(fmt::format("bytes={}-", partial_bytes)) : std::nullopt);
  EXPECT_EQ(request.header("User-Agent"), "Zarvo Dedev/0.1.6");
  // An answer refused by its status, such as the 404, ends the download before any progress is
  // reported.
  if (c.first_done == kWhole) {
    EXPECT_TRUE(progress().empty());
  } else {
    ASSERT_FALSE(progress().empty());
    // The first report shows where counting starts: at 100 when the server continues with 206, at
    // 0 when it sends the whole file again.
    EXPECT_EQ(progress().front(), report("downloading", c.first_done));
  }
  // Both conditions are needed. A fresh download also starts at 0 but sent no range, and the 404
  // case sent a range but never started.
  EXPECT_EQ(logs.with_message("Der Server unterstützt keine Fortsetzung, der Download beginnt neu").size(),
            c.range_sent && c.first_done == 0 ? 1u : 0u);
  // The end of every request, whatever its outcome.
  EXPECT_EQ(events->named("engine_status").size(), 1u);
  // The slot of the running download is free again after success and failure alike.
  EXPECT_FALSE(speech->download_cancel.holds_token());

  if (c.error.empty()) {
    ASSERT_TRUE(downloaded.has_value()) << downloaded.error().message();
    expect_ready();
    EXPECT_FALSE(fs::exists(partial()));
    // The last report of a success is the checking phase, which starts once all 300000 bytes have
    // arrived.
    EXPECT_EQ(progress().back(), report("verifying", kSize));
    EXPECT_EQ(logs.with_message("Modell geladen und geprüft", "zarvo_voice_lib::speech::models").size(), 1u);
    return;
  }
  ASSERT_FALSE(downloaded.has_value());
  EXPECT_TRUE(downloaded.error().message().starts_with(c.error)) << downloaded.error().message();
  // A failed download must not leave anything under the final name, where it could be taken for
  // the model.
  EXPECT_FALSE(fs::exists(model_file()));
  std::error_code no_file;
  // The overload with an error code does not throw for a missing file but returns the largest
  // possible value. The equality checks and the upper bound below therefore fail too if the file
  // is gone when it should have been kept.
  const auto kept = fs::file_size(partial(), no_file);
  switch (c.kept) {
    // After a wrong digest the partial file is removed; kept, its bytes would spoil the next
    // attempt as well.
    case Kept::nothing: EXPECT_TRUE(no_file); break;
    // The 404 body must not be appended: the 100 bytes from before stay as they were.
    case Kept::as_before: EXPECT_EQ(kept, partial_bytes); break;
    // 150000 bytes stay on disk for a later attempt to continue from.
    case Kept::first_half: EXPECT_EQ(kept, kSize / 2); break;
    // Stopped with the first piece past the end, not after the whole body.
    case Kept::past_the_end:
      // Between 300001 and 316384 bytes: at least one byte past the end, at most one piece more.
      EXPECT_GT(kept, kSize);
      EXPECT_LE(kept, kSize + kLargestPiece);
      break;
  }
}

// A partial file of full size sends no range, because nothing is left to ask for, and is replaced
// from the start. The last oversized body has 1200000 bytes, so a download that read to the end
// would break the upper bound. The messages for oversized bodies are compared without their byte
// counts, since the stopping point depends on how the pieces fall. The final lambda makes the case
// name the test name, which is why the names use just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Modes, DownloadModes,
    ::testing::Values(
        DownloadCase{"fresh_download", DownloadMode::full, {}, 0, false, 0, ""},
        DownloadCase{"resumed_with_206", DownloadMode::resume, {}, 100, true, 100, ""},
        DownloadCase{"range_ignored_starts_anew", DownloadMode::full, {}, 100, true, 0, ""},
        DownloadCase{"a_partial_of_full_size_is_fetched_anew", DownloadMode::full, {}, kWhole, false, 0, ""},
        DownloadCase{"not_found",
                     {},
                     FakeResponse{404, "nope", "text/plain", {}},
                     100,
                     true,
                     kWhole,
                     "Interner Fehler: Der Modellserver antwortete mit 404 Not Found.",
                     Kept::as_before},
        DownloadCase{"connection_lost_mid_body",
                     DownloadMode::short_body,
                     {},
                     0,
                     false,
                     0,
                     "Interner Fehler: Übertragungsfehler: ",
                     Kept::first_half},
        DownloadCase{"clean_close_mid_body",
                     DownloadMode::close_mid_body,
                     {},
                     0,
                     false,
                     0,
                     "Interner Fehler: Der Download ist unvollständig: 150000 von 300000 Bytes.",
                     Kept::first_half},
        DownloadCase{"over_long_body",
                     DownloadMode::over_long,
                     {},
                     0,
                     false,
                     0,
                     "Interner Fehler: Der Download ist unvollständig: ",
                     Kept::past_the_end},
        DownloadCase{"far_too_long_body",
                     {},
                     FakeResponse{200, DownloadContent::pattern(4 * kSize).bytes(0, 4 * kSize), "text/plain", {}},
                     0,
                     false,
                     0,
                     "Interner Fehler: Der Download ist unvollständig: ",
                     Kept::past_the_end},
        DownloadCase{"wrong_digest",
                     DownloadMode::full,
                     {},
                     0,
                     false,
                     0,
                     "Das Whisper-Modell ist beschädigt oder unvollständig.",
                     Kept::nothing,
                     true}),
    [](const auto& info) { return info.param.name; });

// Correct bytes with a mark count as ready, so the command has nothing to fetch or check.
TEST_F(ModelCommands, AReadyModelMakesNoRequestButStillReportsTheEngineStatus) {
  put_model(content_bytes, true);
  EXPECT_TRUE(run_download(state()).has_value());
  EXPECT_EQ(server.request_count(), 0u);
  EXPECT_TRUE(progress().empty());
  EXPECT_EQ(events->named("engine_status").size(), 1u);
  const auto asked = logs.with_message("Download angefordert", "zarvo_voice_lib::commands::models");
  ASSERT_EQ(asked.size(), 1u);
  // The log line carries the state found and the size on disk, which tells why no request
  // followed.
  EXPECT_EQ(asked[0].field("zustand")->value, "Ready");
  EXPECT_EQ(asked[0].field("auf_platte")->value, std::to_string(kSize));
}

// Ids are compared exactly: "Test-Model" is not "test-model".
TEST_F(ModelCommands, AnUnknownIdFailsBeforeAnythingHappens) {
  const auto downloaded = run_download(state(), "Test-Model");
  ASSERT_FALSE(downloaded.has_value());
  EXPECT_EQ(downloaded.error().message(), "Die Einstellungen sind ungültig: Unbekanntes Modell „Test-Model“.");
  // Not even the closing engine status is sent, unlike for requests that fail after the model has
  // been found.
  EXPECT_TRUE(events->events().empty());
  EXPECT_TRUE(logs.records().empty());
}

// Cancels once the server holds the download where `ready` says.
class CancelledDownload : public ModelCommands {
 protected:
  // Initialised after the base class, so the runtime is already running and the content exists
  // when state() reads it.
  std::shared_ptr<speech::SpeechState> speech = state();

  // `ready` is polled until it holds, which fixes the moment of the cancellation without a fixed
  // sleep.
  template <class Ready>
  Result<void> download_and_cancel(Ready ready) {
    auto future = start_download(speech);
    // Not an ASSERT, because those return without a value and cannot stand in a function with a
    // result.
    EXPECT_TRUE(testing::wait_until(ready));
    cancel_model_download(*speech);
    // The bounded wait records a failure when the download does not react to the cancellation in
    // time.
    EXPECT_EQ(future.wait_for(testing::kTaskPatience), std::future_status::ready);
    return future.get();
  }

  // File size, last progress report and logged count must agree on `kept`, so the user is shown
  // what a later download can really continue from.
  void expect_cancelled(const Result<void>& downloaded, std::uint64_t kept) {
    ASSERT_FALSE(downloaded.has_value());
    EXPECT_EQ(downloaded.error().kind(), ErrorKind::cancelled);
    EXPECT_EQ(fs::file_size(partial()), kept);
    EXPECT_EQ(progress().back(), report("downloading", kept));
    const auto logged = logs.with_message("Download abgebrochen, Teilstück bleibt erhalten");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].field("done")->value, std::to_string(kept));
    EXPECT_EQ(logs.with_message("Download wird abgebrochen", "zarvo_voice_lib::speech").size(), 1u);
    EXPECT_FALSE(speech->download_cancel.holds_token());
    EXPECT_EQ(events->named("engine_status").size(), 1u);
  }
};

TEST_F(CancelledDownload, BeforeTheFirstByteKeepsTheEarlierPart) {
  // A held answer keeps the request open: the server has counted it, but no byte of the body has
  // arrived.
  server.on("GET", kModelPath, FakeResponse{.status = 200, .body = content_bytes, .headers = {}, .held = true});
  put_partial(100);
  const auto downloaded = download_and_cancel([&] { return server.request_count() == 1; });
  expect_cancelled(downloaded, 100);
  // One report in all, for the 100 bytes of the earlier attempt.
  EXPECT_EQ(progress().size(), 1u);
}

TEST_F(CancelledDownload, DuringAStallKeepsWhatArrived) {
  server.serve_download(kModelPath, content, DownloadMode::stall);
  const auto downloaded = download_and_cancel([&] { return !progress().empty(); });
  // How much arrived before the cancellation varies from run to run, so the size is read from the
  // file and then compared with the report and the log.
  const auto kept = fs::file_size(partial());
  EXPECT_LE(kept, kSize / 2);
  // The download has ended by now, so the size read above can no longer change.
  expect_cancelled(downloaded, kept);
}

// With no download in the slot a cancellation does nothing, however often it is called.
TEST_F(CancelledDownload, WithoutADownloadNothingIsLogged) {
  cancel_model_download(*speech);
  cancel_model_download(*speech);
  EXPECT_TRUE(logs.records().empty());
}

TEST_F(ModelCommands, ANewerRequestCancelsTheRunningOneAndKeepsItsOwnToken) {
  server.serve_download(kModelPath, content, DownloadMode::stall);
  const auto speech = state();
  auto first = start_download(speech);
  // The first request must have reached the server before the second starts; otherwise it would be
  // open which of the two is the newer one.
  ASSERT_TRUE(server.wait_for_requests(1));
  // Uses the same speech state and therefore the same slot, which is what makes it replace the
  // first.
  auto second = start_download(speech);

  ASSERT_EQ(first.wait_for(testing::kTaskPatience), std::future_status::ready);
  const auto first_result = first.get();
  ASSERT_FALSE(first_result.has_value());
  EXPECT_EQ(first_result.error().kind(), ErrorKind::cancelled);
  // The second opened the partial file only after the first had let go.
  ASSERT_TRUE(server.wait_for_requests(2));
  // The first download has finished its clean-up by now. Had that emptied the slot without
  // checking whose token it held, the second could no longer be cancelled.
  EXPECT_TRUE(speech->download_cancel.holds_token());

  // Lets the stalled answer go on, so the second download can run to its end.
  server.release_held();
  ASSERT_EQ(second.wait_for(testing::kTaskPatience), std::future_status::ready);
  const auto second_result = second.get();
  ASSERT_TRUE(second_result.has_value()) << second_result.error().message();
  expect_ready();
  EXPECT_FALSE(speech->download_cancel.holds_token());
}

TEST_F(ModelCommands, DeletingTheModelStopsItsDownloadFirst) {
  // The held answer keeps the download open for as long as the deletion takes.
  server.on("GET", kModelPath, FakeResponse{.status = 200, .body = content_bytes, .headers = {}, .held = true});
  const auto speech = state();
  auto running = start_download(speech);
  ASSERT_TRUE(server.wait_for_requests(1));

  EXPECT_TRUE(run_delete(speech).has_value());
  // Had the download outlived the deletion, the answer let go now would
  // bring the model back.
  server.release_held();
  ASSERT_EQ(running.wait_for(testing::kTaskPatience), std::future_status::ready);
  // The download ended because it was cancelled, not because its answer failed.
  EXPECT_EQ(running.get().error().kind(), ErrorKind::cancelled);
  EXPECT_FALSE(fs::exists(model_file()));
  EXPECT_FALSE(fs::exists(check_mark()));
}

// A preinstalled copy of the catalogue size in `folder`.
class PreinstalledCopy : public ModelCommands {
 protected:
  // Written under the catalogue's file name, by which a preinstalled copy is looked up.
  void put_copy(const fs::path& folder, const std::string& bytes) {
    fs::create_directories(folder);
    testing::write_file(folder / kFileName, bytes);
  }
};

TEST_F(PreinstalledCopy, OnAnotherFileSystemIsCopiedAndThenDeleted) {
  // Stands for the device on which the fixture creates its own temporary folder.
  const testing::TempDir models_side;
  struct stat temp_device {};
  struct stat shm_device {};
  ASSERT_EQ(::stat(models_side.path().c_str(), &temp_device), 0);
  // A rename works within one file system only. On the same device the move would succeed directly
  // and the path that copies and deletes would stay untested.
  if (::stat("/dev/shm", &shm_device) != 0 || shm_device.st_dev == temp_device.st_dev) {
    GTEST_SKIP() << "/dev/shm and the temporary folder are on the same device here; a rename would not fail";
  }
  // A writable array, because mkdtemp fills in the letters in place.
  char pattern[] = "/dev/shm/zarvo-preinstalled-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path folder(pattern);
  put_copy(folder, content_bytes);

  const auto downloaded = run_download(state(folder));
  ASSERT_TRUE(downloaded.has_value()) << downloaded.error().message();
  expect_ready();
  EXPECT_FALSE(fs::exists(folder / kFileName));
  EXPECT_EQ(server.request_count(), 0u);
  // The copy is checked but not downloaded, so a single report of the checking phase is all that
  // listeners get.
  EXPECT_EQ(progress(), std::vector{report("verifying", kSize)});
  EXPECT_EQ(logs.with_message("Modell übernommen und geprüft").size(), 1u);
  // This folder lies outside the fixture's temporary folder and has to be removed by hand.
  fs::remove_all(folder);
}

TEST_F(PreinstalledCopy, ThatIsCorruptAndCanBeDeletedFailsTheRequest) {
  const auto folder = root.path() / "preinstalled";
  // The right length with wrong content, so the size cannot give it away and the digest has to.
  put_copy(folder, std::string(kSize, 'x'));
  const auto downloaded = run_download(state(folder));
  // The request fails here and does not go on to the server; the corrupt copy is deleted on the
  // way.
  ASSERT_FALSE(downloaded.has_value());
  EXPECT_EQ(downloaded.error().kind(), ErrorKind::model_corrupt);
  EXPECT_FALSE(fs::exists(folder / kFileName));
  EXPECT_FALSE(fs::exists(model_file()));
  EXPECT_EQ(logs.with_message("Beigelegtes Modell beschädigt").size(), 1u);
  EXPECT_EQ(server.request_count(), 0u);
}

// The folder's immutable flag stands in for a read-only medium, which even
// root cannot delete from.
class ImmutableFolder {
 public:
  // Each step that fails leaves set_ at false, so the test can skip itself. Setting the flag takes
  // a file system that supports it and a privileged user.
  explicit ImmutableFolder(const fs::path& folder) : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY)) {
    int flags = 0;
    if (!fd_ || ::ioctl(fd_.get(), FS_IOC_GETFLAGS, &flags) != 0) return;
    // Added to the flags just read, because the second call writes the whole set and would
    // otherwise clear the others.
    flags |= FS_IMMUTABLE_FL;
    set_ = ::ioctl(fd_.get(), FS_IOC_SETFLAGS, &flags) == 0;
  }
  // The flag has to come off again, or the temporary folder around this one could not be deleted.
  // As a local of the test, this object goes before the fixture and its folder.
  ~ImmutableFolder() {
    int flags = 0;
    if (set_ && ::ioctl(fd_.get(), FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_IMMUTABLE_FL;
      (void)::ioctl(fd_.get(), FS_IOC_SETFLAGS, &flags);
    }
  }
  ImmutableFolder(const ImmutableFolder&) = delete;
  ImmutableFolder& operator=(const ImmutableFolder&) = delete;

  bool set() const { return set_; }

 private:
  UniqueFd fd_;
  // True only if this object set the flag, so the destructor leaves a folder alone that it did not
  // change.
  bool set_ = false;
};

TEST_F(PreinstalledCopy, ThatIsCorruptAndCannotBeDeletedGivesWayToTheDownload) {
  const auto folder = root.path() / "preinstalled";
  put_copy(folder, std::string(kSize, 'x'));
  // Comes after put_copy, because no file can be created in an immutable folder.
  const ImmutableFolder read_only(folder);
  if (!read_only.set()) GTEST_SKIP() << "this file system or user cannot make a folder immutable";
  server.serve_download(kModelPath, content, DownloadMode::full);
  const auto speech = state(folder);

  const auto downloaded = run_download(speech);
  ASSERT_TRUE(downloaded.has_value()) << downloaded.error().message();
  expect_ready();
  // The copy could not be deleted, which is why the command has to remember that it is bad.
  EXPECT_TRUE(fs::exists(folder / kFileName));
  EXPECT_EQ(server.request_count(), 1u);
  EXPECT_EQ(logs.with_message("Beigelegtes Modell beschädigt").size(), 1u);

  // The copy is passed over from now on: not offered, not copied again.
  fs::remove(model_file());
  // model_info sees nothing but the folders and the entry, so the decision to pass over the copy
  // must have been stored in the folders of this state.
  EXPECT_FALSE(speech::model_info(speech->env.folders, catalogue->whisper_models().front()).bundled);
  ASSERT_TRUE(run_download(speech).has_value());
  // Still one from the first request: the second went straight to the server.
  EXPECT_EQ(logs.with_message("Modell aus dem Paket").size(), 1u);
  EXPECT_EQ(server.request_count(), 2u);
}

TEST_F(ModelCommands, AMatchingCheckWritesTheMark) {
  put_model(content_bytes, false);
  const auto speech = state();
  // The right content is not enough: without a mark the file counts as unverified.
  EXPECT_EQ(model_state(), speech::ModelState::unverified);
  ASSERT_TRUE(run_verify(speech).has_value());
  EXPECT_EQ(model_state(), speech::ModelState::ready);
  EXPECT_EQ(progress(), std::vector{report("verifying", kSize)});
  EXPECT_EQ(logs.with_message("Prüfsumme bestätigt", "zarvo_voice_lib::speech::models").size(), 1u);
  // Checking does not report the engine, unlike downloading and deleting.
  EXPECT_TRUE(events->named("engine_status").empty());
}

TEST_F(ModelCommands, AFailedCheckTakesTheOldMarkAway) {
  // Damaged after it was marked, without a change of length.
  put_model(std::string(kSize, 'x'), true);
  const auto speech = state();
  // Length and mark decide the state, and the content is not read for it, so the damage is still
  // unseen here.
  EXPECT_EQ(model_state(), speech::ModelState::ready);
  const auto verified = run_verify(speech);
  ASSERT_FALSE(verified.has_value());
  EXPECT_EQ(verified.error().kind(), ErrorKind::model_corrupt);
  // Else the damaged file would read as ready and be loaded unchecked.
  EXPECT_FALSE(fs::exists(check_mark()));
  // The file itself stays, but without its mark it falls back to unverified.
  EXPECT_EQ(model_state(), speech::ModelState::unverified);
  const auto logged = logs.with_message("Prüfsumme stimmt nicht");
  ASSERT_EQ(logged.size(), 1u);
  // The log names the digest actually found, here that of 300000 times the letter x.
  EXPECT_EQ(logged[0].field("erhalten")->value, testing::sha256_hex(std::string(kSize, 'x')));
}

TEST_F(ModelCommands, CheckingAMissingFileSendsNoReport) {
  const auto verified = run_verify(state());
  ASSERT_FALSE(verified.has_value());
  EXPECT_EQ(verified.error().kind(), ErrorKind::model_missing);
  // The missing file is noticed before the checking phase is announced.
  EXPECT_TRUE(progress().empty());
}

TEST_F(ModelCommands, DeletingRemovesTheThreeFilesAndReportsTheEngine) {
  put_model(content_bytes, true);
  put_partial(100);
  EXPECT_TRUE(run_delete(state()).has_value());
  // The folder itself stays; the model, its mark and the partial file are gone.
  EXPECT_TRUE(fs::is_empty(models_dir()));
  // One line for each of the three files.
  EXPECT_EQ(logs.with_message("Modelldatei gelöscht", "zarvo_voice_lib::speech::models").size(), 3u);
  EXPECT_EQ(events->named("engine_status").size(), 1u);
}

TEST_F(ModelCommands, ADeletionThatFailsStopsThereWithoutAReport) {
  put_model(content_bytes, false);
  put_partial(100);
  // A folder in the check mark's place cannot be unlinked.
  fs::create_directories(check_mark() / "inside");
  const auto deleted = run_delete(state());
  ASSERT_FALSE(deleted.has_value());
  EXPECT_TRUE(deleted.error().message().starts_with("Interner Fehler: Löschen fehlgeschlagen: "))
      << deleted.error().message();
  // What was deleted before the failure is not brought back.
  EXPECT_FALSE(fs::exists(model_file()));
  EXPECT_TRUE(fs::exists(partial()));
  // The engine status is sent only after all the files are gone, so a failure on the way sends
  // none.
  EXPECT_TRUE(events->named("engine_status").empty());
}

}  // namespace
}  // namespace zarvo::commands
