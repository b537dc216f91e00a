// What the menu and the settings panel store survives the run: read back by the next run from the
// same data dir, also when the process is killed right after the write.
#include "common/scratch_test.h"
#include "shell/main_menu_handler.h"
#include "shell/wallet.h"
#include "shell_fixture.h"

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace mp::test {
namespace {

std::string freshDir(const char* name) {
  std::string dir = ::testing::TempDir() + "/shell_" + name + "_" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  return dir;
}

/// One run of the game on the store in `dir`: the menu loads and `act` plays on it.
template <class F>
void runOn(const std::string& dir, F&& act) {
  registerGameTypes();
  Log::setStderr(false);
  auto store = ProgressStore::open(dir);
  Engine engine(EngineSettings{}, store.get());
  ASSERT_TRUE(engine.loadNow("Main").empty());
  engine.frame();
  act(engine);
}

TEST(ShellPersistence, WhatOneRunStoresTheNextRunReads) {
  std::string dir = freshDir("next_run");
  runOn(dir, [](Engine&) {
    auto* menu = Objects::findObjectOfType<MainMenuHandler>();
    menu->SelectMode(1);
    menu->SelectLevel(6);
    Wallet::SetCash(75);
    // As the player does it: a manual change also leaves the recommended state, which would
    // otherwise put the volume back to full on the next wake.
    Transform* music = Objects::find("Menu")->transform().find("SettingsHolder/SettingsPanel/MusicSlider");
    UI::slide(*music->gameObject().getComponent<Slider>(), 0.4f);
  });
  runOn(dir, [](Engine&) {
    EXPECT_EQ(Prefs::getInt("SelecedModeIndex"), 1);
    EXPECT_EQ(Prefs::getInt("SelectedLevelIndex"), 6);
    EXPECT_EQ(Wallet::Cash, 75) << "restored by the menu's wake";
    EXPECT_FLOAT_EQ(Prefs::getFloat("MusicVolume"), 0.4f);
  });
  std::filesystem::remove_all(dir);
}

TEST(ShellPersistence, AWriteSurvivesTheProcessBeingKilledRightAfterIt) {
  std::string dir = freshDir("killed");
  pid_t pid = fork();
  ASSERT_NE(pid, -1);
  if (pid == 0) {
    runOn(dir, [](Engine&) {
      Objects::findObjectOfType<MainMenuHandler>()->SelectLevel(3);
      Wallet::SetGold(11);
      std::raise(SIGKILL);  // no destructor, no close: only what each write committed
    });
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was not killed";
  runOn(dir, [](Engine&) {
    EXPECT_EQ(Prefs::getInt("SelectedLevelIndex"), 3);
    EXPECT_EQ(Wallet::Gold, 11);
  });
  std::filesystem::remove_all(dir);
}

// --- the real program, through the scenario runner ----------------------------------------------

std::string writeFile(const std::string& dir, const std::string& name, const std::string& text) {
  std::filesystem::create_directories(dir);
  std::string path = dir + "/" + name;
  std::ofstream(path) << text;
  return path;
}

/// Runs `motorpool run` with the arguments; returns its exit status and output.
int runProgram(const std::string& args, std::string& output) {
  mp::test::ProcessResult p = mp::test::runMotorpool(mp::test::splitArgs("run " + args));
  output += p.output;
  return p.status;
}

TEST(ShellPersistence, TheProgramKilledRightAfterTheMenuStoresAChoiceKeepsIt) {
  std::string dir = freshDir("program_killed");
  std::string scripts = dir + "-scripts";
  // The run keeps going after the choice until it is killed.
  std::string chooser = writeFile(scripts, "choose.scn",
                                  "load Main\ncall MainMenuHandler.SelectMode 1\ncall MainMenuHandler.SelectLevel 5\n"
                                  "wait 10000000\n");
  std::string reader = writeFile(scripts, "read.scn",
                                 "expect store SelecedModeIndex == 1\nexpect store SelectedLevelIndex == 5\n");

  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  ASSERT_NE(pid, -1);
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    // Line-buffered, so each log line reaches the pipe as it is written. stdbuf preloads its library
    // ahead of a sanitizer's runtime, which the sanitizer refuses unless told the order is fine.
    const char* asan = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":verify_asan_link_order=0").c_str(), 1);
    execlp("stdbuf", "stdbuf", "-oL", MP_MOTORPOOL_EXE, "run", "--verbose", "--data-dir", dir.c_str(),
           chooser.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  // SelectLevel writes the level and then logs it: once that line is out, the write has returned.
  FILE* lines = fdopen(out[0], "r");
  char buf[512];
  bool written = false;
  while (!written && fgets(buf, sizeof buf, lines)) written = std::string(buf).ends_with("info: 5\n");
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  fclose(lines);
  ASSERT_TRUE(written) << "the chosen level was never logged";
  ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";

  std::string output;
  EXPECT_EQ(runProgram("--data-dir " + dir + " " + reader, output), 0) << output;
  EXPECT_NE(output.find("2 passed, 0 failed"), std::string::npos) << output;
  std::filesystem::remove_all(dir);
  std::filesystem::remove_all(scripts);
}

}  // namespace
}  // namespace mp::test
