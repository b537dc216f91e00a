// The scenario runner end to end: each fault of a file gives its exact line and stops that file;
// the command line runs the other files, prints the summary last and exits 0, 1 or 2.
#include "app/game_types.h"
#include "app/refused_lines.h"
#include "common/fixture_io.h"
#include "common/scratch_test.h"
#include "app/scenario_fixture_types.h"
#include "app/scenario_runner.h"
#include "platform/log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace mp::scenario {
namespace {

namespace fs = std::filesystem;

// Runs scenario files on the fixture's content in two ways: in this process through runFile, and
// through the motorpool executable for exit statuses, folders and the summary. runBody writes a
// body to a temporary file, runs it and collects the reported lines with the file's path replaced
// by FILE, so that whole messages can be compared. ScenarioDir puts a content line in front of the
// body, which makes the body's first line number 2 in the file; the expected line numbers count
// that way. The command-line tests compare real paths instead.
const std::string kFixture = std::string(MP_TEST_DIR) + "/fixtures/scenario";

/// A folder under /tmp for scenario files and data, removed afterwards.
struct ScenarioDir : test::TempDir {
  ScenarioDir() : TempDir("mp_scenario_test") {}
  /// Writes a scenario file under the folder, on the fixture's content unless told otherwise.
  std::string write(const std::string& name, const std::string& body, bool withContent = true) const {
    // The name may hold subfolders, but they must exist already: an output stream creates the
    // file, not the folders above it.
    std::string p = path() + "/" + name;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a run opens it. The parentheses are needed because << binds tighter than the
    // conditional operator.
    std::ofstream(p) << (withContent ? "content " + kFixture + "\n" : "") << body;
    return p;
  }
};

// Holds what runFile returned next to the lines it reported on the way, so a test can check the
// counts and the exact wording together after the temporary folder is gone.
struct Outcome {
  FileResult result;
  std::vector<std::string> lines;
};

// Runs one body from registration to result. The folder is local, so the scenario file is removed
// on return and only the copied lines and counts remain.
Outcome runBody(const std::string& body, const RunOptions& options = {}) {
  // Both registrations run again on each call, and the fault test calls this once per case in a
  // single process, so they have to bear being repeated.
  registerGameTypes();
  registerScenarioFixtureTypes();
  Log::setStderr(false);
  ScenarioDir dir;
  std::string file = dir.write("t.scn", body);
  Outcome r;
  RunOptions o = options;
  // Filled in only when the caller named no folder, so a test can still pass its own through the
  // options.
  if (o.contentDir.empty()) o.contentDir = kFixture;
  r.result = runFile(file, o, [&](const std::string& l) {
    std::string line = l;
    // rfind with position 0 can match only at the start, which makes this a prefix test. A line
    // such as <path>:3: error: ... becomes FILE:3: error: ..., while lines that do not begin with
    // the path, like the verbose ones, pass unchanged.
    if (line.rfind(file, 0) == 0) line = "FILE" + line.substr(file.size());
    r.lines.push_back(line);
  });
  Log::setStderr(true);
  return r;
}

TEST(ScenarioRunner, EachFaultGivesItsLineAndStopsTheFile) {
  struct Case {
    const char* body;  // the fault sits on line 3 (content, boot, then it)
    const char* error;
  };
  // The lines the parser refuses, then what is refused once the line is run.
  std::vector<Case> cases;
  // The parser test checks these same rows against parseCommand; here the same wording must come
  // out of a whole run with the file and line in front, so a changed message has to be changed in
  // one table only.
  for (const test::RefusedLine& r : test::kRefusedLines) cases.push_back({r.line, r.error});
  // These lines have a form the parser takes and fail on what they name or on the value they
  // carry. Add refuses 1.5 because it takes a whole number; counter refuses 1e30, which is whole
  // but past 32 bits; 1e39 fits a double but not a float, whose limit is about 3.4e38. All of them
  // must end as errors that stop the file, not as failed expectations, which let it go on.
  const Case resolved[] = {
      {"expect @NoSuch.x == 1", "unknown type 'NoSuch'"},
      {"expect count NoSuch == 1", "unknown type 'NoSuch'"},
      {"expect @ScenarioProbe.nope == 1", "ScenarioProbe has no field 'nope'"},
      {"expect @ScenarioProbe.offset.w == 1", "'@ScenarioProbe.offset' is a vector: its parts are .x, .y, .z"},
      {"expect @ScenarioProbe.numbers.x == 1", "'@ScenarioProbe.numbers' is a list and has no field 'x'"},
      {"expect @ScenarioProbe.note[0] == 1", "'@ScenarioProbe.note' is a text, not an array"},
      {"expect @ScenarioProbe.numbers[7] == 1", "index 7 of '@ScenarioProbe.numbers' is out of range (it has 3)"},
      // A quoted part joined to a plain one is one path: here the name "Probe.note".
      {"expect \"Probe\".note == 1", "no object at 'Probe.note'"},
      {"expect Probe.note == 1", "no object at 'Probe.note'"},
      {"expect ScenarioProbe::nope == 1", "ScenarioProbe has no static field 'nope'"},
      {"expect $Nobody == 1", "nothing is kept as $Nobody (no 'let Nobody' ran before)"},
      {"call ScenarioProbe.Nope", "ScenarioProbe has no operation 'Nope'"},
      {"call ScenarioProbe.Count 1", "ScenarioProbe.Count does not take 1 argument(s)"},
      {"call ScenarioProbe.Add \"x\"", "argument 1 of ScenarioProbe.Add takes a whole number, not 'x'"},
      {"call ScenarioProbe.Add 1.5", "argument 1 of ScenarioProbe.Add takes a whole number, not '1.5'"},
      {"call ScenarioProbe.SetMode Sleeping", "argument 1 of ScenarioProbe.SetMode takes a value of ProbeMode, not 'Sleeping'"},
      {"call ScenarioProbe::Nope", "ScenarioProbe has no static operation 'Nope'"},
      {"call \"Canvas\".Count", "Canvas has no operation 'Count'"},
      {"call \"Canvas.Count\"", "'call' takes Type.Operation, REF@Type.Operation or Type::Operation, not 'Canvas.Count'"},
      {"call Probe/Arm.Count", "'Probe/Arm' is an object: name the component (Probe/Arm@Type.Count)"},
      {"press ScenarioProbe.Nope", "ScenarioProbe has no operation 'Nope'"},
      {"press Nobody.Count", "unknown type 'Nobody'"},
      {"click \"Canvas/Nobody\"", "no object at 'Canvas/Nobody'"},
      {"click \"Canvas/Title\"", "'Canvas/Title' has no Button"},
      {"expect text \"Canvas/Count\" == 1", "'Canvas/Count' has no Label"},
      {"expect @ScenarioProbe.items[1].thing@Renderer.shape == Box", "'@ScenarioProbe.items[1].thing' holds no reference"},
      {"expect @Camera@ScenarioProbe.note == 1", "no ScenarioProbe on or below '@Camera'"},
      {"expect @ScenarioProbe.counter", "'@ScenarioProbe.counter' is a number (1), not true or false: compare it with an operator"},
      {"expect enabled \"Canvas\"", "'Canvas' is an object: write 'enabled REF Type' or a component reference"},
      {"expect @ScenarioProbe.target < 3", "'<' does not compare references"},
      {"expect @ScenarioProbe.counter == 1 0.1", "a tolerance goes only with '~='"},
      {"expect position \"Probe\" == 1 2", "a vector compares with 3 numbers"},
      {"set @ScenarioProbe.counter \"many\"", "cannot set @ScenarioProbe.counter: expected a number, got a text"},
      {"set @SoundSource.playing true", "'@SoundSource.playing' cannot be set (it is read-only or a kept value)"},
      {"set @ScenarioProbe.mode Sleeping", "'Sleeping' is no value of ProbeMode"},
      {"set \"Canvas\" 1", "'Canvas' is no field: write @Type.field or Type::field"},
      {"set @SoundSource.clip \"nowhere\"", "unknown clip 'nowhere' (no clips/nowhere.wav)"},
      {"load \"Nowhere\"", "unknown scene \"Nowhere\" (the build has \"Menu\", \"Level\", \"Empty\", \"Broken\")"},
      {"load 9", "no scene at build index 9 (the build has 4)"},
      {"load \"Broken\"", "content error loading \"Broken\": scenes/broken.json: object 'Bad': unknown component type 'NoSuchComponent'"},
      {"expect param \"Probe\" Speed == 1", "'Probe' has no Animator"},
      {"expect param \"Crate\" Height == 1", "the Animator on 'Crate' has no parameter 'Height'"},
      {"ads admob colour red", "unknown ad option 'colour' (init, init-delay, K-load, K-delay, K-id, K-ready, K-show, K-watch, viewer, skip-after, reward-order, result, duplicate, hold, thread, message; K is a kind) (see motorpool run --help-ads)"},
      {"ads facebook fill 1", "unknown ad network 'facebook' (admob or orvel) (see motorpool run --help-ads)"},
      {"ads orvel rewarded-watch -2", "rewarded-watch takes a number of seconds, 0 or more (see motorpool run --help-ads)"},
      {"key down Hyper", "unknown key 'Hyper' (A..Z, 0..9, F1..F12, Space, Escape, LeftShift, UpArrow, ...)"},
      {"drive 2 0 0", "'drive' takes throttle and steer in -1..1 and brake in 0..1"},
      {"axis Horizontal 3", "an axis is held between -1 and 1"},
      {"frame-time 0", "the frame time must be from 0.0001 to 60 seconds"},
      // Numbers that would stall the run or overflow the game's floats.
      {"frame-time 1e308", "the frame time must be from 0.0001 to 60 seconds"},
      {"set timescale 1e308", "the time scale must be from 0 to 100"},
      {"wait -1", "'wait' takes a number of seconds, 0 or more"},
      {"set position \"Probe\" 1e39 0 0", "'1e39' is not finite as a float (the game's numbers are floats, up to about 3.4e38)"},
      {"store set Volume float -1e39", "'-1e39' is not finite as a float (the game's numbers are floats, up to about 3.4e38)"},
      {"set @ScenarioProbe.speed 1e39", "cannot set @ScenarioProbe.speed: expected a number that is finite as a float, got 1e+39"},
      {"set @ScenarioProbe.counter 1e30", "cannot set @ScenarioProbe.counter: expected a whole number from -2147483648 to 2147483647, got 1e+30"},
      {"set @ScenarioProbe.offset.y 1e39", "cannot set @ScenarioProbe.offset.y: expected a number that is finite as a float, got 1e+39"},
      {"set scale \"Probe\" -1 1 1", "a scale must not be negative"},
      {"store set Coins int 1.5", "an int entry takes a whole 32-bit number"},
      {"let X scene / 0", "'/' works on numbers and vectors, not on Menu"},
      {"let X @ScenarioProbe.counter / 0", "division by zero in 'let X'"},
      {"place \"Nobody\" at 1 2 3", "no object at 'Nobody'"},
      {"until exists @NoSuch within 1", "unknown type 'NoSuch'"},
      {"until visible \"Nobody\" within 0.1", "no object at 'Nobody'"},
      {"content /elsewhere", "'content' goes on the first command line of a file"},
      {"expect clickable Nobody.Count", "unknown type 'Nobody'"},
      {"expect clickable ScenarioProbe.Nope == false", "ScenarioProbe has no operation 'Nope'"},
      {"expect clickable \"Canvas/Count\"", "'clickable' takes Type.Operation, not 'Canvas/Count'"},
      {"expect @ScenarioProbe.counter == @ScenarioProbe.counter 1", "a tolerance goes only with '~='"},
      {"expect position \"Probe\" == @ScenarioProbe.items[0].where 1", "a tolerance goes only with '~='"},
      {"expect position \"Probe\" ~= @ScenarioProbe.note 1", "a vector compares with 3 numbers or a kept vector"},
      {"expect @ScenarioProbe.counter ~= @ScenarioProbe.counter $Nobody",
       "nothing is kept as $Nobody (no 'let Nobody' ran before)"},
  };
  cases.insert(cases.end(), std::begin(resolved), std::end(resolved));
  for (const Case& c : cases) {
    // The last line would pass if it were reached, since boot leaves the game in Menu. A passed
    // count of 0 therefore shows that nothing ran after the fault.
    Outcome r = runBody("boot\n" + std::string(c.body) + "\nexpect scene == \"Menu\"\n");
    EXPECT_TRUE(r.result.error) << c.body;
    EXPECT_EQ(r.result.passed, 0) << c.body;
    // One line means the fault is reported once and nothing else is. The check is fatal because
    // the next one reads the first element.
    ASSERT_EQ(r.lines.size(), 1u) << c.body;
    EXPECT_EQ(r.lines[0], "FILE:3: error: " + std::string(c.error)) << c.body;
  }
}

TEST(ScenarioRunner, ClickableAndValuesGivenAsReferencesFailWithWhatTheyGot) {
  Outcome r = runBody("boot\nactivate \"Canvas/Overlay\"\nexpect clickable ScenarioProbe.Count\n"
                      "expect @ScenarioProbe.numbers[0] ~= @ScenarioProbe.items[0].amount 0.5\n"
                      "expect position \"Probe/Arm\" ~= @ScenarioProbe.items[0].where 0.5\n"
                      "expect @ScenarioProbe.numbers[0] < @ScenarioProbe.items[0].amount\n"
                      "press ScenarioProbe.Count\nexpect ScenarioProbe::calls == 0\n");
  EXPECT_FALSE(r.result.error);
  EXPECT_EQ(r.result.passed, 1);
  // A failure shows the value on the left, not the one it was compared with. The two rows that got
  // 4 agree: 4 is not below amount and not within 0.5 of it, so amount is at most 3.5.
  EXPECT_EQ(r.lines, (std::vector<std::string>{
                         "FILE:4: FAIL expect clickable ScenarioProbe.Count (got False)",
                         "FILE:5: FAIL expect @ScenarioProbe.numbers[0] ~= @ScenarioProbe.items[0].amount 0.5 (got 4)",
                         "FILE:6: FAIL expect position \"Probe/Arm\" ~= @ScenarioProbe.items[0].where 0.5 (got 1 3 3)",
                         "FILE:7: FAIL expect @ScenarioProbe.numbers[0] < @ScenarioProbe.items[0].amount (got 4)",
                         "FILE:8: FAIL press ScenarioProbe.Count (got no button to press: \"Canvas/Count\" it is covered "
                         "at its centre by 'Canvas/Overlay'; \"Canvas/Locked\" it is not interactable; \"Popup/Close\" it "
                         "is hidden (not active in the hierarchy))",
                     }));
}

TEST(ScenarioRunner, AFaultySceneThatTheGameLoadsStopsTheFileAtTheFrameThatLoadedIt) {
  Outcome r = runBody("boot\ncall ScenarioProbe.LoadScene \"Broken\"\nframes 5\nexpect scene == \"Menu\"\n");
  EXPECT_TRUE(r.result.error);
  EXPECT_EQ(r.lines, std::vector<std::string>{"FILE:4: error: content error loading a scene the game asked for: "
                                              "scenes/broken.json: object 'Bad': unknown component type 'NoSuchComponent'"});
}

TEST(ScenarioRunner, UntilWaitsForWhatALoadBringsAndFailsWithItsLastValue) {
  // The press asks for a scene that is not there yet. With 0 seconds to wait the first 'until'
  // reports False and fails without stopping the file, and the second has the time to see the load
  // happen. For a missing object 'exists' answers False, where the fault table has 'visible' end
  // in an error.
  Outcome r = runBody("boot\npress ScenarioProbe.LoadScene \"Level\"\nuntil exists \"Spot\" within 0\n"
                  "until visible \"Spot\" within 1\nexpect @ScenarioProbe.counter == 0\n"
                  "until @ScenarioProbe.counter >= 100 within 0.25\n");
  EXPECT_FALSE(r.result.error);
  // The two passes are the second 'until' and the counter check; a press that works adds nothing
  // to the count.
  EXPECT_EQ(r.result.passed, 2);
  EXPECT_EQ(r.result.failed, 2);
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[0], "FILE:4: FAIL until exists \"Spot\" within 0 (got False)");
  // The load came at the end of a frame, so the truck has had no frame step yet; 0.25 s at 1/60 s
  // a frame is 15 frames.
  EXPECT_EQ(r.lines[1], "FILE:7: FAIL until @ScenarioProbe.counter >= 100 within 0.25 (got 15)");
}

