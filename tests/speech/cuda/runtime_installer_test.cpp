// The CUDA runtime installation against a loopback server in every mode a
// download server can answer in, with small real .tar.xz archives.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/log.hpp"
#include "base/runtime/runtime.hpp"
#include "commands/cuda.hpp"
#include "speech/cuda/runtime_installer.hpp"
#include "speech/cuda/runtime_status.hpp"
#include "support/digest.hpp"
#include "support/fake_http_server.hpp"
#include "support/file_bytes.hpp"
#include "support/recording_event_sink.hpp"
#include "support/result_assertions.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "support/test_tar.hpp"
#include "support/unreachable_ports.hpp"
#include "support/waiting.hpp"

namespace zarvo::speech::cuda {
namespace {

namespace fs = std::filesystem;
using testing::DownloadContent;
using testing::DownloadMode;
using testing::FakeResponse;

// Installs small test archives from a local HTTP server and checks requests, progress events, log
// records and the files left behind. The fixture keeps an archive's bytes and the release record
// that describes them; state() copies the record into a configuration, and install() runs the real
// command on the runtime until it ends. A table covers the ways a server can answer, and the tests
// after it cover digests, take-over of old files, two archives in turn, and cancelling. Changes to
// the release must be made before state() is called, because a configuration built earlier does
// not see them.
constexpr const char* kArchivePath = "/compute/libcublas-test-archive.tar.xz";
constexpr const char* kCublasEntry = "libcublas-test-archive/lib/libcublas.so.12.9.1.4";
constexpr const char* kCublasLtEntry = "libcublas-test-archive/lib/libcublasLt.so.12.9.1.4";
constexpr const char* kCublasBytes = "cublas library bytes";
constexpr const char* kCublasLtBytes = "cublasLt library bytes, a little longer";

using testing::TarEntry;

std::vector<TarEntry> both_libraries() { return {{kCublasEntry, kCublasBytes}, {kCublasLtEntry, kCublasLtBytes}}; }

// Digest and size are taken from the actual bytes, so the record fits the archive unless a test
// alters it on purpose.
RuntimeArchive cublas_archive(const std::string& bytes) {
  return {kArchivePath,
          testing::sha256_hex(bytes),
          bytes.size(),
          {{kCublasEntry, "libcublas.so.12"}, {kCublasLtEntry, "libcublasLt.so.12"}}};
}

class CudaInstall : public ::testing::Test {
 protected:
  CudaInstall() {
    // Cleared so that a library path set on the machine running the tests cannot influence which
    // runtime is found.
    env.set(kLibraryPathVariable, std::nullopt);
    runtime.start();
    use_archive(both_libraries());
  }

  // Stopped before the members are destroyed, while the server and the event sink that running
  // tasks use still exist.
  ~CudaInstall() override { runtime.stop(); }

  // Replaces the archive and its record together. Changing one alone would make the size or digest
  // check fail.
  void use_archive(const std::vector<TarEntry>& entries) {
    archive = testing::tar_xz(entries);
    release = CublasRelease{"12.9.1.4", {cublas_archive(archive)}};
  }

  std::shared_ptr<CudaState> state() {
    CudaConfig config;
    config.shared_dir = root.path() / "shared";
    config.program_dir = root.path() / "program";
    // An own, still absent folder stands in for the system's library folders, so an installed CUDA
    // does not count as ready.
    config.system_library_dirs = {root.path() / "system"};
    config.release = release;
    // The archive's path is appended to this base, which sends the download to the local server.
    config.download_base = server.url("");
    return std::make_shared<CudaState>(std::move(config));
  }

  fs::path shared(std::string_view name) const { return root.path() / "shared" / name; }
  fs::path partial() const { return shared(partial_archive_name(release.archives[0])); }

  // Writes the true beginning of the archive, as an interrupted download would leave it. A resumed
  // download can then end with the right digest.
  void put_partial(std::uint64_t bytes) {
    fs::create_directories(root.path() / "shared");
    testing::write_file(partial(), archive.substr(0, bytes));
  }

  // Goes through the command, not the installer, so the check for a ready runtime and the cancel
  // token take part.
  Result<void> install(const std::shared_ptr<CudaState>& cuda) {
    return testing::run_task(runtime, commands::install_cuda_runtime(cuda, events));
  }

  std::vector<std::string> progress() const {
    std::vector<std::string> payloads;
    for (const auto& event : events->named("model_progress")) payloads.push_back(event.payload_json);
    return payloads;
  }

