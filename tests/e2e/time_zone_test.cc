// The local time zone changed while the clock runs: the system's
// (/etc/localtime replaced, as timedatectl or a desktop's automatic zone
// does) or the file that TZ names. The picture shows the new zone within a
// second or so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "clock_run.h"

namespace zendrivo::e2e {
namespace {

namespace fs = std::filesystem;

// 2024-03-07 12:34:55 UTC, on a running clock.
constexpr std::int64_t kStartEpoch = 1709814895;
// Long enough for the clock to start, see the change and draw it.
constexpr int kWindow = 20;

// Two zones without daylight saving in 2024, and their offsets from UTC.
struct Zone {
  const char* name;
  std::int64_t offset;  // seconds east of UTC
};
constexpr Zone kTokyo{"Asia/Tokyo", 9 * 3600};
constexpr Zone kKolkata{"Asia/Kolkata", 5 * 3600 + 1800};
// Two zones whose files have one size.
constexpr Zone kPlusNine{"Etc/GMT-9", 9 * 3600};
constexpr Zone kPlusFive{"Etc/GMT-5", 5 * 3600};

fs::path ZoneInfo(const Zone& zone) { return fs::path("/usr/share/zoneinfo") / zone.name; }

// What the clock may show in `zone` during the window.
std::vector<Picture> PicturesIn(const Zone& zone) {
  return PicturesFrom(kStartEpoch + zone.offset, kWindow);
}

// A directory of the test's own, removed with everything in it.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = fs::temp_directory_path() / "zendrivo-zone-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~ScratchDirectory() { fs::remove_all(path_); }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Puts `zone` in place of `file` at once, as a package upgrade does: the
// reader sees the old file or the new one, never a part.
void ReplaceWith(const fs::path& file, const Zone& zone) {
  const fs::path next = file.string() + ".next";
  fs::copy_file(ZoneInfo(zone), next, fs::copy_options::overwrite_existing);
  fs::rename(next, file);
}

// Writes `zone` over `file`, in place: the same inode.
void RewriteWith(const fs::path& file, const Zone& zone) {
  fs::copy_file(ZoneInfo(zone), file, fs::copy_options::overwrite_existing);
}

// The clock from the start on, whatever its zone: libfaketime reads a
// date in the local time, and seconds since the epoch as they are.
SessionOptions ClockFromTheStart() {
  SessionOptions options = ClockAt(std::to_string(kStartEpoch));
  SetVariable(options, "FAKETIME_FMT=%s");
  return options;
}

// The clock with TZ unset: the system's zone.
SessionOptions ClockInTheSystemZone() {
  SessionOptions options = ClockFromTheStart();
  std::erase_if(options.environment,
                [](const std::string& entry) { return entry.starts_with("TZ="); });
  return options;
}

TEST(TimeZoneTest, FollowsTheFileThatTzNames) {
  const ScratchDirectory scratch;
  const fs::path zone = scratch.path() / "zone";
  ReplaceWith(zone, kTokyo);
  SessionOptions options = ClockFromTheStart();
  SetVariable(options, "TZ=" + zone.string());
  TerminalSession session(options);
  ASSERT_TRUE(WaitsForPicture(session, PicturesIn(kTokyo)));
  ReplaceWith(zone, kKolkata);
  EXPECT_TRUE(WaitsForPicture(session, PicturesIn(kKolkata)));
  session.Send("\x1b");
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
}

// Rewritten in place twice within a second, at one size: the second write
// may leave the file's times as the first left them.
TEST(TimeZoneTest, FollowsAFileRewrittenTwiceWithinASecond) {
  const ScratchDirectory scratch;
  const fs::path zone = scratch.path() / "zone";
  RewriteWith(zone, kPlusNine);
  SessionOptions options = ClockFromTheStart();
  SetVariable(options, "TZ=" + zone.string());
  TerminalSession session(options);
  ASSERT_TRUE(WaitsForPicture(session, PicturesIn(kPlusNine)));
  RewriteWith(zone, kPlusFive);
  ASSERT_EQ(fs::file_size(zone), fs::file_size(ZoneInfo(kPlusNine)));
  ASSERT_TRUE(WaitsForPicture(session, PicturesIn(kPlusFive)));
  RewriteWith(zone, kPlusNine);
  EXPECT_TRUE(WaitsForPicture(session, PicturesIn(kPlusNine)));
  session.Send("\x1b");
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
}

// This process in a mount namespace of its own, where zones are mounted
// over /etc/localtime and the machine's own never changes; back in the
// machine's namespace at the end.
class PrivateMounts {
 public:
  // Empty, with `reason` set, where no namespace can be made: without
  // root, or in a chroot, whose / is no mount point that could be made
  // private (a mount there would reach the machine's own namespace).
  static std::optional<PrivateMounts> Make(std::string& reason) {
    const int original = open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);
    if (original < 0) {
      reason = std::string("cannot open /proc/self/ns/mnt: ") + std::strerror(errno);
      return std::nullopt;
    }
    if (unshare(CLONE_NEWNS) != 0) {
      reason = std::string("no mount namespace of its own (needs root): ") + std::strerror(errno);
      close(original);
      return std::nullopt;
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      const int error = errno;
      reason = error == EINVAL
                   ? "/ is not a mount point (as in a chroot): no mount could be kept private"
                   : std::string("cannot make / private: ") + std::strerror(error);
      setns(original, CLONE_NEWNS);
      close(original);
      return std::nullopt;
    }
    return PrivateMounts(original);
  }
  PrivateMounts(PrivateMounts&& other) noexcept
      : original_(std::exchange(other.original_, -1)), mounted_(other.mounted_) {}
  PrivateMounts(const PrivateMounts&) = delete;
  PrivateMounts& operator=(const PrivateMounts&) = delete;
  ~PrivateMounts() {
    if (original_ < 0) return;
    for (; mounted_ > 0; --mounted_) umount2("/etc/localtime", MNT_DETACH);
    setns(original_, CLONE_NEWNS);
    close(original_);
  }