TEST(ScenarioRunner, ARestartKeepsTheStoreAndDropsSurvivorsStaticsAndSettingsOfTheGame) {
  // Each thing the restart must keep or drop is set before it and looked at after it. Probe
  // outlives the change to Level through Keep and must then be gone; Count has run, yet calls
  // reads 0; the store entry stays. These are read before the second boot. The event needs that
  // boot, and its arrival shows that 'analytics fail true' did not carry over.
  Outcome r = runBody(
      "boot\ncall ScenarioProbe.Keep\ncall ScenarioProbe.Count\nstore set Best float 1.5\nanalytics fail true\n"
      "load \"Level\"\nexpect exists \"Probe\"\nrestart\nexpect exists \"Probe\" == false\nexpect ScenarioProbe::calls == 0\n"
      "expect store Best == 1.5\nboot\ncall CustomAnalytics::logDesignEvent \"after\"\nexpect event \"after\"\n");
  // Comparing the lines first makes a failing run print which expectation broke. The five passes
  // are the five 'expect' lines, so none was left out.
  EXPECT_EQ(r.lines, std::vector<std::string>{});
  EXPECT_EQ(r.result.passed, 5);
}

TEST(ScenarioRunner, VerboseShowsLogLinesEventsAndAdCallsAsTheyHappen) {
  RunOptions o;
  o.verbose = true;
  Outcome r = runBody("boot\nframes 2\ncall ScenarioProbe.Count\ncall CustomAnalytics::logDesignEvent \"tap\"\n"
                  "call ScenarioProbe.Banner\n",
                  o);
  ASSERT_FALSE(r.result.error);
  auto has = [&](const std::string& l) { return std::find(r.lines.begin(), r.lines.end(), l) != r.lines.end(); };
  // The stamp is the frame count times the default frame time: 3 frames of 1/60 s are 0.050 s. The
  // match is on the whole line, so a change to the boot or call commands that runs one frame more
  // or fewer shows up here.
  EXPECT_TRUE(has("[frame 3 t=0.050 real=0.050] info: Count 1")) << ::testing::PrintToString(r.lines);
  EXPECT_TRUE(has("event: tap"));
  EXPECT_TRUE(has("ad: ShowSmallBanner"));
}