  // Doubled braces are fmt's escape for single ones. The text is compared as a whole, so the order
  // of the keys matters.
  static std::string report(std::string_view phase, std::uint64_t done, std::uint64_t total) {
    return fmt::format(R"({{"modelId":"cuda-runtime","phase":"{}","doneBytes":{},"totalBytes":{}}})", phase, done,
                       total);
  }

  // Members are destroyed in reverse order, so the environment is restored last.
  testing::ScopedEnv env;
  testing::TempDir root;
  testing::FakeHttpServer server;
  runtime::Runtime runtime;
  std::shared_ptr<testing::RecordingEventSink> events = std::make_shared<testing::RecordingEventSink>();
  log::LogCapture logs;
  std::string archive;
  CublasRelease release;
};

// What the partial archive holds after a failure.
enum class Kept { nothing, as_before, first_half, past_the_end };

// One answer of the server and what must follow from it: the request sent, the first progress
// report, the result and the state of the partial archive.
struct InstallCase {
  std::string name;
  std::optional<DownloadMode> mode;  // none: the scripted answer
  FakeResponse scripted;
  std::uint64_t partial;  // bytes of an earlier attempt; ~0: the whole archive
  bool range_sent;
  // Bytes in the first progress report; kWhole here means that the report is not checked.
  std::uint64_t first_done;
  // Empty: success.
  std::string error_start;
  // Read just for rows that expect an error.
  Kept kept = Kept::nothing;
};

void PrintTo(const InstallCase& c, std::ostream* out) { *out << c.name; }

// The largest value serves as a marker, because the archive's real size is not known when the
// table is built.
constexpr std::uint64_t kWhole = ~0ull;

class InstallModes : public CudaInstall, public ::testing::WithParamInterface<InstallCase> {};

TEST_P(InstallModes, EndsAsTheServerAnswers) {
  const auto& c = GetParam();
  const auto size = archive.size();
  // The marker is resolved here, once the fixture has built the archive.
  const auto partial_bytes = c.partial == kWhole ? size : c.partial;
  if (c.mode) {
    server.serve_download(kArchivePath, DownloadContent::of(archive), *c.mode);
  } else {
    server.on("GET", kArchivePath, c.scripted);
  }
  // With 0 no file is created at all, which is different from an empty partial archive.
  if (c.partial > 0) put_partial(partial_bytes);

  const auto installed = install(state());

  ASSERT_EQ(server.request_count(), 1u);
  // A part of 100 bytes asks for "bytes=100-". A part that already has the full size sends no
  // Range header, because nothing would be left to ask for.
  EXPECT_EQ(server.requests()[0].header("Range"),
            c.range_sent ? std::optional(fmt::format("bytes={}-", partial_bytes)) : std::nullopt);
  EXPECT_EQ(server.requests()[0].header("User-Agent"), "ZarvoVoice/0.1.6");
  // The rows with an error status skip this, as their body is not taken as archive data.
  if (c.first_done != kWhole) {
    ASSERT_FALSE(progress().empty());
    // A resumed download starts its count at the bytes already on disk, a fresh one at 0.
    EXPECT_EQ(progress().front(), report("downloading", c.first_done, size));
  }
  if (c.error_start.empty()) {
    ASSERT_TRUE(testing::succeeded(installed));
    EXPECT_EQ(testing::read_file(shared("libcublas.so.12")), kCublasBytes);
    EXPECT_EQ(testing::read_file(shared("libcublasLt.so.12")), kCublasLtBytes);
    // Once the libraries are placed, the archive is no longer needed.
    EXPECT_FALSE(fs::exists(partial()));
    EXPECT_EQ(progress().back(), report("verifying", size, size));
    EXPECT_EQ(logs.with_message("CUDA-Laufzeit eingerichtet", "zarvo_voice_lib::speech::cuda").size(), 1u);
    return;
  }
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().code(), "internal");
  EXPECT_TRUE(installed.error().message().starts_with("Interner Fehler: " + c.error_start))
      << installed.error().message();
  std::error_code no_file;
  // For a missing file this sets no_file and returns the largest value, so the rows that expect a
  // kept file fail instead of passing by chance.
  const auto kept = fs::file_size(partial(), no_file);
  switch (c.kept) {
    case Kept::nothing: EXPECT_TRUE(no_file); break;
    case Kept::as_before: EXPECT_EQ(kept, partial_bytes); break;
    case Kept::first_half: EXPECT_EQ(kept, size / 2); break;
    // Stopped with the first piece past the end (libcurl's pieces are at
    // most 16 KiB), not after the whole body.
    case Kept::past_the_end:
      EXPECT_GT(kept, size);
      EXPECT_LE(kept, size + 16 * 1024);
      break;
  }
  // No library may appear before its archive is complete and checked.
  EXPECT_FALSE(fs::exists(shared("libcublas.so.12")));
}

// With 100 bytes on disk, a 206 answer continues at 100, while a full answer to the same request
// starts again at 0. An error status leaves the earlier part as it was. A broken connection and a
// clean but early close differ in the message, yet both keep the half that arrived. The last row
// sends 1 MiB, so a check made just at the end of the body would leave far more than the 16 KiB
// allowed past the size.
INSTANTIATE_TEST_SUITE_P(
    Modes, InstallModes,
    ::testing::Values(InstallCase{"fresh_download", DownloadMode::full, {}, 0, false, 0, ""},
                      InstallCase{"resumed_with_206", DownloadMode::resume, {}, 100, true, 100, ""},
                      InstallCase{"range_ignored_starts_anew", DownloadMode::full, {}, 100, true, 0, ""},
                      InstallCase{
                          "an_archive_of_full_size_is_fetched_anew", DownloadMode::full, {}, kWhole, false, 0, ""},
                      InstallCase{"not_found",
                                  {},
                                  FakeResponse{404, "nope", "text/plain", {}},
                                  100,
                                  true,
                                  kWhole,
                                  "NVIDIA antwortete mit 404 Not Found.",
                                  Kept::as_before},
                      InstallCase{"server_error_without_reason",
                                  {},
                                  FakeResponse{599, "nope", "text/plain", {}},
                                  0,
                                  false,
                                  kWhole,
                                  "NVIDIA antwortete mit 599 <unknown status code>.",
                                  Kept::nothing},
                      InstallCase{"connection_lost_mid_body",
                                  DownloadMode::short_body,
                                  {},
                                  0,
                                  false,
                                  0,
                                  "Übertragung fehlgeschlagen: ",
                                  Kept::first_half},
                      InstallCase{"clean_close_mid_body",
                                  DownloadMode::close_mid_body,
                                  {},
                                  0,
                                  false,
                                  0,
                                  "Der Download ist unvollständig: ",
                                  Kept::first_half},
                      InstallCase{"over_long_body",
                                  DownloadMode::over_long,
                                  {},
                                  0,
                                  false,
                                  0,
                                  "Der Download ist unvollständig: ",
                                  Kept::past_the_end},
                      InstallCase{"far_too_long_body",
                                  {},
                                  FakeResponse{200, std::string(1 << 20, 'z'), "text/plain", {}},
                                  0,
                                  false,
                                  0,
                                  "Der Download ist unvollständig: ",
                                  Kept::past_the_end}),
    [](const auto& info) { return info.param.name; });

TEST_F(CudaInstall, AReadyRuntimeIsLeftAloneWithoutARequest) {
  fs::create_directories(root.path() / "system");
  // The test release lists these two names and no libcudart, so they are enough for a ready
  // runtime. The contents are not looked at.
  testing::write_file(root.path() / "system" / "libcublas.so.12", "x");
  testing::write_file(root.path() / "system" / "libcublasLt.so.12", "x");
  EXPECT_TRUE(testing::succeeded(install(state())));
  EXPECT_EQ(server.request_count(), 0u);
  // An early return is silent: no log record, as there was nothing to do.
  EXPECT_TRUE(logs.records().empty());
}

TEST_F(CudaInstall, OldFilesInTheProgramFolderAreTakenOverInsteadOfDownloaded) {
  auto cuda = state();
  // The fixture names the program folder but does not create it.
  fs::create_directories(cuda->config.program_dir);
  testing::write_file(cuda->config.program_dir / "libcublas.so.12", kCublasBytes);
  testing::write_file(cuda->config.program_dir / "libcublasLt.so.12", kCublasLtBytes);
  // Found in the program folder the runtime is ready already; the installer
  // itself takes the files over when it is asked.
  const auto installed = testing::run_task(runtime, cuda_runtime_installer(cuda->config, CancelToken(), *events));
  EXPECT_TRUE(testing::succeeded(installed));
  // The file is now in the shared folder, so it was moved and not just found.
  EXPECT_EQ(testing::read_file(shared("libcublasLt.so.12")), kCublasLtBytes);
  EXPECT_EQ(logs.with_message("CUDA-Laufzeit aus dem Altbestand übernommen, kein Download nötig").size(), 1u);
  EXPECT_EQ(server.request_count(), 0u);
}

TEST_F(CudaInstall, TheDigestIsComparedWithoutRegardToLetterCase) {
  auto& digest = release.archives[0].sha256;
  // Takes unsigned char because toupper is undefined for negative values; digits pass through
  // unchanged.
  std::ranges::transform(digest, digest.begin(), [](unsigned char c) { return std::toupper(c); });
  server.serve_download(kArchivePath, DownloadContent::of(archive), DownloadMode::full);
  EXPECT_TRUE(testing::succeeded(install(state())));
}

TEST_F(CudaInstall, AWrongDigestDeletesTheArchive) {
  // Well-formed but not the archive's digest, so the download itself succeeds and the comparison
  // is what fails.
  release.archives[0].sha256 = std::string(64, 'a');
  server.serve_download(kArchivePath, DownloadContent::of(archive), DownloadMode::full);
  const auto installed = install(state());
  ASSERT_FALSE(installed);
  // A code of its own, unlike the "internal" of the transfer errors.
  EXPECT_EQ(installed.error().code(), "model_corrupt");
  // Transfer errors keep the part for resuming. Bytes with a wrong digest are of no use for that
  // and are deleted.
  EXPECT_FALSE(fs::exists(partial()));
  EXPECT_FALSE(fs::exists(shared("libcublas.so.12")));
  const auto logged = logs.with_message("Prüfsumme der CUDA-Laufzeit falsch");
  ASSERT_EQ(logged.size(), 1u);
  // The log names the digest that was really computed, which helps to tell a changed archive from
  // a damaged one.
  EXPECT_EQ(logged[0].field("erhalten")->value, testing::sha256_hex(archive));
}

TEST_F(CudaInstall, UnreachableServerIsNamed) {
  // A copy, since the state it is taken from is gone after this statement.
  auto cuda_config = state()->config;
  // A port without a listener makes the connection fail before any HTTP answer.
  cuda_config.download_base = "http://127.0.0.1:" + std::to_string(testing::closed_port());
  const auto installed = testing::run_task(runtime, cuda_runtime_installer(cuda_config, CancelToken(), *events));
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().message(), "Interner Fehler: NVIDIA ist nicht erreichbar.");
}

