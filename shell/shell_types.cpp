/*
 * Calls the registerType() of eight shell classes in turn, so that one call to
 * registerShellTypes() enters the whole set; a new shell class needs its include and its call
 * here.
 */
#include "shell/shell_types.h"

#include "shell/level_lock_unlock.h"
#include "shell/main_menu_handler.h"
#include "shell/player_cars_spec_ui.h"
#include "shell/settings.h"
#include "shell/slider_menu.h"
#include "shell/sounds_manager.h"
#include "shell/splash_loading.h"
#include "shell/wallet.h"

namespace mp {

void registerShellTypes() {
  Wallet::registerType();
  LevelLockUnlock::registerType();
  SliderMenu::registerType();
  SplashLoading::registerType();
  MainMenuHandler::registerType();
  PlayerCarsSpecUI::registerType();
  SoundsManager::registerType();
  Settings::registerType();
}

}  // namespace mp
