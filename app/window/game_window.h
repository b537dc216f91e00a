// The game's window: an SDL2 window with an OpenGL 3.3 core context, the player's mouse and
// keyboard turned into the phone's on-screen controls, the audio device fed from the engine's
// mixer, the scene and the UI model drawn every frame, and the F1 inspector.
//
// All of it runs on the main thread, between and inside the engine's frames: input before a frame
// (through an InputFeed, so that a recording holds it), drawing in the frame's draw step.
#pragma once

#include "platform/debug_draw.h"
#include "platform/non_copyable.h"

#include <memory>
#include <string>

namespace mp {

class Engine;
class InputFeed;

struct WindowOptions {
  int width = 1280, height = 720;
  bool hidden = false;  ///< no window on screen (benchmarks)
  bool vsync = true;
};

class GameWindow : NonCopyable {
 public:
  GameWindow();
  ~GameWindow();

  /// Opens the window and its GL context; false with `error` when there is no display or no
  /// OpenGL 3.3.
  bool open(const WindowOptions& options, std::string& error);
  /// Draws `engine`'s scenes in its draw step and feeds input through `feed` from now on; the
  /// window's size becomes the engine's screen size, and the window shows.
  void attach(Engine& engine, InputFeed& feed);
  /// Handles the window's pending events; false once the player closed the window.
  bool pollEvents();
  /// One frame of `dt` real seconds: the engine's frame (drawn in its draw step), then the audio
  /// for it.
  void frame(double dt);
  /// Shows the frame just drawn.
  void present();
  /// Saves the frame just drawn (before present()) as a PNG.
  bool screenshot(const std::string& path, std::string& error);
  /// Turns the debug-draw pass on with these layers (as F2 and the inspector do).
  void showDebugDraw(const DebugLayers& layers);
  /// Milliseconds from the last frame's start to this one's, for the inspector.
  double lastFrameMs() const;
  /// Scene objects drawn in the last frame's screen pass.
  size_t lastDrawn() const;
  /// The window's size in screen points now (the player may have resized it).
  void size(int& width, int& height) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace mp