TEST_F(CudaInstall, AFailedExtractionKeepsTheArchiveAndTheFirstLibrary) {
  // The record is rebuilt from the short archive, so size and digest are right and the fault shows
  // up during extraction.
  use_archive({{kCublasEntry, kCublasBytes}});
  server.serve_download(kArchivePath, DownloadContent::of(archive), DownloadMode::full);
  const auto installed = install(state());
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().message(),
            std::string("Interner Fehler: Im Archiv fehlt ") + kCublasLtEntry + ": no such entry");
  EXPECT_EQ(testing::read_file(shared("libcublas.so.12")), kCublasBytes);
  // The archive goes after a successful extraction; here it stays beside the library that was
  // already placed.
  EXPECT_TRUE(fs::exists(partial()));
}

constexpr const char* kCudartPath = "/compute/cuda_cudart-test-archive.tar.xz";
constexpr const char* kCudartEntry = "cuda_cudart-test-archive/lib/libcudart.so.12.9.79";
constexpr const char* kCudartBytes = "cudart library bytes";

// The runtime of two archives, as NVIDIA ships cuBLAS and the CUDA runtime.
class TwoArchiveInstall : public CudaInstall {
 protected:
  // The base constructor has set the first archive by now, and `cudart` below is initialised
  // before this body runs, so both can be used here.
  TwoArchiveInstall() {
    release.archives.push_back(
        {kCudartPath, testing::sha256_hex(cudart), cudart.size(), {{kCudartEntry, "libcudart.so.12"}}});
  }
  // The extra header file checks that entries outside the record are passed over.
  std::string cudart =
      testing::tar_xz({{"cuda_cudart-test-archive/include/cuda.h", "header"}, {kCudartEntry, kCudartBytes}});
};

