// `motorpool replay` headless, on recordings written by hand against the window's test fixture:
// the actions go through the same paths as the window's, the run is the same every time, a
// recorded final state is compared, and a damaged recording is refused with its line.
#include "app/game_types.h"
#include "app/recording.h"
#include "common/scratch_test.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/progress_store.h"
#include "platform/system.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

using Outcome = mp::test::ProcessResult;

Outcome replay(const std::string& file, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args{"replay"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(file);
  return mp::test::runMotorpool(args);
}

class ReplayHeadless : public mp::test::ScratchTest {
 protected:
  ReplayHeadless() : ScratchTest("replay") {}
  std::string write(const std::string& name, const std::string& text) {
    std::string path = (dir / name).string();
    std::ofstream(path) << text;
    return path;
  }
};

std::string frames(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += "frame 0.016666666666666666\n";
  return out;
}

/// The fixture menu: untick the toggle, drag the slider to a quarter, press the button, a key.
std::string menuRecording() {
  // Header lines run up to start, and actions follow. The frames add up to 3 + 2 + 2 + 1 + 4 = 12,
  // the count the test below looks for, so the two must change together. The slider passes through
  // 0.8 before 0.25, and the test expects the later value.
  return "motorpool-recording 1\n"
         "content " MP_TEST_DIR "/fixtures/window\n"
         "scene Menu\n"
         "seed 0\n"
         "size 1280 720\n"
         "store i 7 Cash\n"
         "start\n" +
         frames(3) + "pointer 490 360\npress 1\npress 0\nclick 490 360\n" + frames(2) +
         "press 1\nslide 0 0.8\npointer 515 460\nslide 0 0.25\npress 0\n" + frames(2) +
         "pointer 640 220\npress 1\npress 0\nclick 640 220\ndown I\n" + frames(1) + "up I\nsize 1600 900\n" + frames(4);
}

TEST_F(ReplayHeadless, ActionsReachTheGameAndTheRunIsTheSameEveryTime) {
  std::string rec = write("menu.rec", menuRecording());
  fs::path data = dir / "data";
  Outcome a = replay(rec, {"--data-dir", data.string()});
  ASSERT_EQ(a.status, 0) << a.output;
  for (const char* line : {"scene: Menu\n", "frames: 12\n", "entry Cash = 7\n", "entry RecomendedTiltSenstivity = 0\n",
                           "entry SoundsVolume = 0.25\n", "log info: current settings: 5\n"})
    EXPECT_NE(a.output.find(line), std::string::npos) << line << a.output;
  Outcome b = replay(rec);
  EXPECT_EQ(a.output, b.output);
  // The player's own progress is never touched by a replay.
  EXPECT_FALSE(fs::exists(data / "progress.db"));
}

TEST_F(ReplayHeadless, TheRunBeginsAtTheRecordedQualityLevel) {
  // The fixture's button logs the level in force before it lowers it: the level the run began at.
  const std::string base = menuRecording(), at = "size 1280 720\n";
  for (const char* level : {"0", "2", "5"}) {
    std::string rec = base;
    rec.insert(rec.find(at) + at.size(), std::string("quality ") + level + "\n");
    Outcome r = replay(write("q.rec", rec));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find(std::string("log info: current settings: ") + level + "\n"), std::string::npos) << r.output;
  }
  for (const char* bad : {"9", "-1", "2.5", "nan", "inf", "x"}) {
    std::string rec = base;
    rec.insert(rec.find(at) + at.size(), std::string("quality ") + bad + "\n");
    Outcome r = replay(write("bad.rec", rec));
    EXPECT_EQ(r.status, 2) << bad << ": " << r.output;
    EXPECT_NE(r.output.find("bad quality"), std::string::npos) << bad << ": " << r.output;
  }
}

TEST_F(ReplayHeadless, RecordedFinalStateIsComparedWithTheReplayedOne) {
  std::string base = menuRecording();
  Outcome first = replay(write("plain.rec", base));
  ASSERT_EQ(first.status, 0) << first.output;
  // The state as the recorded run printed it, after the replay's own first line.
  std::string state = first.output.substr(first.output.find('\n') + 1);
  std::string trailer = "end\n";
  // Turns each printed state line into a final line: "frames: 12" becomes "final frames: 12". The
  // walk steps from newline to newline and counts on the state ending in one.
  for (size_t at = 0; at < state.size();) {
    size_t nl = state.find('\n', at);
    trailer += "final " + state.substr(at, nl - at) + "\n";
    at = nl + 1;
  }
  Outcome same = replay(write("same.rec", base + trailer));
  EXPECT_EQ(same.status, 0) << same.output;
  EXPECT_NE(same.output.find("same final state as the recorded run"), std::string::npos) << same.output;

  std::string other = trailer;
  // 14 is the length of "entry Cash = 7", so just that entry changes, while the actions still
  // produce 7.
  other.replace(other.find("entry Cash = 7"), 14, "entry Cash = 9");
  Outcome differs = replay(write("other.rec", base + other));
  // Status 1 means the replay ran but ended in another state; a recording that cannot be read
  // gives 2.
  EXPECT_EQ(differs.status, 1) << differs.output;
  EXPECT_NE(differs.output.find("DIFFERENT from the recorded run"), std::string::npos) << differs.output;
  // The replay itself ends with 7, so the 9 must come from the recorded state, shown for
  // comparison.
  EXPECT_NE(differs.output.find("entry Cash = 9"), std::string::npos) << differs.output;
}

