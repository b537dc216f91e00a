// Input recordings: everything a player's window feeds into a run (keys, pointer, clicks, the
// on-screen controls, the screen size) and every frame's real duration, written as text lines so
// that `motorpool replay` runs the same frames headless and ends in the same state.
//
// The window and the replay both go through InputFeed, so a recorded action and its replay take
// one and the same path into the game.
#pragma once

#include "platform/input.h"
#include "platform/non_copyable.h"
#include "platform/progress_store.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace mp {

class Engine;
class Button;

/// What a recording starts from.
struct RecordingHeader {
  std::string contentDir;
  std::string scene;
  uint64_t seed = 0;
  int width = 1280, height = 720;
  /// The quality level the run began at (the window keeps the player's between launches; a
  /// recording without it began at the engine's own, the highest).
  int quality = 5;
  std::vector<ProgressStore::Entry> store;  ///< the progress entries when the run began
};

/// Feeds input into the current run and, when a file is open, records each action before the
/// frame it belongs to.
class InputFeed : NonCopyable {
 public:
  InputFeed() = default;
  ~InputFeed();

  /// Starts recording into `path`; false (with `error`) when the file cannot be written.
  bool record(const std::string& path, const RecordingHeader& header, std::string& error);
  bool recording() const { return file_ != nullptr; }

  void keyDown(const std::string& key);
  void keyUp(const std::string& key);
  void pointer(Vec2 p);
  void press(bool down);
  /// A click at a screen point, through the same path scenarios use.
  bool click(Vec2 p);
  /// The player drags slider number `index` (in UI::allSliders order) to `value`.
  void slide(size_t index, float value);
  void axis(const std::string& name, float v);
  void car(const CarControls& c);
  /// Presses the visible pause button (Escape); false when none is there.
  bool pause();
  void screenSize(int w, int h);
  void timeScale(double s);
  /// The player's skip and close buttons on a full-screen ad's overlay.
  void adSkip();
  void adClose();
  /// Runs one frame of `dt` real seconds.
  void frame(Engine& engine, double dt);

  /// Appends the run's final state to the recording and closes it.
  void finish(const std::string& finalState);

 private:
  void line(const std::string& text);
  std::FILE* file_ = nullptr;
};

/// Sliders of the loaded scenes in hierarchy order (inactive ones included): how a recording names
/// the slider a player dragged.
std::vector<class Slider*> allSliders();

/// The shown, clickable button whose bindings pause the game (an operation named like
/// "OnClickPause"), or nullptr.
Button* visiblePauseButton();

/// Active scene, frame count and clocks, progress entries and the last log lines: what a run
/// ended with.
std::string finalState(const Engine& engine, const ProgressStore& store, size_t logLines = 10);

/// Everything a golden replay compares, as text: each object's path, active flags and local
/// pose (exact numbers, hierarchy order), the progress entries, frame count and clocks, and the
/// whole log capture. Nothing that is not game state: no addresses, handles or wall clock.
std::string fullState(const Engine& engine, const ProgressStore& store);

/// 64-bit FNV-1a of a text, as 16 hex digits: the same on every machine and every run.
std::string stateHash(const std::string& text);

/// Text of a double that reads back to the same value.
std::string exactNumber(double v);

}  // namespace mp