TEST_F(TwoArchiveInstall, TheRuntimeComesFromItsArchivesInTurn) {
  server.serve_download(kArchivePath, DownloadContent::of(archive), DownloadMode::full);
  server.serve_download(kCudartPath, DownloadContent::of(cudart), DownloadMode::full);
  const auto cuda = state();
  ASSERT_TRUE(testing::succeeded(install(cuda)));
  ASSERT_EQ(server.request_count(), 2u);
  // The order of the requests follows the order of the archives in the release.
  EXPECT_EQ(server.requests()[0].path, kArchivePath);
  EXPECT_EQ(server.requests()[1].path, kCudartPath);
  EXPECT_EQ(testing::read_file(shared("libcublas.so.12")), kCublasBytes);
  EXPECT_EQ(testing::read_file(shared("libcublasLt.so.12")), kCublasLtBytes);
  EXPECT_EQ(testing::read_file(shared("libcudart.so.12")), kCudartBytes);
  // Exactly the three libraries: neither a partial archive nor a temporary file is left.
  EXPECT_EQ(std::distance(fs::directory_iterator(root.path() / "shared"), fs::directory_iterator()), 3);
  // The bar runs once over both archives, up to the release's download size:
  // the second archive's reports carry on from the first's bytes.
  const auto whole = archive.size() + cudart.size();
  const auto reports = progress();
  // The first archive's last report already counts against the total of both.
  const auto first_done = std::ranges::find(reports, report("verifying", archive.size(), whole));
  ASSERT_NE(first_done, reports.end());
  for (auto at = reports.begin(); at != reports.end(); ++at) {
    const auto payload = nlohmann::json::parse(*at);
    EXPECT_EQ(payload["totalBytes"], whole) << *at;
    if (at > first_done) {
      // A counter kept for one archive alone would drop back towards 0 here and fail.
      EXPECT_GE(payload["doneBytes"].get<std::uint64_t>(), archive.size()) << *at;
    }
  }
  EXPECT_EQ(reports.back(), report("verifying", whole, whole));
  EXPECT_EQ(logs.with_message("CUDA-Laufzeit eingerichtet").size(), 1u);
  const auto status = cuda_runtime_status(cuda->config);
  EXPECT_EQ(status.state, CudaRuntimeState::ready);
  EXPECT_EQ(status.download_bytes, archive.size() + cudart.size());
  // Measured on the unpacked libraries, unlike download_bytes, which adds up the compressed
  // archives.
  EXPECT_EQ(status.bytes_on_disk,
            std::string(kCublasBytes).size() + std::string(kCublasLtBytes).size() + std::string(kCudartBytes).size());
}