/// Runs the motorpool executable; returns its exit status and fills `out` with its stdout lines.
int motorpool(const std::string& args, std::vector<std::string>& out) {
  // The arguments travel as one text that is split into a list, so a path with a blank in it would
  // not arrive as one argument.
  mp::test::ProcessResult p = mp::test::runMotorpool(mp::test::splitArgs(args), false);
  std::istringstream lines(p.output);
  // Lines are added to what the caller's list already holds, so a test that runs the executable
  // again clears the list first. The newline that ends the output gives no empty last element.
  for (std::string line; std::getline(lines, line);) out.push_back(line);
  return p.status;
}

TEST(ScenarioCommandLine, AFaultyFileStopsWhileTheOthersRunAndTheSummaryComesLast) {
  ScenarioDir dir;
  std::string bad = dir.write("bad.scn", "boot\nexpect scene == \"Menu\"\nclick \"Nobody\"\nexpect scene == \"Menu\"\n");
  std::string failing = dir.write("failing.scn", "boot\nexpect scene == \"Level\"\nexpect scene == \"Menu\"\n");
  std::string skipped = dir.write("skipped.scn", "boot\nassume count Button > 100\nexpect scene == \"Level\"\n");
  std::string missing = dir.path() + "/missing.scn";
  std::vector<std::string> out;
  int status = motorpool("run " + bad + " " + failing + " " + skipped + " " + missing, out);
  EXPECT_EQ(status, 2);
  std::vector<std::string> want = {
      bad + ":4: error: no object at 'Nobody'",
      failing + ":3: FAIL expect scene == \"Level\" (got Menu)",
      skipped + ":3: SKIP assume count Button > 100 (got 6)",
      missing + ":0: error: cannot read the file",
      "2 passed, 1 failed, 1 skipped",
  };
  EXPECT_EQ(out, want);

  out.clear();
  // The status is that of the worst outcome: an error gives 2, else a failure gives 1, and a
  // skipped file alone still gives 0.
  EXPECT_EQ(motorpool("run " + failing + " " + skipped, out), 1);
  out.clear();
  EXPECT_EQ(motorpool("run " + skipped, out), 0);
  EXPECT_EQ(out.back(), "0 passed, 0 failed, 1 skipped");
}

