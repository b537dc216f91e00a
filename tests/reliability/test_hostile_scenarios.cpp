// Scenario texts the runner did not expect, as found by fuzzing the parser: each is answered with
// one error on its line or with commands, never with undefined behaviour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/scenario_parser.h"

namespace mp {
namespace {

TEST(HostileScenarios, CountsPastTheRangeOfAnIntegerAreRefused) {
  struct Case {
    std::string text;
    bool parses;
  };
  const std::vector<Case> cases = {
      {"expect log \"two\" count 2147483647", true},
      {"expect log \"two\" count 2147483648", false},
      {"expect log \"two\" count +2222222222222222222222222222222222222222", false},
      {"expect opened \"x\" count 22222222222222222222222222222222222222222222222222222222222", false},
      {"expect event \"x\" count " + std::string(400, '9'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    auto r = scenario::parseScenario(c.text + "\n");
    EXPECT_EQ(r.error.empty(), c.parses) << r.error;
    if (!c.parses) {
      EXPECT_EQ(r.errorLine, 1);
    } else {
      ASSERT_EQ(r.commands.size(), 1u);
      EXPECT_EQ(r.commands[0].cond.count, 2147483647);
    }
  }
}

TEST(HostileScenarios, FrameCountsAndSeedsPastWhatADoubleHoldsExactlyAreRefused) {
  struct Case {
    std::string text;
    bool parses;
  };
  const std::vector<Case> cases = {
      {"frames 9007199254740992", true},
      {"seed 9007199254740992", true},
      {"frames 99999999999999999999999", false},
      {"seed 99999999999999999999999", false},
      {"seed 18446744073709551616", false},
      {"frames " + std::string(400, '9'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    auto r = scenario::parseScenario(c.text + "\n");
    EXPECT_EQ(r.error.empty(), c.parses) << r.error;
  }
}

}  // namespace
}  // namespace mp
