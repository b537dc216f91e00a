// The sound manager (one per run, found or made from its template, its two channels) and the
// settings panel (sliders, the recommended toggle, graphics presets).
#include "platform/camera.h"
#include "shell/settings.h"
#include "shell/sounds_manager.h"
#include "shell_fixture.h"

namespace mp::test {
namespace {

// Counts over the whole engine, so a test can tell one surviving manager from several and one
// playing track from tracks on top of each other.
class Sounds : public ShellRun {
 public:
  size_t managers() const { return engine->findObjectsOfType(*Types::of<SoundsManager>(), true).size(); }
  size_t playingMusic() const {
    size_t n = 0;
    for (Component* c : engine->findObjectsOfType(*Types::of<SoundsManager>(), true)) {
      auto* m = static_cast<SoundsManager*>(c);
      // A manager without a music channel counts as silent instead of being dereferenced.
      if (m->SourceAudio_music && m->SourceAudio_music->isPlaying()) ++n;
    }
    return n;
  }
};

TEST_F(Sounds, InstanceMakesExactlyOneFromTheTemplateInASceneWithoutOne) {
  load("Splash");
  // Splash must have no manager of its own, or Instance() would find one instead of making it.
  ASSERT_EQ(managers(), 0u);
  SoundsManager* first = SoundsManager::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(managers(), 1u);
  EXPECT_EQ(SoundsManager::Instance(), first);
  // The filled track lists show that the manager came from the template and is not a bare
  // component.
  EXPECT_EQ(first->MainMenuBGs.size(), 2u);
  EXPECT_EQ(first->InGameBGs.size(), 2u);
  frames(1);  // its start marks it to survive
  load("Day 1");
  // The same pointer after the load shows that the manager survived, rather than being made again.
  EXPECT_EQ(SoundsManager::Instance(), first);
  EXPECT_EQ(managers(), 1u);
}

TEST_F(Sounds, ASceneCarryingItsOwnManagerNeverPilesUpManagersOrTracks) {
  load("Main");
  frames(1);
  SoundsManager* first = SoundsManager::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(playingMusic(), 1u) << "the menu's manager starts a menu track";
  // Each visit to Main brings a manager of its own, so several rounds are needed to show that the
  // count does not grow; the first manager must be the one that stays.
  for (int visit = 0; visit < 3; ++visit) {
    load("Day 1");
    load("Main");
    frames(1);  // the newcomer's start step gives way, its object goes at the end of the frame
    EXPECT_EQ(managers(), 1u) << "visit " << visit;
    EXPECT_EQ(playingMusic(), 1u) << "visit " << visit;
    EXPECT_EQ(SoundsManager::Instance(), first);
  }
}

// The order of calls carries the test: the boost's stop is tried first while the click is playing,
// which it must leave alone, and then while the boost itself is playing, which it must end.
TEST_F(Sounds, EffectsChannelPlaysOneClipAtATimeAndStopsOnlyTheBoost) {
  load("Splash");
  SoundsManager* sm = SoundsManager::Instance();
  SoundSource* fx = sm->SourceAudio_sounds.get();
  sm->PlayButtonSound();
  sm->StopNitroSound();
  EXPECT_TRUE(fx->isPlaying());
  EXPECT_EQ(fx->clip, sm->ButtonClip) << "the click keeps playing";
  sm->PlayNitroSound();
  EXPECT_EQ(fx->clip, sm->NITRO) << "the boost cuts the click off";
  // One voice in the whole mixer means that the boost replaced the click instead of playing over
  // it.
  EXPECT_EQ(engine->service<AudioMixer>().voices().size(), 1u);
  sm->StopNitroSound();
  EXPECT_FALSE(fx->isPlaying());
  sm->PlayDefaultSound();
  EXPECT_FALSE(fx->isPlaying());
}

TEST_F(Sounds, TracksComeFromTheirOwnListAndAnEmptyListLeavesTheMusicAsItWas) {
  load("Splash");
  SoundsManager* sm = SoundsManager::Instance();
  SoundSource* music = sm->SourceAudio_music.get();
  // Switching back and forth checks several picks from each list and ends on a menu track, which
  // is the clip expected to stay below.
  for (int i = 0; i < 8; ++i) {
    sm->ToGamePlay();
    EXPECT_NE(std::find(sm->InGameBGs.begin(), sm->InGameBGs.end(), music->clip), sm->InGameBGs.end());
    sm->ToMainMenu();
    EXPECT_NE(std::find(sm->MainMenuBGs.begin(), sm->MainMenuBGs.end(), music->clip), sm->MainMenuBGs.end());
    EXPECT_TRUE(music->isPlaying());
  }
  const AudioClip* before = music->clip;
  // With nothing to pick from, ToGamePlay must neither stop the channel nor clear its clip.
  sm->InGameBGs.clear();
  sm->ToGamePlay();
  EXPECT_EQ(music->clip, before);
  EXPECT_TRUE(music->isPlaying());
}

TEST_F(Sounds, InitAppliesStoredVolumesAndAMissingChannelMakesItsOperationsDoNothing) {
  // Both volumes are stored before the manager exists and differ from each other, so swapped
  // channels would show.
  store->setFloat("SoundsVolume", 0.25f);
  store->setFloat("MusicVolume", 0.5f);
  load("Splash");
  SoundsManager* sm = SoundsManager::Instance();
  sm->Init();
  EXPECT_FLOAT_EQ(sm->SourceAudio_sounds->volume, 0.25f);
  EXPECT_FLOAT_EQ(sm->SourceAudio_music->volume, 0.5f);
  EXPECT_TRUE(sm->SourceAudio_music->isPlaying());
  // This clears the manager's references only. The track that Init started goes on in the mixer,
  // which is why one voice is still expected at the end.
  sm->SourceAudio_sounds = nullptr;
  sm->SourceAudio_music = nullptr;
  sm->PlayButtonSound();
  sm->StopNitroSound();
  sm->ToGamePlay();
  sm->SoundsVolume(0.1f);
  sm->MusicVolume(0.1f);
  sm->Init();
  EXPECT_EQ(engine->service<AudioMixer>().voices().size(), 1u) << "only the track Init started first";
}

// --- settings panel -----------------------------------------------------------------------------

class SettingsPanel : public ShellRun {
 public:
  void SetUp() override {
    ShellRun::SetUp();
    open();
  }
  // Loads the menu again and looks both pointers up afresh, so a test can call it for a second
  // visit or after restart(), when the old pointers are no longer valid.
  void open() {
    load("Main");
    settings = at<Settings>("Menu/SettingsHolder");
    ASSERT_NE(settings, nullptr);
    sm = SoundsManager::Instance();
    ASSERT_NE(sm, nullptr);
    // The settings component sits on the holder and is there once the scene loads; the panel with
    // the sliders is shown separately.
    at("Menu/SettingsHolder/SettingsPanel")->setActive(true);
  }
  Slider* slider(const char* name) { return at<Slider>(std::string("Menu/SettingsHolder/SettingsPanel/") + name); }
  Toggle* toggle() { return at<Toggle>("Menu/SettingsHolder/SettingsPanel/Recommended"); }
  Settings* settings = nullptr;
  SoundsManager* sm = nullptr;
};

TEST_F(SettingsPanel, FirstRunShowsFullSlidersTheToggleOnAndFullVolumes) {
  for (const char* s : {"SoundsSlider", "MusicSlider", "SteerSenstivitySlider"}) EXPECT_EQ(slider(s)->value(), 1.0f) << s;
  EXPECT_TRUE(toggle()->isOn());
  EXPECT_TRUE(settings->Recomended);
  EXPECT_EQ(sm->SourceAudio_sounds->volume, 1.0f);
  EXPECT_EQ(sm->SourceAudio_music->volume, 1.0f);
  // The store began empty, so finding 1 instead of the default -1 shows that the first visit
  // itself wrote the recommended state.
  EXPECT_EQ(store->getInt("RecomendedTiltSenstivity", -1), 1);
}

TEST_F(SettingsPanel, MovingASliderLeavesTheRecommendedStateForGood) {
  struct Case {
    const char* slider;
    const char* key;
  } cases[] = {{"SoundsSlider", "SoundsVolume"}, {"MusicSlider", "MusicVolume"},
               {"SteerSenstivitySlider", "SteerSenstivity"}};
  for (const Case& c : cases) {
    // Each case must begin in the recommended state, which the slider moved in the previous case
    // has ended.
    store->deleteAll();
    open();
    UI::slide(*slider(c.slider), 0.3f);
    EXPECT_FALSE(toggle()->isOn()) << c.slider;
    EXPECT_EQ(store->getInt("RecomendedTiltSenstivity", -1), 0) << c.slider;
    EXPECT_FLOAT_EQ(store->getFloat(c.key, -1), 0.3f) << c.slider;
    open();  // the next visit
    // If the recommended state had been kept, this second visit would have put the slider back to
    // full instead of showing 0.3.
    EXPECT_FALSE(toggle()->isOn()) << c.slider;
    EXPECT_FALSE(settings->Recomended);
    EXPECT_FLOAT_EQ(slider(c.slider)->value(), 0.3f) << c.slider;
  }
  // The steering case runs last, and its fresh start had put the volumes back to full after the
  // 0.3 of the earlier cases.
  EXPECT_FLOAT_EQ(sm->SourceAudio_sounds->volume, 1.0f) << "the steering slider moves no volume";
}

TEST_F(SettingsPanel, SoundSlidersSetTheirChannelAtOnceAndAStoredVolumeComesBackOnWake) {
  UI::slide(*slider("SoundsSlider"), 0.2f);
  UI::slide(*slider("MusicSlider"), 0.6f);
  EXPECT_FLOAT_EQ(sm->SourceAudio_sounds->volume, 0.2f);
  EXPECT_FLOAT_EQ(sm->SourceAudio_music->volume, 0.6f);
  // The engine and its sound manager are gone after this, so the volumes checked below can only
  // come from the store.
  restart();
  open();
  EXPECT_FLOAT_EQ(sm->SourceAudio_sounds->volume, 0.2f);
  EXPECT_FLOAT_EQ(sm->SourceAudio_music->volume, 0.6f);
}

TEST_F(SettingsPanel, TurningTheToggleOnPutsEverythingBackToFullIncludingTheChannels) {
  UI::slide(*slider("SoundsSlider"), 0.1f);
  UI::slide(*slider("MusicSlider"), 0.2f);
  UI::slide(*slider("SteerSenstivitySlider"), 0.4f);
  // The slider moves above have switched the toggle off, so this is a real change and not a repeat
  // of its state.
  UI::setToggle(*toggle(), true);
  for (const char* s : {"SoundsSlider", "MusicSlider", "SteerSenstivitySlider"}) EXPECT_EQ(slider(s)->value(), 1.0f) << s;
  for (const char* k : {"SoundsVolume", "MusicVolume", "SteerSenstivity"}) EXPECT_EQ(store->getFloat(k, -1), 1.0f) << k;
  EXPECT_EQ(store->getInt("RecomendedTiltSenstivity"), 1);
  EXPECT_EQ(sm->SourceAudio_sounds->volume, 1.0f) << "the sliders must not show full over quiet sound";
  EXPECT_EQ(sm->SourceAudio_music->volume, 1.0f);
  // Switching off writes only the flag: the values stay at the full level that switching on gave
  // them.
  UI::setToggle(*toggle(), false);
  EXPECT_EQ(store->getInt("RecomendedTiltSenstivity", -1), 0);
  EXPECT_EQ(store->getFloat("MusicVolume"), 1.0f) << "turning it off changes no value";
}

TEST_F(SettingsPanel, GraphicsPresetsSetLevelsZeroTwoAndFive) {
  struct Case {
    // Lambdas without captures convert to plain function pointers, so each preset can sit in the
    // table.
    void (*preset)(Settings&);
    int level;
    // Starting from 3, the low and medium presets log the level from before the change, while the
    // high preset logs the new 5.
    const char* logged;  // from level 3
  } cases[] = {{[](Settings& s) { s.GraphicsLow(); }, 0, "current settings: 3"},
               {[](Settings& s) { s.GraphicsMedium(); }, 2, "current settings: 3"},
               {[](Settings& s) { s.GraphicsHigh(); }, 5, "current settings: 5"}};
  for (const Case& c : cases) {
    Quality::setLevel(3);
    Log::clearCapture();
    c.preset(*settings);
    EXPECT_EQ(Quality::level(), c.level);
    EXPECT_EQ(logCount(c.logged), 1u) << c.level;
    EXPECT_TRUE(settings->isInvoking("DisableLoading"));
    // Drops the pending call, so the next case's check sees only what its own preset scheduled.
    settings->cancelInvoke();
  }
  // Away from the main menu a preset must not schedule the call that ends the loading overlay.
  settings->IsMainMenu = false;
  settings->GraphicsMedium();
  EXPECT_FALSE(settings->isInvoking("DisableLoading"));
}

TEST_F(SettingsPanel, AMissingToggleStopsASliderChangeBeforeAnythingIsStored) {
  // The slider handler needs the toggle to leave the recommended state. Without it the handler
  // stops early, so the stored volume and the channel both keep the 1.0 of the first visit.
  settings->SteerSenstivityToggle = nullptr;
  UI::slide(*slider("MusicSlider"), 0.5f);
  EXPECT_EQ(store->getFloat("MusicVolume", -1), 1.0f);
  EXPECT_EQ(sm->SourceAudio_music->volume, 1.0f);
}

}  // namespace
}  // namespace mp::test
