// What the menu and the settings panel store survives the run: read back by the next run from the
// same data dir, also when the process is killed right after the write.
#include "shell/main_menu_handler.h"
#include "shell/wallet.h"
#include "shell_fixture.h"

#include <csignal>
#include <filesystem>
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

}  // namespace
}  // namespace mp::test
