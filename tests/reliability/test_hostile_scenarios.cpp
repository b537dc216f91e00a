// Scenario texts the runner did not expect, as found by fuzzing the parser: each is answered with
// one error on its line or with commands, never with undefined behaviour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/scenario_parser.h"
#include "common/run_process.h"
#include "reliability/reliability_util.h"

namespace mp {
namespace {

/// A one-line scenario and whether the parser takes it.
struct LineCase {
  std::string text;
  bool parses;
};

/// Parses each case as a file of its own and checks that it parses or is refused on its line; the
/// results in the cases' order.
std::vector<scenario::ParseResult> expectParses(const std::vector<LineCase>& cases) {
  std::vector<scenario::ParseResult> results;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    auto r = scenario::parseScenario(c.text + "\n");
    EXPECT_EQ(r.error.empty(), c.parses) << r.error;
    if (!c.parses) {
      EXPECT_EQ(r.errorLine, 1);
    }
    results.push_back(std::move(r));
  }
  return results;
}

TEST(HostileScenarios, CountsPastTheRangeOfAnIntegerAreRefused) {
  const std::vector<LineCase> cases = {
      {"expect log \"two\" count 2147483647", true},
      {"expect log \"two\" count 2147483648", false},
      {"expect log \"two\" count +2222222222222222222222222222222222222222", false},
      {"expect opened \"x\" count 22222222222222222222222222222222222222222222222222222222222", false},
      {"expect event \"x\" count " + std::string(400, '9'), false},
  };
  const auto results = expectParses(cases);
  ASSERT_EQ(results[0].commands.size(), 1u);
  EXPECT_EQ(results[0].commands[0].cond.count, 2147483647);
}

TEST(HostileScenarios, FrameCountsAndSeedsPastWhatADoubleHoldsExactlyAreRefused) {
  expectParses({
      {"frames 9007199254740992", true},
      {"seed 9007199254740992", true},
      {"frames 99999999999999999999999", false},
      {"seed 99999999999999999999999", false},
      {"seed 18446744073709551616", false},
      {"frames " + std::string(400, '9'), false},
  });
}

// A kept value reaches `frames` and `seed` only when the line runs, past the parser's checks.
TEST(HostileScenarios, KeptValuesOutOfRangeForFramesOrASeedStopTheFileWithAnError) {
  rel::TempDir dir("mp_scn");
  struct Case {
    const char* text;
    const char* error;  ///< expected on line 2; null: the file runs
  };
  const std::vector<Case> cases = {
      {"let X timescale * 1e300\nframes $X\n", "'frames' takes a whole number of frames, 0 or more"},
      {"let X timescale - 2\nframes $X\n", "'frames' takes a whole number of frames, 0 or more"},
      {"let X timescale * 1e300\nseed $X\n", "'seed' takes a whole number, 0 or more"},
      {"let X timescale - 5\nseed $X\n", "'seed' takes a whole number, 0 or more"},
      {"let X timescale * 3\nframes $X\nseed $X\nexpect timescale == 1\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string file = dir.path() + "/case.scn";
    rel::writeBytes(file, c.text);
    test::ProcessResult r = test::runProcess({MP_MOTORPOOL_EXE, "run", file});
    ASSERT_GE(r.status, 0) << r.output;
    if (c.error) {
      EXPECT_EQ(r.status, 2) << r.output;
      EXPECT_NE(r.output.find(file + ":2: error: " + c.error), std::string::npos) << r.output;
    } else {
      EXPECT_EQ(r.status, 0) << r.output;
    }
  }
}

}  // namespace
}  // namespace mp
