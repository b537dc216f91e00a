// The main menu: leads the player from the first panel to the mode and level panels, stores the
// chosen mode and level, and loads the chosen mode's scene after the loading panel. Also the quit
// question, the three web pages, the wallet labels and the menu's ad and analytics calls.
#pragma once

#include "platform/component.h"
#include "platform/ui.h"
#include "shell/menu_links.h"

#include <vector>

namespace mp {

class MainMenuHandler : public Component {
 public:
  static constexpr double kPanelDelay = 3;    ///< real seconds behind the overlay
  static constexpr double kLoadDelay = 10;    ///< scaled seconds of the loading panel

  /// Every menu panel; EnableMenu hides them all before it shows one.
  std::vector<Ref<GameObject>> Menus;
  Ref<GameObject> mod;
  Ref<GameObject> level_sel;
  Ref<GameObject> exit;
  Ref<GameObject> Loading;
  Ref<GameObject> Quality_loading;
  Ref<Label> Gold;
  Ref<Label> Cash;

  void awake() override;
  void start() override;
  void update() override;

  void Play_Btn();
  void Mod_Btn();
  void Exit_Btn();
  void No_btn();
  void ExitGame();
  void SelectMode(int32_t index);
  void SelectLevel(int32_t index);
  void EnableMenu(Ref<GameObject> ActivateManu);
  void SelectPlayerAndGo();
  void LoadGamePlayScene();
  void Rate();
  void More();
  void privacy();
  void ad_load();

  Routine Quality_delay();
  Routine Quality_delay_mod();
  Routine Quality_delay_exit();

  static void registerType();

 private:
  void behindOverlay(const char* routine);
  MenuLinks links_;
};

}  // namespace mp
