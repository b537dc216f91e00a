// Paints the game code's immediate-mode GUI (the widgets of the frame's GUI pass) with Dear ImGui,
// over the UI model. Textures are uploaded on first use and again whenever their pixels were
// applied since.
#pragma once

#include "platform/non_copyable.h"

#include <cstdint>
#include <unordered_map>

struct ImDrawList;

namespace mp {

class Texture;

class GuiPainter : NonCopyable {
 public:
  GuiPainter() = default;
  ~GuiPainter();

  /// Draws every widget of the current frame's GUI pass into `list` (GUI pixels are window pixels).
  void draw(ImDrawList& list);
  /// The GL texture showing `t` now (uploaded when needed).
  unsigned textureFor(const Texture& t);

 private:
  struct Upload {
    unsigned gl = 0;
    uint64_t version = 0;
    uint32_t frameUsed = 0;
  };
  std::unordered_map<uint64_t, Upload> uploads_;
  uint32_t frame_ = 0;
};

}  // namespace mp