TEST_F(TwoArchiveInstall, AfterAFailureOnTheSecondArchiveOnlyItIsFetchedAgain) {
  server.serve_download(kArchivePath, DownloadContent::of(archive), DownloadMode::full);
  // The first archive installs normally and the second one is refused.
  server.on("GET", kCudartPath, FakeResponse{503, "busy", "text/plain", {}});
  const auto cuda = state();
  const auto failed = install(cuda);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "Interner Fehler: NVIDIA antwortete mit 503 Service Unavailable.");
  // Two of three libraries are in place, but the runtime counts as missing until the set is
  // complete.
  EXPECT_EQ(cuda_runtime_status(cuda->config).state, CudaRuntimeState::missing);

  // Gives the same path a working answer for the second attempt.
  server.serve_download(kCudartPath, DownloadContent::of(cudart), DownloadMode::full);
  ASSERT_TRUE(testing::succeeded(install(cuda)));
  // Two requests from the first attempt and one from the second. The first archive is not asked
  // for again, because its libraries are already in the shared folder.
  ASSERT_EQ(server.request_count(), 3u);
  EXPECT_EQ(server.requests()[2].path, kCudartPath);
  EXPECT_EQ(cuda_runtime_status(cuda->config).state, CudaRuntimeState::ready);
}

// Cancels once the server holds the installation where `ready` says.
class CancelledInstall : public CudaInstall {
 protected:
  // Kept as a member because the installation and the cancel call must share one state, which
  // holds the token. The base constructor has run by then, so the release is filled in.
  std::shared_ptr<CudaState> cuda = state();

  template <class Ready>
  Result<void> install_and_cancel(Ready ready) {
    // Started without waiting, on a strand of its own, so this thread is free to cancel it.
    auto future = asio::co_spawn(asio::make_strand(runtime.context()), commands::install_cuda_runtime(cuda, events),
                                 asio::use_future);
    // Cancelling too early would find no installation to stop. EXPECT is used because ASSERT needs
    // a function that returns void.
    EXPECT_TRUE(testing::wait_until(ready));
    EXPECT_TRUE(commands::cancel_cuda_install(*cuda));
    EXPECT_EQ(future.wait_for(testing::kTaskPatience), std::future_status::ready);
    return future.get();
  }

