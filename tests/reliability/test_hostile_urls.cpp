// Web addresses the game may be handed (menu content, a scenario, a hostile build): each is either
// refused or given to the opener as one argument, never through a shell. A fake opener, found
// through $MOTORPOOL_OPENER or on PATH as xdg-open, records the argument vector it was started with.
// And no shell anywhere: no source file of the project calls one.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "platform/system.h"
#include "reliability/reliability_util.h"

namespace mp {
namespace {

namespace fs = std::filesystem;
using rel::TempDir;

/// Writes a fake opener that stores its arguments, NUL-separated, in RECORD_DIR/<its pid>.
std::string writeFakeOpener(const std::string& dir, const std::string& name) {
  const std::string path = dir + "/" + name;
  std::ofstream(path) << "#!/bin/sh\n"
                         "out=\"$MP_OPENER_RECORDS/$$\"\n"
                         "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$out.part\"\n"
                         "mv \"$out.part\" \"$out\"\n";
  chmod(path.c_str(), 0755);
  return path;
}

/// The argument vectors recorded so far, waiting (boundedly) until `expected` of them are there.
std::vector<std::vector<std::string>> records(const std::string& dir, size_t expected) {
  std::vector<std::vector<std::string>> out;
  for (int tries = 0; tries < 3000; ++tries) {
    out.clear();
    for (auto& e : fs::directory_iterator(dir)) {
      if (e.path().extension() == ".part") continue;
      std::string bytes = rel::readBytes(e.path());
      std::vector<std::string> args;
      size_t start = 0;
      for (size_t nul; (nul = bytes.find('\0', start)) != std::string::npos; start = nul + 1)
        args.push_back(bytes.substr(start, nul - start));
      out.push_back(args);
    }
    if (out.size() >= expected) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return out;
}

/// Children of this process that ended and were never waited for (or, with `running`, that have
/// not ended yet).
int zombieChildren(bool running = false) {
  int n = 0;
  for (auto& e : fs::directory_iterator("/proc")) {
    std::string stat = rel::readBytes(e.path().string() + "/stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == getpid() &&
        (state == 'Z') != running)
      ++n;
  }
  return n;
}

struct UrlCase {
  const char* name;
  std::string url;
  bool opens;  ///< handed to the opener (as one argument); otherwise refused
};

std::vector<UrlCase> urlCases(const std::string& marker) {
  // Each would run `touch MARKER` if a shell ever saw it.
  const std::string touch = "touch${IFS}" + marker;
  return {
      {"plain", "https://example.com/motorpool", true},
      {"a semicolon", "https://example.com/a;" + touch, true},
      {"a command substitution", "https://example.com/$(" + touch + ")", true},
      {"backticks", "https://example.com/`" + touch + "`", true},
      {"an ampersand and a pipe", "http://example.com/?a=1&" + touch + "|" + touch, true},
      {"quotes", "https://example.com/'\"" + touch + "\"'", true},
      {"a newline", "https://example.com/a\n" + touch, false},
      {"a carriage return", "https://example.com/a\r" + touch, false},
      {"a blank", "https://example.com/a " + touch, false},
      {"a NUL", std::string("https://example.com/a\0", 22) + touch, false},
      {"a delete character", "https://example.com/a\x7f", false},
      {"a leading dash", "-https://example.com", false},
      {"an option", "--help", false},
      {"file:", "file:///etc/passwd", false},
      {"javascript:", "javascript:alert(1)", false},
      {"no scheme", "example.com", false},
      {"empty", "", false},
      {"the longest allowed", "https://example.com/" + std::string(2048 - 20, 'a'), true},
      {"one longer", "https://example.com/" + std::string(2048 - 19, 'a'), false},
      {"very long", "https://example.com/" + std::string(1 << 20, 'a'), false},
  };
}

class HostileUrls : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setStderr(false);
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    const char* opener = std::getenv("MOTORPOOL_OPENER");
    if (opener) savedOpener_ = opener;
    setenv("MP_OPENER_RECORDS", recordDir_.path().c_str(), 1);
    System::setLive(true);
  }
  void TearDown() override {
    System::setLive(false);
    setenv("PATH", savedPath_.c_str(), 1);
    if (savedOpener_.empty()) unsetenv("MOTORPOOL_OPENER");
    else setenv("MOTORPOOL_OPENER", savedOpener_.c_str(), 1);
    unsetenv("MP_OPENER_RECORDS");
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    Log::setStderr(true);
  }

