/*
 * Checks that one program at a time holds a named place, and that later starts reach it instead. A
 * lock file decides who gets the seat, and a socket beside it carries one request and its answer.
 * claim_or_send gives either the seat or the running program's answer, while send_to_running only
 * asks. The holder must call serve before requests are answered; until then a sender waits, up to
 * its patience. The tests also cover leftover files, file modes and other users.
 */
#include "platform/unix/unix_single_instance.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "base/unique_fd.hpp"
#include "support/temp_dir.hpp"

namespace zarvo::platform {
namespace {

namespace fs = std::filesystem;

// lstat does not follow links, so a link in the place of a folder or socket would show its own
// mode.
mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

class UnixSingleInstanceTest : public ::testing::Test {
 protected:
  // The folder is only named here. A test that does not create it leaves that to the claim.
  InstancePlace place(std::chrono::milliseconds patience = std::chrono::seconds(10)) const {
    return {.folder = runtime.path() / "zarvo-voice", .name = "instanz-test", .patience = patience};
  }
  fs::path socket_path() const { return runtime.path() / "zarvo-voice" / "instanz-test.sock"; }
  fs::path lock_path() const { return runtime.path() / "zarvo-voice" / "instanz-test.lock"; }

  testing::TempDir runtime;
};

TEST_F(UnixSingleInstanceTest, TheSecondStartReachesTheFirstAndGetsItsAnswer) {
  UnixSingleInstance first(place());
  auto seat = first.claim_or_send("zeigen");
  ASSERT_TRUE(seat) << seat.error().message();
  ASSERT_NE(seat->seat, nullptr);
  EXPECT_EQ(mode_of(runtime.path() / "zarvo-voice"), 0700u);
  EXPECT_EQ(mode_of(socket_path()), 0600u);
  EXPECT_EQ(mode_of(lock_path()), 0600u);

  // The test thread is blocked in claim_or_send while the handler answers, so the handler runs on
  // another thread and the list needs a lock.
  std::mutex mutex;
  std::vector<std::string> requests;
  seat->seat->serve([&](std::string_view request) {
    std::lock_guard lock(mutex);
    requests.emplace_back(request);
    return std::string("ok");
  });
  UnixSingleInstance second(place());
  for (const char* request : {"zeigen", "da"}) {
    auto sent = second.claim_or_send(request);
    ASSERT_TRUE(sent) << sent.error().message();
    // No seat means the place was taken, and the answer is then the first program's.
    EXPECT_EQ(sent->seat, nullptr);
    EXPECT_EQ(sent->answer, "ok");
  }
  std::lock_guard lock(mutex);
  EXPECT_EQ(requests, (std::vector<std::string>{"zeigen", "da"}));
}

TEST_F(UnixSingleInstanceTest, ARequestBeforeTheFirstServesWaitsForIt) {
  UnixSingleInstance first(place());
  auto seat = first.claim_or_send("zeigen");
  ASSERT_TRUE(seat && seat->seat);
  std::optional<Result<InstanceClaim>> sent;
  // The thread may send before or after serve is called. Both orders must end in the same answer,
  // so the test needs no further timing.
  std::thread second([&] { sent = UnixSingleInstance(place()).claim_or_send("zeigen"); });
  seat->seat->serve([](std::string_view) { return std::string("ok"); });
  second.join();
  ASSERT_TRUE(sent);
  ASSERT_TRUE(*sent) << sent->error().message();
  EXPECT_EQ((*sent)->answer, "ok");
}

// What a killed program leaves: its lock file (the kernel dropped the lock)
// and its socket file, bound by nobody.
TEST_F(UnixSingleInstanceTest, TheFilesOfAKilledProgramNeverBlockAStart) {
  fs::create_directories(runtime.path() / "zarvo-voice");
  // The descriptor is a temporary and closes at once, which leaves the file without a lock.
  ASSERT_TRUE(UniqueFd(::open(lock_path().c_str(), O_CREAT | O_RDWR, 0600)));
  UniqueFd dead(::socket(AF_UNIX, SOCK_STREAM, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socket_path().c_str());
  // bind creates the socket file, and closing the descriptor does not remove it.
  ASSERT_EQ(::bind(dead.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  (void)dead.close();
  ASSERT_TRUE(fs::exists(socket_path()));

  auto claim = UnixSingleInstance(place()).claim_or_send("zeigen");
  ASSERT_TRUE(claim) << claim.error().message();
  ASSERT_NE(claim->seat, nullptr);
  claim->seat->serve([](std::string_view) { return std::string("ok"); });
  EXPECT_EQ(UnixSingleInstance(place()).claim_or_send("da")->answer, "ok");
}

TEST_F(UnixSingleInstanceTest, AnEndedProgramLeavesTheSeatToTheNextStart) {
  {
    // The UnixSingleInstance is a temporary and gone after this line, so the seat alone holds the
    // place, until the scope ends.
    auto claim = UnixSingleInstance(place()).claim_or_send("zeigen");
    ASSERT_TRUE(claim && claim->seat);
    claim->seat->serve([](std::string_view) { return std::string("ok"); });
  }
  auto next = UnixSingleInstance(place()).claim_or_send("zeigen");
  ASSERT_TRUE(next);
  EXPECT_NE(next->seat, nullptr);
}

TEST_F(UnixSingleInstanceTest, AHolderThatNeverListensFailsTheStartAfterThePatience) {
  fs::create_directories(runtime.path() / "zarvo-voice");
  const UniqueFd held(::open(lock_path().c_str(), O_CREAT | O_RDWR, 0600));
  // flock belongs to the open file, not to the process, so the claim's own open of the same path
  // meets this lock as if another program held it.
  ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);
  // A short patience, as the start has to wait it out in full before it fails.
  auto claim = UnixSingleInstance(place(std::chrono::milliseconds(200))).claim_or_send("zeigen");
  EXPECT_FALSE(claim);
}

// The remote control's way: it reaches a running program but never becomes
// one, so the next real start still gets the seat.
TEST_F(UnixSingleInstanceTest, ASendOnlyStartReachesTheRunningProgramAndNeverTakesTheSeat) {
  auto nobody_runs = UnixSingleInstance(place()).send_to_running("diktat-start");
  ASSERT_TRUE(nobody_runs) << nobody_runs.error().message();
  // Success without a value: nobody running is not an error, and stays apart from a failed send.
  EXPECT_EQ(*nobody_runs, std::nullopt);

  auto claim = UnixSingleInstance(place()).claim_or_send("zeigen");
  ASSERT_TRUE(claim && claim->seat) << "the send-only start left the seat free";
  claim->seat->serve([](std::string_view request) { return std::string(request) + " ok"; });
  auto sent = UnixSingleInstance(place()).send_to_running("diktat-start");
  ASSERT_TRUE(sent) << sent.error().message();
  EXPECT_EQ(*sent, "diktat-start ok");
}

// Another user never gets a request through: the folder is closed to them,
// and were it not, the peer check would refuse them.
TEST_F(UnixSingleInstanceTest, AnotherUsersProcessCannotSendARequest) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
  auto claim = UnixSingleInstance(place()).claim_or_send("zeigen");
  ASSERT_TRUE(claim && claim->seat);
  std::atomic<int> requests{0};
  claim->seat->serve([&](std::string_view) {
    ++requests;
    return std::string("ok");
  });
  // Opens every step of the path, so that file modes no longer keep the other user out and the
  // peer check has to.
  fs::permissions(runtime.path(), fs::perms::all);
  fs::permissions(runtime.path() / "zarvo-voice", fs::perms::all);  // as if the folder were open
  fs::permissions(socket_path(), fs::perms::all);
  // Filled before the fork: the parent has threads, so the child should keep to plain system
  // calls.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socket_path().c_str());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first, since after setuid the process may no longer change it. Exit code 3
    // sets a failed switch apart from a request that got through.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // _exit skips the destructors, which would otherwise delete the parent's folder from the
    // child. 0 stands for no answer, whether the connection or the reading failed, and 1 for an
    // answer received.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) ::_exit(0);
    const char line[] = "diktat-start\n";
    (void)!::write(fd, line, sizeof(line) - 1);
    char answer[16];
    ::_exit(::read(fd, answer, sizeof(answer)) > 0 ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user got an answer";
  // Checked apart from the exit code, as a request could have been carried out without its answer
  // getting back.
  EXPECT_EQ(requests.load(), 0);
}

TEST_F(UnixSingleInstanceTest, AnOpenFolderIsClosedToOthersAndAForeignOneRefused) {
  fs::create_directories(runtime.path() / "zarvo-voice");
  fs::permissions(runtime.path() / "zarvo-voice", fs::perms::all);
  auto claim = UnixSingleInstance(place()).claim_or_send("zeigen");
  ASSERT_TRUE(claim);
  EXPECT_EQ(mode_of(runtime.path() / "zarvo-voice"), 0700u);

  testing::TempDir other;
  // The link leads to a folder just accepted with mode 0700, so only the link itself can be the
  // reason for the refusal.
  fs::create_directory_symlink(runtime.path() / "zarvo-voice", other.path() / "zarvo-voice");
  EXPECT_FALSE(UnixSingleInstance({.folder = other.path() / "zarvo-voice", .name = "x"}).claim_or_send("zeigen"))
      << "a link is never followed";
}

}  // namespace
}  // namespace zarvo::platform
