// Progress entries: the wallet, the unlock rule, the level panel's locks and the carousel's locks.
#include "shell/level_lock_unlock.h"
#include "shell/slider_menu.h"
#include "shell/unlock_rule.h"
#include "shell/wallet.h"
#include "shell_fixture.h"

#include <limits>

namespace mp::test {
namespace {

using Progress = ShellRun;

TEST_F(Progress, WalletStoresNegativeAmountsAsZeroAndAlwaysWritesBoth) {
  // Set on the static alone, without a store write, so the 9 found in the store below can only
  // have come from SetCash.
  Wallet::Gold = 9;
  Wallet::SetCash(-5);
  EXPECT_EQ(Wallet::GetCash(), 0);
  // The default of -1 tells a stored zero from an entry that was never written.
  EXPECT_EQ(store->getInt("Cash", -1), 0);
  EXPECT_EQ(store->getInt("Gold", -1), 9) << "the current gold is stored with the cash";
  Wallet::SetGold(-1);
  EXPECT_EQ(Wallet::GetGold(), 0);
  EXPECT_EQ(store->getInt("Gold", -1), 0);
  Wallet::SetCash(250);
  EXPECT_EQ(store->getInt("Cash"), 250);
}

TEST_F(Progress, WalletInitializeReadsBothAmountsBeforeWritingEither) {
  store->setInt("Cash", 3);
  store->setInt("Gold", 7);
  // If Initialize called SetCash(3) before reading the gold, the stored 7 would be overwritten by
  // the static 200 and then read back as 200.
  Wallet::Cash = 100, Wallet::Gold = 200;  // whatever this run held before
  Wallet::Initialize();
  EXPECT_EQ(Wallet::Cash, 3);
  EXPECT_EQ(Wallet::Gold, 7);
  EXPECT_EQ(store->getInt("Gold"), 7) << "SetCash must not store the old static gold over the stored one";

  // Negative stored amounts are corrected in both places: the statics become 0 and so do the
  // entries.
  store->setInt("Cash", -40);
  store->setInt("Gold", -2);
  Wallet::Initialize();
  EXPECT_EQ(Wallet::Cash, 0);
  EXPECT_EQ(Wallet::Gold, 0);
  EXPECT_EQ(store->getInt("Cash", -1), 0);
  EXPECT_EQ(store->getInt("Gold", -1), 0);
}

// Statics outlive an engine within one process, so the new run has to reset them itself. No menu
// is loaded after the restart, so nothing brings the stored 12 back into the wallet.
TEST_F(Progress, WalletAmountsStartAtZeroInEveryRun) {
  Wallet::SetCash(12);
  restart();
  EXPECT_EQ(Wallet::Cash, 0);
  EXPECT_EQ(store->getInt("Cash"), 12);
}

// The counter goes up by one when the selected level is at or above it, and otherwise stays. With
// counter 3, level 1 leaves 3, while levels 3 and 5 both give 4. An absent counter counts as 0,
// and one at the largest int stays there instead of overflowing.
TEST_F(Progress, UnlockRuleOpensOneMoreOnlyFromTheHighestOpenLevel) {
  struct Case {
    int counter;  // -1: absent
    int selected;
    int expected;
  } cases[] = {
      {-1, 0, 1},  // fresh store, first level done
      {3, 1, 3},   // replaying an earlier level
      {3, 3, 4},   // the highest open level
      {3, 5, 4},   // a level above the counter raises it by one only
      {0, -2, 0},
      {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()},
  };
  for (const Case& c : cases) {
    // Without emptying the store, the absent-counter case could see a value left by another case.
    store->deleteAll();
    if (c.counter >= 0) store->setInt("UnlockedLevels1", c.counter);
    store->setInt("SelectedLevelIndex", c.selected);
    UnlockRule::apply("UnlockedLevels1");
    EXPECT_EQ(store->getInt("UnlockedLevels1"), c.expected) << "counter " << c.counter << ", level " << c.selected;
    EXPECT_FALSE(store->hasKey("UnlockedLevels")) << "each path keeps to its own counter";
  }
}

// With no counter stored, the level 13 stands in for it and 14 is written. Once a counter exists
// it just goes up by one per call, 2 to 3 to 4, whatever level is passed.
TEST_F(Progress, TruckStepCountsAnAbsentCounterAsTheLevelAndNeverCompares) {
  UnlockRule::truckStep(13);
  EXPECT_EQ(store->getInt("UnlockedLevels"), 14);
  store->setInt("UnlockedLevels", 2);
  UnlockRule::truckStep(13);
  EXPECT_EQ(store->getInt("UnlockedLevels"), 3);
  UnlockRule::truckStep(13);
  EXPECT_EQ(store->getInt("UnlockedLevels"), 4);
}

// The key is the prefix plus the number under SelectedModeIndex, with 0 when that is absent. The
// menu's choice goes under the other spelling, so it does not change the result.
TEST_F(Progress, SlideCounterKeyIsBuiltFromAModeKeyNothingWrites) {
  store->setInt("SelecedModeIndex", 1);
  EXPECT_EQ(UnlockRule::slideCounterKey(), "UnlockedLevels0");
  store->setInt("SelectedModeIndex", 1);
  EXPECT_EQ(UnlockRule::slideCounterKey(), "UnlockedLevels1");
}

// --- the level panel's locks, on the menu's own panel -------------------------------------------

constexpr const char* kLevelPanel = "Menu/LevelPanel";

// For example, lockPath(3) gives "Menu/LevelPanel/Levels/Level3/Lock".
std::string lockPath(int i) { return std::string(kLevelPanel) + "/Levels/Level" + std::to_string(i) + "/Lock"; }

class LevelLocks : public ShellRun {
 public:
  void SetUp() override {
    ShellRun::SetUp();
    load("Main");
  }
  /// The panel enabled again, as the menu does each time it shows it.
  void reopen() {
    // Activating a panel that is already active changes nothing, so it is switched off first to
    // make the enable step run again.
    at(kLevelPanel)->setActive(false);
    at(kLevelPanel)->setActive(true);
  }
  // Reads each lock's own flag, so a hidden parent panel does not matter. The look-ups are not
  // checked for null: all twenty level paths must exist.
  std::vector<int> shownLocks() {
    std::vector<int> out;
    for (int i = 0; i < 20; ++i)
      if (at(lockPath(i))->activeSelf()) out.push_back(i);
    return out;
  }
  // The locks expected from a given level up: from(7) is 7 to 19, and from(20) is empty.
  static std::vector<int> from(int first) {
    std::vector<int> out;
    for (int i = first; i < 20; ++i) out.push_back(i);
    return out;
  }
};

TEST_F(LevelLocks, FreshStoreOpensLevelZeroOnlyAndAFirstSuccessOpensLevelOne) {
  // The helpers above count to a fixed 20, so a panel of another size must stop the test here.
  ASSERT_EQ(at<LevelLockUnlock>(kLevelPanel)->LevelsLocks.size(), 20u);
  reopen();
  // A lock shows when its index is above the counter: counter 0 leaves 1 to 19 locked, counter 1
  // leaves 2 to 19.
  EXPECT_EQ(shownLocks(), from(1));
  store->setInt("SelectedLevelIndex", 0);
  UnlockRule::apply("UnlockedLevels");  // the first mission is won
  EXPECT_EQ(store->getInt("UnlockedLevels"), 1);
  reopen();
  EXPECT_EQ(shownLocks(), from(2));
}

TEST_F(LevelLocks, EachModeReadsItsOwnCounterAndOtherModesLeaveTheLocksAlone) {
  store->setInt("UnlockedLevels", 2);
  store->setInt("UnlockedLevels1", 6);
  store->setInt("SelecedModeIndex", 1);
  reopen();
  EXPECT_EQ(shownLocks(), from(7));
  store->setInt("SelecedModeIndex", 0);
  reopen();
  EXPECT_EQ(shownLocks(), from(3));
  store->setInt("SelecedModeIndex", 2);
  at(lockPath(0))->setActive(true);  // an odd state that mode 2 must not touch
  reopen();
  // Mode 2 changes no lock, so the result is what mode 0 left, 3 to 19, plus lock 0 switched on by
  // hand.
  std::vector<int> expected = {0};
  for (int i : from(3)) expected.push_back(i);
  EXPECT_EQ(shownLocks(), expected);
}

TEST_F(LevelLocks, AMissingLockIsSkippedAndTheRestAreStillSet) {
  auto* locks = at<LevelLockUnlock>(kLevelPanel);
  // Only the list entry is cleared; the lock object stays in the scene. With counter 3 it would
  // have been hidden, so its still showing proves that the entry was skipped.
  locks->LevelsLocks[1] = nullptr;
  store->setInt("UnlockedLevels", 3);
  reopen();
  EXPECT_EQ(shownLocks(), (std::vector<int>{1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}))
      << "lock 1 keeps the state content gave it";
}

TEST_F(LevelLocks, PressingALockedLevelIsImpossibleWhileAnOpenOneWorks) {
  at(kLevelPanel)->setActive(true);
  EXPECT_TRUE(clickable("Menu/LevelPanel/Levels/Level0"));
  EXPECT_FALSE(clickable("Menu/LevelPanel/Levels/Level1")) << "its lock covers it";
}

// --- the carousel's locks -----------------------------------------------------------------------

constexpr const char* kCarousel = "Menu/LevelPanel/Carousel";

// Collects indexes in rising order, so the result can be compared directly with from().
std::vector<int> shownSlideLocks(const SliderMenu& s) {
  std::vector<int> out;
  for (size_t i = 0; i < s.Slide_Locks.size(); ++i)
    if (s.Slide_Locks[i]->activeSelf()) out.push_back(static_cast<int>(i));
  return out;
}

TEST_F(LevelLocks, SlideLocksReadTheModeZeroCounterOnceOnWake) {
  // A counter of -3 locks even slide 0, and 50 is above every index, so no lock shows.
  struct Case {
    int counter;  // -1: absent
    int firstShown;
  } cases[] = {{-1, 1}, {4, 5}, {-3, 0}, {50, 20}};
  for (const Case& c : cases) {
    store->deleteAll();
    // Decoys: reading either of these counters, or following the mode stored below, would show the
    // locks from 10 up.
    store->setInt("UnlockedLevels", 9);
    store->setInt("UnlockedLevels1", 9);
    store->setInt("SelecedModeIndex", 1);
    // Compares with -1 exactly, because -3 is a real value to store and not a mark for an absent
    // counter.
    if (c.counter != -1) store->setInt("UnlockedLevels0", c.counter);
    load("Main");
    Log::clearCapture();
    at(kLevelPanel)->setActive(true);  // the carousel wakes with the panel
    auto* s = at<SliderMenu>(kCarousel);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(shownSlideLocks(*s), from(c.firstShown)) << "counter " << c.counter;
    EXPECT_EQ(logCount("lock: " + std::to_string(c.counter == -1 ? 0 : c.counter)), 1u);
    // A second read would now hide every lock. Reopening enables the panel again but does not wake
    // the carousel again, so the locks stay as they were.
    store->setInt("UnlockedLevels0", 19);
    reopen();
    EXPECT_EQ(shownSlideLocks(*s), from(c.firstShown)) << "set once, on wake only";
  }
}

TEST_F(LevelLocks, CarouselPagesRoundBothEnds) {
  at(kLevelPanel)->setActive(true);
  auto* s = at<SliderMenu>(kCarousel);
  // Lists every visible slide, so each check also proves that the previous slide was hidden.
  auto shown = [&] {
    std::vector<int> out;
    for (size_t i = 0; i < s->slides.size(); ++i)
      if (s->slides[i]->activeSelf()) out.push_back(static_cast<int>(i));
    return out;
  };
  EXPECT_EQ(shown(), std::vector<int>{0});
  s->PreviousSlide();
  EXPECT_EQ(shown(), std::vector<int>{19});
  s->NextSlide();
  EXPECT_EQ(shown(), std::vector<int>{0});
  s->NextSlide();
  EXPECT_EQ(shown(), std::vector<int>{1});
}

}  // namespace
}  // namespace mp::test