  // `file` shown as /etc/localtime, over what was there.
  void ShowAsSystemZone(const fs::path& file) {
    if (mount(file.c_str(), "/etc/localtime", nullptr, MS_BIND, nullptr) != 0) {
      throw std::runtime_error(std::string("bind mount over /etc/localtime: ") +
                               std::strerror(errno));
    }
    ++mounted_;
  }

 private:
  explicit PrivateMounts(int original) : original_(original) {}
  int original_;
  int mounted_ = 0;
};

// TZ unset in this process too, for as long as the test runs.
class UnsetTz {
 public:
  UnsetTz() {
    if (const char* tz = getenv("TZ")) saved_ = tz;
    unsetenv("TZ");
  }
  ~UnsetTz() {
    if (saved_) setenv("TZ", saved_->c_str(), 1);
  }
  UnsetTz(const UnsetTz&) = delete;
  UnsetTz& operator=(const UnsetTz&) = delete;

 private:
  std::optional<std::string> saved_;
};

TEST(TimeZoneTest, FollowsTheSystemZone) {
  if (!fs::exists("/etc/localtime")) GTEST_SKIP() << "no /etc/localtime to mount a zone over";
  std::string reason;
  std::optional<PrivateMounts> mounts = PrivateMounts::Make(reason);
  if (!mounts) GTEST_SKIP() << reason;
  const UnsetTz unset;
  mounts->ShowAsSystemZone(ZoneInfo(kTokyo));
  TerminalSession session(ClockInTheSystemZone());
  ASSERT_TRUE(WaitsForPicture(session, PicturesIn(kTokyo)));
  // Another file in its place: a new inode, as a re-link gives.
  mounts->ShowAsSystemZone(ZoneInfo(kKolkata));
  EXPECT_TRUE(WaitsForPicture(session, PicturesIn(kKolkata)));
  session.Send("\x1b");
  EXPECT_EQ(session.WaitForExit(kDeadline), Ending::Exited(0));
}

}  // namespace
}  // namespace zendrivo::e2e