  // Checks that disk, last progress report and log name the same number of kept bytes, so the
  // display and a later resume start from the same point.
  void expect_cancelled(const Result<void>& installed, std::uint64_t kept) {
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().code(), "cancelled");
    EXPECT_EQ(fs::file_size(partial()), kept);
    EXPECT_EQ(progress().back(), report("downloading", kept, archive.size()));
    const auto logged = logs.with_message("Download abgebrochen, Teilstück bleibt erhalten");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].field("done")->value, std::to_string(kept));
    // The request to cancel and the end of the download are logged separately.
    EXPECT_EQ(logs.with_message("Download der CUDA-Laufzeit wird abgebrochen").size(), 1u);
    // A finished run takes its token out, so a later cancel does not hit an old one.
    EXPECT_FALSE(cuda->install_cancel.holds_token());
  }
};

TEST_F(CancelledInstall, BeforeTheFirstByteKeepsTheEarlierPart) {
  // A held answer keeps the request open without a response, so the cancel meets an installation
  // that is still waiting.
  server.on("GET", kArchivePath, FakeResponse{.status = 200, .body = archive, .headers = {}, .held = true});
  put_partial(100);
  const auto installed = install_and_cancel([&] { return server.request_count() == 1; });
  expect_cancelled(installed, 100);
  // The single report is the one sent on cancelling; with no response, no download report came
  // before it.
  EXPECT_EQ(progress().size(), 1u);
}

TEST_F(CancelledInstall, DuringAStallKeepsWhatArrived) {
  server.serve_download(kArchivePath, DownloadContent::of(archive), DownloadMode::stall);
  // The first report comes once the head is in and the file is open.
  const auto installed = install_and_cancel([&] { return !progress().empty(); });
  // Read after the run has ended, when the file no longer grows. How much arrived before the
  // cancel varies, so the value is measured.
  const auto kept = fs::file_size(partial());
  // The stalled server sends no more than half of the archive.
  EXPECT_LE(kept, archive.size() / 2);
  expect_cancelled(installed, kept);
}

// Both runs share one state. Starting the second cancels the first, without a call to
// cancel_cuda_install.
TEST_F(CudaInstall, ANewerRequestCancelsTheRunningOneAndKeepsItsOwnToken) {
  server.serve_download(kArchivePath, DownloadContent::of(archive), DownloadMode::stall);
  const auto cuda = state();
  auto first = asio::co_spawn(asio::make_strand(runtime.context()), commands::install_cuda_runtime(cuda, events),
                              asio::use_future);
  // Ensures that the first run is in its download before the second starts; otherwise their order
  // would be open.
  ASSERT_TRUE(server.wait_for_requests(1));
  auto second = asio::co_spawn(asio::make_strand(runtime.context()), commands::install_cuda_runtime(cuda, events),
                               asio::use_future);

  // The first run must end by itself while the server still holds its answer back.
  ASSERT_EQ(first.wait_for(testing::kTaskPatience), std::future_status::ready);
  const auto first_result = first.get();
  ASSERT_FALSE(first_result);
  EXPECT_EQ(first_result.error().code(), "cancelled");
  // Waits until the second run has reached the server, so the check below meets it in progress.
  ASSERT_TRUE(server.wait_for_requests(2));
  // The first run's end took only its own token out: the second stays
  // cancellable.
  EXPECT_TRUE(cuda->install_cancel.holds_token());

  // Lets the stalled answer finish, so the second run can complete.
  server.release_held();
  ASSERT_EQ(second.wait_for(testing::kTaskPatience), std::future_status::ready);
  EXPECT_TRUE(testing::succeeded(second.get()));
  EXPECT_EQ(testing::read_file(shared("libcublasLt.so.12")), kCublasLtBytes);
  // The second run clears its own token at its end.
  EXPECT_FALSE(cuda->install_cancel.holds_token());
}

TEST_F(CudaInstall, CancelWithoutAnInstallationDoesNothing) {
  const auto cuda = state();
  // The answer is true even with nothing to cancel, so it does not tell whether an installation
  // was stopped.
  EXPECT_TRUE(commands::cancel_cuda_install(*cuda));
  EXPECT_TRUE(logs.records().empty());
}

}  // namespace
}  // namespace zarvo::speech::cuda