TEST(ScenarioCommandLine, ADataDirKeepsProgressFromFileToFileAndRunToRun) {
  ScenarioDir dir;
  std::string data = dir.path() + "/data";
  // Neither file boots the game: the store can be written and read without it. Setting an entry is
  // no check, so the pair of files counts as 1 passed.
  std::string write = dir.write("write.scn", "store set Coins int 40\n");
  std::string read = dir.write("read.scn", "expect store Coins == 40\n");
  std::vector<std::string> out;
  EXPECT_EQ(motorpool("run --data-dir " + data + " " + write + " " + read, out), 0);
  EXPECT_EQ(out, std::vector<std::string>{"1 passed, 0 failed"});
  out.clear();
  // A new process reads what the earlier one wrote, so the value must have reached the folder and
  // not just memory.
  EXPECT_EQ(motorpool("run --data-dir " + data + " " + read, out), 0);
  out.clear();
  // Without it every file starts from an empty store.
  EXPECT_EQ(motorpool("run " + write + " " + read, out), 1);
}

TEST(ScenarioCommandLine, AFolderRunsEveryScenarioBelowItInPathOrderAndOneWithNoneIsAnError) {
  ScenarioDir dir;
  fs::create_directories(dir.path() + "/suite/b/a");
  fs::create_directories(dir.path() + "/suite/empty");
  fs::create_directories(dir.path() + "/bare/sub");
  std::string fails = "boot\nexpect scene == \"Level\"\n";
  // Every scenario fails on purpose, since a failure prints a line with its path and so reveals
  // the order, while a pass prints nothing.
  std::vector<std::string> files = {dir.write("suite/b/a/one.scn", fails), dir.write("suite/a.scn", fails),
                                    dir.write("suite/b/two.scn", fails), dir.write("suite/c.scn", fails)};
  // Neither name ends in .scn, though the second contains it. Were either taken for a scenario,
  // the output would hold a line beyond the four wanted.
  dir.write("suite/notes.txt", "jump 3\n");
  dir.write("suite/b/a/old.scn.bak", "jump 3\n");
  dir.write("bare/sub/readme.md", "# nothing to run\n");
  std::vector<std::string> out;
  EXPECT_EQ(motorpool("run " + dir.path() + "/suite", out), 1);
  // Path order compares the whole path, so folders and files mix: a.scn, b/a/one.scn, b/two.scn,
  // c.scn. The sort also puts a.scn at files[0], which the second run below relies on.
  std::sort(files.begin(), files.end());
  std::vector<std::string> want;
  for (const std::string& f : files) want.push_back(f + ":3: FAIL expect scene == \"Level\" (got Menu)");
  want.push_back("0 passed, 4 failed");
  EXPECT_EQ(out, want);

  // A folder with no scenario, like a missing file, is an error; the other paths still run.
  out.clear();
  EXPECT_EQ(motorpool("run " + dir.path() + "/bare " + files[0] + " " + dir.path() + "/suite/empty", out), 2);
  EXPECT_EQ(out, (std::vector<std::string>{
                     dir.path() + "/bare:0: error: no scenario files (*.scn) in this folder or below it",
                     files[0] + ":3: FAIL expect scene == \"Level\" (got Menu)",
                     dir.path() + "/suite/empty:0: error: no scenario files (*.scn) in this folder or below it",
                     "0 passed, 1 failed",
                 }));
}

TEST(ScenarioCommandLine, HelpAdsListsEveryOptionOnItsOwnLine) {
  std::vector<std::string> out;
  EXPECT_EQ(motorpool("run --help-ads", out), 0);
  // The count is fatal on mismatch because fixed positions are read next. Adding or moving an
  // option changes the count or those positions, so this test has to follow the help text.
  ASSERT_EQ(out.size(), 18u);
  EXPECT_EQ(out[2], "  init ok|fail|never (both; default ok): how the network's initialisation ends");
  EXPECT_EQ(out[12], "  reward-order before|after (admob; default before): user-earned-reward before or after a rewarded close");
}

}  // namespace
}  // namespace mp::scenario