// A session in the window may open a web address on a machine without an opener; the warning it
// logs is about that machine, so the state a replay compares leaves it out and keeps the game's.
TEST(FinalState, LeavesOutWhatTheMachineCouldNotDoAndKeepsTheGamesOwnLines) {
  mp::registerGameTypes();
  mp::Log::setStderr(false);
  auto store = mp::ProgressStore::inMemory();
  mp::EngineSettings settings;
  settings.contentDir = MP_TEST_DIR "/fixtures/window";
  mp::Engine engine(settings, store.get());
  // Drops what building the engine logged, so the state taken next starts from an empty log.
  mp::Log::clearCapture();
  std::string before = mp::finalState(engine, *store);
  ::setenv("MOTORPOOL_OPENER", "/no/such/opener", 1);
  // The opener named above does not exist, so the attempt fails and logs a warning. Live mode is
  // on for this one call.
  mp::System::setLive(true);
  mp::System::openUrl("https://example.com/");
  mp::System::setLive(false);
  ::unsetenv("MOTORPOOL_OPENER");
  ASSERT_FALSE(mp::Log::captured().empty());
  // Shows that the warning did reach the log; without this, the equal states below would prove
  // nothing.
  EXPECT_EQ(mp::Log::captured().back().text, "Could not start /no/such/opener to open a web address");
  EXPECT_EQ(mp::finalState(engine, *store), before);
  mp::Log::info("the game's own line");
  // An ordinary line must still appear, so a finalState that left out the whole log would fail
  // here.
  EXPECT_NE(mp::finalState(engine, *store).find("log info: the game's own line\n"), std::string::npos);
  mp::Log::setStderr(true);
}

// The state's hash is 64-bit FNV-1a in sixteen hex digits, the checksum our files carry too:
// recordings and autoplay rows written before must compare with it.
TEST(StateHash, IsFnv1aInSixteenHexDigits) {
  const struct {
    std::string text;
    uint64_t hash;
    const char* hex;
  } cases[] = {
      {"", 0xcbf29ce484222325ull, "cbf29ce484222325"},
      {"a", 0xaf63dc4c8601ec8cull, "af63dc4c8601ec8c"},
      {"foobar", 0x85944171f73967e8ull, "85944171f73967e8"},
      {std::string("\0\xff\x80z", 4), 0xd865eb7bf629096eull, "d865eb7bf629096e"},  // bytes above 127
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    EXPECT_EQ(mp::Files::fnv1a(c.text), c.hash);
    EXPECT_EQ(mp::stateHash(c.text), c.hex);
  }
}

TEST_F(ReplayHeadless, DamagedRecordingsAreRefusedWithTheirLine) {
  const std::string head = "motorpool-recording 1\ncontent " MP_TEST_DIR "/fixtures/window\nscene Menu\nstart\n";
  struct Case {
    const char* what;
    std::string text;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"another file", "hello\n", 2, ":1: not a motorpool recording"},
      {"a newer version", "motorpool-recording 2\nstart\n", 2, "not a motorpool recording"},
      {"no start line", "motorpool-recording 1\nscene Menu\n", 2, "has no 'start' line"},
      {"an unknown header line", "motorpool-recording 1\nspeed 3\nstart\n", 2, ":2: unknown header line"},
      {"a bad store entry", "motorpool-recording 1\nstore x 1 Cash\nstart\n", 2, ":2: bad store entry"},
      {"an unknown action", head + frames(1) + "jump 3\n", 2, ":6: cannot read 'jump 3'"},
      {"a frame time that is no number", head + "frame soon\n", 2, ":5: cannot read 'frame soon'"},
      {"a click without its point", head + "click 3\n", 2, ":5: cannot read 'click 3'"},
      {"a line after the final state", head + "end\nfinal scene: Menu\nframe 1\n", 2, "only final state lines"},
      {"a scene the content lacks", "motorpool-recording 1\ncontent " MP_TEST_DIR "/fixtures/window\nscene Nowhere\nstart\n",
       2, "Nowhere"},
  };
  for (const Case& c : cases) {
    Outcome r = replay(write("bad.rec", c.text));
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.what << "\n" << r.output;
  }
  Outcome missing = replay((dir / "absent.rec").string());
  EXPECT_EQ(missing.status, 2) << missing.output;
  EXPECT_NE(missing.output.find("cannot read"), std::string::npos) << missing.output;
}

}  // namespace