  /// Opens every address of the table and checks what the opener was given.
  void openAll() {
    const std::string marker = recordDir_.path() + "/../mp_url_marker_" + std::to_string(getpid());
    size_t opened = 0;
    for (const auto& c : urlCases(marker)) {
      SCOPED_TRACE(c.name);
      Log::clearCapture();
      System::openUrl(c.url);
      bool warned = !Log::captured().empty() && Log::captured().back().level == LogLevel::Warning;
      EXPECT_EQ(warned, !c.opens) << "a refused address says so, an opened one does not";
      if (!c.opens) continue;
      ++opened;
      auto got = records(recordDir_.path(), opened);
      ASSERT_EQ(got.size(), opened) << "the opener did not run";
      // The newest record is this address's; each record is one run of the opener.
      bool found = false;
      for (auto& args : got) found = found || (args.size() == 1 && args[0] == c.url);
      EXPECT_TRUE(found) << "the address did not reach the opener as exactly one argument";
    }
    auto all = records(recordDir_.path(), opened);
    EXPECT_EQ(all.size(), opened) << "a refused address reached the opener";
    for (auto& args : all) EXPECT_EQ(args.size(), 1u);
    EXPECT_FALSE(fs::exists(marker)) << "a shell ran part of an address";
    fs::remove(marker);
  }

  TempDir recordDir_{"mp_opener_records"};
  TempDir binDir_{"mp_opener_bin"};
  std::string savedPath_, savedOpener_;
};

TEST_F(HostileUrls, EachIsRefusedOrHandedToTheOpenerNamedByMotorpoolOpenerAsOneArgument) {
  setenv("MOTORPOOL_OPENER", writeFakeOpener(binDir_.path(), "recording-opener").c_str(), 1);
  openAll();
}

TEST_F(HostileUrls, EachIsRefusedOrHandedToXdgOpenOnThePathAsOneArgument) {
  unsetenv("MOTORPOOL_OPENER");
  writeFakeOpener(binDir_.path(), "xdg-open");
  setenv("PATH", (binDir_.path() + ":" + savedPath_).c_str(), 1);
  openAll();
}

// A player who opens pages again and again must not fill the process table with dead openers.
TEST_F(HostileUrls, OpenersThatEndedAreWaitedFor) {
  setenv("MOTORPOOL_OPENER", writeFakeOpener(binDir_.path(), "recording-opener").c_str(), 1);
  constexpr size_t kOpens = 12;
  for (size_t i = 1; i <= kOpens; ++i) {
    System::openUrl("https://example.com/page" + std::to_string(i));
    ASSERT_EQ(records(recordDir_.path(), i).size(), i);
  }
  // Once every opener has ended, the next open waits for all of them; only it may be left.
  for (int tries = 0; tries < 3000 && zombieChildren(true) > 0; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  System::openUrl("https://example.com/last");
  ASSERT_EQ(records(recordDir_.path(), kOpens + 1).size(), kOpens + 1);
  EXPECT_LE(zombieChildren(), 1) << "ended openers were never waited for";
}

// The game, its runtime and its tools; spawning a program with an argument vector is fine.
TEST(NoShell, NoSourceFileOfTheGameCallsAShell) {
  // Spelled in parts so that this file does not match itself.
  const std::regex call("(^|[^A-Za-z0-9_:.>])(std::)?(sys" "tem|po" "pen|word" "exp)\\s*\\(");
  const fs::path root = fs::path(MP_TEST_DIR).parent_path();
  std::vector<std::string> found;
  size_t files = 0;
  for (const char* folder : {"platform", "shell", "mission", "vehicle", "characters", "hud", "monetisation", "app",
                             "bench", "fuzz"}) {
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(root / folder, ec)) {
      auto ext = e.path().extension();
      if (ext != ".cpp" && ext != ".h" && ext != ".hpp" && ext != ".cc") continue;
      ++files;
      std::ifstream in(e.path());
      std::string line;
      for (int n = 1; std::getline(in, line); ++n) {
        auto comment = line.find("//");
        std::string code = comment == std::string::npos ? line : line.substr(0, comment);
        if (std::regex_search(code, call)) found.push_back(e.path().string() + ":" + std::to_string(n) + ": " + line);
      }
    }
  }
  EXPECT_GT(files, 20u);
  std::string list;
  for (auto& f : found) list += f + "\n";
  EXPECT_TRUE(found.empty()) << list;
}

}  // namespace
}  // namespace mp
