// Whole runs of the game with the ad networks in different states, compared line by line:
// networks that fail, stay silent or never initialise leave the game playing exactly as a build
// without an ad manager does (only the manager's own lines differ), and notifications raised on a
// second thread give the same run as on the main one.
#include "common/fixture_io.h"
#include "common/run_process.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace mp {
namespace {

namespace fs = std::filesystem;

/// A scenario's --verbose output, with `ads` lines put in after its `content` line (or at its top).
std::string runVerbose(const std::string& scenario, const std::vector<std::string>& ads, const std::string& contentDir = "") {
  static int serial = 0;
  fs::path dir = fs::temp_directory_path() / ("mp_ads_runs_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::istringstream in(test::readBytes(scenario));
  std::string text, line;
  bool placed = false;
  while (std::getline(in, line)) {
    bool content = line.rfind("content ", 0) == 0;
    if (content) line = "content " + (fs::path(scenario).parent_path() / line.substr(8)).lexically_normal().string();
    if (!placed && !content && line.rfind("#", 0) != 0) {
      for (const std::string& a : ads) text += a + "\n";
      placed = true;
    }
    text += line + "\n";
  }
  text += "expect no thread-fault\n";
  fs::path file = dir / ("run" + std::to_string(serial++) + ".scn");
  test::writeBytes(file.string(), text);
  std::vector<std::string> argv{MP_MOTORPOOL_EXE, "run", "--verbose", file.string()};
  if (!contentDir.empty()) argv.insert(argv.begin() + 2, {"--content", contentDir});
  test::ProcessResult r = test::runProcess(argv, false);
  std::string out = r.output;
  // The file's name differs from run to run.
  for (size_t at; (at = out.find(file.string())) != std::string::npos;) out.replace(at, file.string().size(), "FILE");
  return out;
}

/// The lines that are not the ad manager's own or the networks' notifications.
std::string withoutAdLines(const std::string& out) {
  std::istringstream in(out);
  std::string line, kept;
  while (std::getline(in, line))
    if (line.find("GG >> ") == std::string::npos && line.rfind("sdk: ", 0) != 0) kept += line + "\n";
  return kept;
}

/// The shipped content with the splash's ad manager taken out: the game as it would be without one.
std::string contentWithoutManager() {
  fs::path dir = fs::temp_directory_path() / ("mp_ads_nomanager_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::copy(MP_CONTENT_DIR, dir, fs::copy_options::recursive);
  fs::path splash = dir / "scenes" / "splash.json";
  nlohmann::json scene = nlohmann::json::parse(test::readBytes(splash.string()), nullptr, true, true);
  auto& objects = scene["objects"];
  for (auto it = objects.begin(); it != objects.end();)
    it = (*it)["name"] == "AdsManager" ? objects.erase(it) : it + 1;
  test::writeBytes(splash.string(), scene.dump(1));
  return dir.string();
}

const char* const kPlay = MP_TEST_DIR "/monetisation/play_mission.scn.in";

TEST(AdRuns, NetworksThatGiveNothingLeaveTheGameAsWithoutAManager) {
  std::string baseline = runVerbose(kPlay, {}, contentWithoutManager());
  ASSERT_NE(baseline.find(" passed, 0 failed"), std::string::npos) << baseline;
  EXPECT_NE(baseline.find("event: level_started_Jeep_Mode_0"), std::string::npos);
  struct Case {
    const char* what;
    std::vector<std::string> ads;
  };
  const Case cases[] = {
      {"failing", {"ads admob init fail", "ads orvel init fail"}},
      {"never initialising", {"ads admob init never", "ads orvel init never"}},
      {"silent", {"ads admob interstitial-load never", "ads admob rewarded-load never", "ads admob small-load never",
                  "ads admob medium-load never", "ads orvel interstitial-load never", "ads orvel rewarded-load never",
                  "ads orvel small-load never"}},
      {"failing loads", {"ads admob interstitial-load error", "ads admob rewarded-load error", "ads orvel interstitial-load error",
                         "ads orvel rewarded-load error"}},
  };
  for (const Case& c : cases) {
    std::string out = runVerbose(kPlay, c.ads);
    EXPECT_NE(out.find("GG >> "), std::string::npos) << c.what << ": the manager wrote nothing";
    EXPECT_EQ(withoutAdLines(out), withoutAdLines(baseline)) << c.what;
  }
}

TEST(AdRuns, ASecondThreadGivesTheSameRunAsTheMainOne) {
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(MP_TEST_DIR "/scenarios/monetisation"))
    if (e.path().extension() == ".scn" && e.path().string().find(".fail.") == std::string::npos) files.push_back(e.path().string());
  files.push_back(kPlay);
  ASSERT_FALSE(files.empty());
  for (const std::string& f : files) {
    std::string main = runVerbose(f, {});
    std::string worker = runVerbose(f, {"ads admob thread worker", "ads orvel thread worker"});
    EXPECT_NE(main.find("sdk: "), std::string::npos) << f;
    EXPECT_NE(main.find(" 0 failed"), std::string::npos) << f << "\n" << main;
    EXPECT_EQ(worker, main) << f;
  }
}

}  // namespace
}  // namespace mp
