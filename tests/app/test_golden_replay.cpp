// A golden determinism check: a recorded "Day 1" session (the statement, the start button, a
// drive with throttle, steering and brake, Escape and the pause button) replayed through
// `motorpool replay` must end in the state whose hash is committed beside the recording. The
// hash covers every object's path, flags and pose, the progress entries, the clocks and the whole
// log, so drift between commits or builds is caught, not only within one process.
//
// It changes only with a deliberate change of content or rules, in the same commit: see the
// failure message for how to re-bless it.
#include "common/run_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace mp::test {
namespace {

const std::string kRecording = MP_TEST_DIR "/fixtures/replay/day1.rec";
const std::string kHashFile = MP_TEST_DIR "/fixtures/replay/day1.hash";

std::string readWord(const std::string& path) {
  std::ifstream in(path);
  std::string w;
  in >> w;
  return w;
}

/// The hash on the replay's first line ("replayed N frames, T s of play, state hash H").
std::string hashIn(const std::string& output) {
  const std::string mark = "state hash ";
  size_t at = output.find(mark);
  if (at == std::string::npos) return {};
  size_t from = at + mark.size();
  return output.substr(from, output.find('\n', from) - from);
}

TEST(GoldenReplay, TheRecordedDay1SessionEndsInTheCommittedState) {
  ProcessResult r = runProcess({MP_MOTORPOOL_EXE, "replay", kRecording});
  ASSERT_EQ(r.status, 0) << r.output;
  std::string got = hashIn(r.output);
  ASSERT_EQ(got.size(), 16u) << r.output;
  if (std::getenv("MP_BLESS_GOLDEN")) {
    std::ofstream(kHashFile, std::ios::trunc) << got << "\n";
    GTEST_SKIP() << "blessed " << got << " into " << kHashFile << ": commit it with the change that moved it";
  }
  std::string want = readWord(kHashFile);
  EXPECT_EQ(got, want)
      << "The recorded Day 1 session replayed to another state (hash " << got << ", committed " << want << ").\n"
      << "If a change of content or game rules moved it on purpose, re-bless it and commit "
      << "tests/fixtures/replay/day1.hash in the same commit:\n"
      << "  MP_BLESS_GOLDEN=1 build/default/tests/test_app --gtest_filter='GoldenReplay.*'\n"
      << "To see what moved, write the whole state on both commits and compare them:\n"
      << "  build/default/motorpool replay tests/fixtures/replay/day1.rec --state day1.state\n"
      << "Otherwise something made the game depend on more than its input (an address, the wall clock, an "
         "unseeded random number, an unordered walk).";
}

}  // namespace
}  // namespace mp::test
