#include "console/posix/system_time.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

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
  LocalZone local;
  EXPECT_EQ(LocalNoon(), "21:0");
  EXPECT_FALSE(local.Follow()) << "unchanged";

  Rename("Asia/Kolkata");
  EXPECT_TRUE(local.Follow());
  EXPECT_EQ(LocalNoon(), "17:30");
  EXPECT_FALSE(local.Follow()) << "seen once";

  // The same inode, perhaps the same second: told apart by its size.
  Rewrite("Asia/Tokyo");
  EXPECT_TRUE(local.Follow());
  EXPECT_EQ(LocalNoon(), "21:0");

  fs::remove(zone());
  EXPECT_TRUE(local.Follow());
  Rename("Asia/Kolkata");
  EXPECT_TRUE(local.Follow());
  EXPECT_EQ(LocalNoon(), "17:30");
  EXPECT_EQ(getenv("TZ"), zone().string()) << "TZ as it was";
}

TEST_F(LocalZoneTest, ZonesWithoutAFileHaveNothingToFollow) {
  for (const char* tz : {"JST-9", "", ":"}) {
    SCOPED_TRACE(tz);
    setenv("TZ", tz, 1);
    LocalZone local;
    EXPECT_FALSE(local.Follow());
  }
}

}  // namespace
}  // namespace zendrivo::console
