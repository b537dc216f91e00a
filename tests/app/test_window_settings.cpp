// The window's settings file: what it keeps, and what it does with a file that is not what it
// wrote (a bad file, numbers out of range, a directory or a FIFO in its place, two games writing it
// at once).
#include "common/fixture_io.h"
#include "platform/log.h"

#include <gtest/gtest.h>

#ifdef MP_HAS_WINDOW
#include "app/window/window_settings.h"
#endif

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace mp::test {
namespace {

#ifdef MP_HAS_WINDOW

namespace fs = std::filesystem;

// The tests save, load and spoil one settings file in a scratch folder, then check three things:
// the values read, the warnings logged and what else lies in the folder. SetUp empties the folder
// and the log capture, so a test starts without a file and without old lines. A test calls
// warnings() after a step, and since that call also empties the capture, the next count covers
// only the step that follows. strays() shows whether a save left a temporary file behind.
class WindowSettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps two test runs at the same time out of each other's folder. Tests in one
    // process share the name, so the folder is removed before it is made.
    dir = fs::temp_directory_path() / ("mp-window-settings-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    path = (dir / WindowSettings::kFileName).string();
    Log::setStderr(false);
    Log::clearCapture();
  }
  void TearDown() override {
    Log::setStderr(true);
    fs::remove_all(dir);
  }
  /// The warning lines written since the last call.
  std::vector<std::string> warnings() {
    std::vector<std::string> out;
    for (const LogLine& l : Log::captured())
      if (l.level == LogLevel::Warning) out.push_back(l.text);
    // Lines of other levels are dropped here too, so a test cannot look for them after this call.
    Log::clearCapture();
    return out;
  }
  /// Everything in the folder but the settings file itself (left-over temporary files).
  std::vector<std::string> strays() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename() != WindowSettings::kFileName) out.push_back(e.path().filename().string());
    return out;
  }
  fs::path dir;
  std::string path;
};

// A nullopt is a value the file does not give, or one that load() turned down.
WindowSettings settings(std::optional<int> q, std::optional<int> w, std::optional<int> h) {
  WindowSettings s;
  s.quality = q, s.width = w, s.height = h;
  return s;
}

TEST_F(WindowSettingsFile, WhatIsSavedIsReadBackAndAMissingFileIsAFirstLaunch) {
  EXPECT_EQ(WindowSettings::load(path), WindowSettings{});
  EXPECT_TRUE(warnings().empty()) << "no file yet is no fault";
  // The first two rows hold the ends of the quality range, 0 and 5, and of the width range, 64 and
  // 16384. The third has no size: it is saved over the second, so reading it back also shows that
  // the old 16384 by 9000 is gone.
  for (const WindowSettings& s : {settings(0, 64, 64), settings(5, 16384, 9000), settings(2, std::nullopt, std::nullopt)}) {
    ASSERT_TRUE(s.save(path));
    EXPECT_EQ(WindowSettings::load(path), s) << s.text();
  }
  EXPECT_TRUE(warnings().empty());
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(strays().empty()) << strays().front();
}

