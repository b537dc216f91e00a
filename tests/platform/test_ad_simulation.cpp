// The ad network simulation's settings: checked option by option, and back at their defaults for
// every new run.
#include "platform/ad_simulation.h"
#include "platform/engine.h"
#include "platform/log.h"

#include <gtest/gtest.h>

namespace mp {
namespace {

TEST(AdSimulation, SetsEachOptionFromItsTextAndRefusesBadOnes) {
  AdSimulation::reset();
  struct Case {
    const char* network;
    const char* option;
    const char* value;
    const char* error;
  };
  const Case cases[] = {
      {"admob", "initDelay", "2.5", ""},
      {"orvel", "fill", "0", ""},
      {"orvel", "fill", "1.01", "fill takes a number from 0 to 1"},
      {"admob", "loadDelay", "-1", "loadDelay takes a number of seconds, 0 or more"},
      {"admob", "failLoads", "3", ""},
      {"admob", "failShows", "1.5", "failShows takes a whole number, 0 or more"},
      {"orvel", "playerAction", "skip", ""},
      {"orvel", "playerAction", "ignore", "playerAction takes watch, skip or close"},
      {"admob", "fill", "lots", "fill takes a number from 0 to 1"},
      {"unity", "fill", "1", "unknown ad network 'unity' (admob or orvel)"},
      {"admob", "Fill", "1",
       "unknown ad option 'Fill' (initDelay, fill, loadDelay, failLoads, failShows, playerAction)"},
  };
  for (const Case& c : cases) EXPECT_EQ(AdSimulation::set(c.network, c.option, c.value), c.error) << c.option;
  const AdNetworkSimulation& admob = *AdSimulation::network("admob");
  const AdNetworkSimulation& orvel = *AdSimulation::network("orvel");
  EXPECT_DOUBLE_EQ(admob.initDelay, 2.5);
  EXPECT_EQ(admob.failLoads, 3);
  EXPECT_EQ(admob.failShows, 0);
  EXPECT_DOUBLE_EQ(admob.fill, 1);  // a refused value leaves the setting as it was
  EXPECT_DOUBLE_EQ(orvel.fill, 0);
  EXPECT_EQ(orvel.playerAction, "skip");
  EXPECT_EQ(AdSimulation::network("unity"), nullptr);
  EXPECT_EQ(AdSimulation::optionHelp().size(), 6u);
}

TEST(AdSimulation, ANewRunStartsFromTheDefaults) {
  AdSimulation::set("admob", "fill", "0.25");
  AdSimulation::set("orvel", "playerAction", "close");
  Log::setStderr(false);
  {
    EngineSettings settings;
    Engine engine(settings, nullptr);
    EXPECT_DOUBLE_EQ(AdSimulation::network("admob")->fill, 1);
    EXPECT_EQ(AdSimulation::network("orvel")->playerAction, "watch");
  }
  Log::setStderr(true);
}

}  // namespace
}  // namespace mp
