#include "console/posix/system_time.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

namespace zendrivo::console {
namespace {

namespace fs = std::filesystem;

// 2024-03-07 12:00:00 UTC: 21:00 in Tokyo, 17:30 in Kolkata.
constexpr time_t kNoon = 1709812800;

// The local hour and minute of kNoon, as the C library has the zone now.
std::string LocalNoon() {
  tm parts{};
  if (localtime_r(&kNoon, &parts) == nullptr) return "none";
  return std::to_string(parts.tm_hour) + ":" + std::to_string(parts.tm_min);
}

// An instant `ms` milliseconds after kNoon: the zone counts only the time
// between its looks.
Instant At(std::int64_t ms) {
  return Instant{kNoon + ms / 1000 - (ms % 1000 < 0 ? 1 : 0),
                 static_cast<int>((ms % 1000 + 1000) % 1000) * 1'000'000};
}

// TZ set for the test, and as before after it.
class LocalZoneTest : public ::testing::Test {
 protected:
  LocalZoneTest() {
    if (const char* tz = getenv("TZ")) saved_ = tz;
    std::string pattern = fs::temp_directory_path() / "zendrivo-zone-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    directory_ = pattern;
  }
  ~LocalZoneTest() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
    fs::remove_all(directory_);
  }

  fs::path zone() const { return directory_ / "zone"; }
  // The zone `name` in the file, replaced by a rename or rewritten in place.
  void Rename(const char* name) {
    const fs::path next = directory_ / "next";
    fs::copy_file(fs::path("/usr/share/zoneinfo") / name, next);
    fs::rename(next, zone());
  }
  void Rewrite(const char* name) {
    std::ifstream in(fs::path("/usr/share/zoneinfo") / name, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::ofstream(zone(), std::ios::binary | std::ios::trunc) << bytes;
  }

 private:
  std::optional<std::string> saved_;
  fs::path directory_;
};

TEST_F(LocalZoneTest, TheFileTzNamesIsFollowedWhicheverWayItChanges) {
  Rename("Asia/Tokyo");
  setenv("TZ", zone().c_str(), 1);
  LocalZone local(At(0));
  EXPECT_EQ(LocalNoon(), "21:0");
  EXPECT_TRUE(local.Follow(At(1000))) << "read again soon after the start";
  EXPECT_TRUE(local.Follow(At(2000))) << "and once two seconds after it";
  EXPECT_FALSE(local.Follow(At(3000))) << "unchanged";

  Rename("Asia/Kolkata");
  EXPECT_TRUE(local.Follow(At(10'000)));
  EXPECT_EQ(LocalNoon(), "17:30");
  EXPECT_TRUE(local.Follow(At(12'000)));
  EXPECT_FALSE(local.Follow(At(13'000))) << "seen once";

  // The same inode, perhaps the same second: told apart by its size.
  Rewrite("Asia/Tokyo");
  EXPECT_TRUE(local.Follow(At(20'000)));
  EXPECT_EQ(LocalNoon(), "21:0");

  fs::remove(zone());
  EXPECT_TRUE(local.Follow(At(30'000)));
  Rename("Asia/Kolkata");
  EXPECT_TRUE(local.Follow(At(40'000)));
  EXPECT_EQ(LocalNoon(), "17:30");
  EXPECT_EQ(getenv("TZ"), zone().string()) << "TZ as it was";
}

// Two writes of the same size within one tick of the file system's clock
// may leave the file's times, size and inode as they were: so the zone is
// read at every look for two seconds after a change, and no longer.
TEST_F(LocalZoneTest, AFileRewrittenTwiceWithinASecondIsFollowed) {
  Rewrite("Etc/GMT-9");
  setenv("TZ", zone().c_str(), 1);
  LocalZone local(At(0));
  EXPECT_EQ(LocalNoon(), "21:0");
  // Same size, at once: +05 instead of +09.
  Rewrite("Etc/GMT-5");
  ASSERT_EQ(fs::file_size(zone()), 117u) << "the two zones must have one size";
  EXPECT_TRUE(local.Follow(At(400)));
  EXPECT_EQ(LocalNoon(), "17:0");
  Rewrite("Etc/GMT-9");
  EXPECT_TRUE(local.Follow(At(1100)));
  EXPECT_EQ(LocalNoon(), "21:0");
  Rewrite("Etc/GMT-5");
  EXPECT_TRUE(local.Follow(At(1900)));
  EXPECT_EQ(LocalNoon(), "17:0");

  EXPECT_TRUE(local.Follow(At(5000))) << "read once more, late enough";
  EXPECT_FALSE(local.Follow(At(6000)));
  // A clock set back an hour reads once, not for an hour.
  Rewrite("Etc/GMT-9");
  EXPECT_TRUE(local.Follow(At(7000)));
  EXPECT_EQ(LocalNoon(), "21:0");
  EXPECT_TRUE(local.Follow(At(7000 - 3'600'000)));
  EXPECT_FALSE(local.Follow(At(8000 - 3'600'000)));
}

TEST_F(LocalZoneTest, ZonesWithoutAFileHaveNothingToFollow) {
  for (const char* tz : {"JST-9", "", ":"}) {
    SCOPED_TRACE(tz);
    setenv("TZ", tz, 1);
    LocalZone local(At(0));
    EXPECT_FALSE(local.Follow(At(1000)));
  }
}

}  // namespace
}  // namespace zendrivo::console