TEST_F(WindowSettingsFile, AFileThatCannotBeUsedGivesTheDefaultsWhereItFailsAndOneWarning) {
  struct Case {
    const char* what;
    std::string text;
    WindowSettings want;
  };
  const WindowSettings none;
  // A bad quality leaves the size alone, but width and height stand or fall together: 100000 by
  // 600 loses both and keeps quality 3. Two of the huge numbers would look valid if cut to 32
  // bits: 9223372036854775813 is 2^63 + 5 and would become quality 5, and 9223372036854776408 is
  // 2^63 + 600 and would become height 600.
  const Case cases[] = {
      {"empty", "", none},
      {"not JSON", "quality=3", none},
      {"cut short", "{\"quality\": 3, \"width\": 8", none},
      {"not an object", "[3, 800, 600]", none},
      {"NaN is no JSON", "{\"quality\": NaN}", none},
      {"quality too high", "{\"quality\": 6, \"width\": 800, \"height\": 600}", settings(std::nullopt, 800, 600)},
      {"quality negative", "{\"quality\": -1}", none},
      {"quality a fraction", "{\"quality\": 2.5}", none},
      {"quality a text", "{\"quality\": \"5\"}", none},
      {"quality beyond a double", "{\"quality\": 1e999}", none},
      {"width huge", "{\"quality\": 3, \"width\": 100000, \"height\": 600}", settings(3, std::nullopt, std::nullopt)},
      {"width beyond 64 bits", "{\"width\": 18446744073709551616, \"height\": 600}", none},
      {"width the largest 64-bit number", "{\"width\": 18446744073709551615, \"height\": 600}", none},
      {"quality just past the signed 64 bits", "{\"quality\": 9223372036854775813}", none},
      {"height past the signed 64 bits", "{\"width\": 800, \"height\": 9223372036854776408}", none},
      {"height negative", "{\"width\": 800, \"height\": -600}", none},
      {"width too small", "{\"width\": 10, \"height\": 600}", none},
      {"a width alone", "{\"quality\": 1, \"width\": 800}", settings(1, std::nullopt, std::nullopt)},
      {"far too large a file", "{\"quality\": 1," + std::string(100000, ' ') + "}", none},
  };
  for (const Case& c : cases) {
    writeBytes(path, c.text);
    EXPECT_EQ(WindowSettings::load(path), c.want) << c.what;
    auto w = warnings();
    // This has to stop the test on failure, because front() below needs an element.
    ASSERT_EQ(w.size(), 1u) << c.what;
    EXPECT_NE(w.front().find(path), std::string::npos) << c.what << ": " << w.front();
    EXPECT_EQ(readBytes(path), c.text) << c.what << ": reading leaves the file as it was";
  }
  // Keys it does not know are someone's newer settings: no fault.
  writeBytes(path, "{\"quality\": 4, \"vsync\": false}");
  EXPECT_EQ(WindowSettings::load(path), settings(4, std::nullopt, std::nullopt));
  EXPECT_TRUE(warnings().empty());
}

TEST_F(WindowSettingsFile, ADirectoryOrAFifoInItsPlaceIsNeitherWaitedOnNorReplaced) {
  struct Case {
    const char* what;
    std::function<void()> make;
    std::function<bool()> stillThere;
  };
  const Case cases[] = {
      {"a directory", [&] { fs::create_directory(path); }, [&] { return fs::is_directory(path); }},
      // Opened for reading without a writer, a FIFO would block the launch for good.
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }, [&] { return fs::is_fifo(path); }},
  };
  for (const Case& c : cases) {
    // The directory of the first case must go before the second, as mkfifo fails on a path that
    // exists.
    fs::remove_all(path);
    c.make();
    EXPECT_EQ(WindowSettings::load(path), WindowSettings{}) << c.what;
    EXPECT_EQ(warnings().size(), 1u) << c.what;
    // A save that renamed a finished file over the path could replace the FIFO, so it must refuse,
    // warn once more and clear away its own temporary file.
    EXPECT_FALSE(settings(3, 800, 600).save(path)) << c.what;
    EXPECT_EQ(warnings().size(), 1u) << c.what;
    EXPECT_TRUE(c.stillThere()) << c.what;
    EXPECT_TRUE(strays().empty()) << c.what;
  }
}

TEST_F(WindowSettingsFile, TwoGamesWritingAtOnceNeverLeaveAHalfWrittenFile) {
  // The two differ in all three fields, so a mix of both files equals neither and is counted in
  // other.
  const WindowSettings a = settings(0, 800, 600), b = settings(5, 1920, 1080);
  // Saved before the threads start, so that the reader does not meet a missing file, which would
  // load as the defaults.
  ASSERT_TRUE(a.save(path));
  std::atomic<bool> stop{false};
  std::atomic<int> failed{0};
  auto writer = [&](const WindowSettings& s) {
    while (!stop)
      if (!s.save(path)) ++failed;
  };
  // Each thread gets its own copy of the settings, but the lambda holds stop and failed by
  // reference, so both threads must be joined before those go out of scope.
  std::thread ta(writer, a), tb(writer, b);
  int seenA = 0, seenB = 0, other = 0;
  for (int i = 0; i < 400; ++i) {
    WindowSettings got = WindowSettings::load(path);
    seenA += got == a, seenB += got == b, other += !(got == a) && !(got == b);
  }
  stop = true;
  ta.join();
  tb.join();
  EXPECT_EQ(other, 0) << "a reader saw a file neither game wrote";
  EXPECT_EQ(failed, 0);
  // Only the sum is checked, since the scheduler may let one writer win every time the reader
  // looks.
  EXPECT_GT(seenA + seenB, 0);
  EXPECT_TRUE(warnings().empty());
  EXPECT_TRUE(strays().empty()) << strays().front();
}

#endif

}  // namespace
}  // namespace mp::test
