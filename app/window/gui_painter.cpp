/*
 * Draws the frame's GUI widgets into an ImGui draw list, as an image where a widget has a texture
 * and a grey box where it has none. textureFor() keeps one GL texture per texture id in uploads_
 * and converts the pixels again only when the version differs. Each draw() advances frame_, which
 * stamps the textures in use and lets stale ones be dropped at the end.
 */
#include "app/window/gui_painter.h"

#include "platform/gui.h"
#include "platform/texture.h"

#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace mp {

GuiPainter::~GuiPainter() {
  // Needs the GL context that made these textures to be still current, so the painter must go
  // before the context does.
  for (auto& [id, u] : uploads_) glDeleteTextures(1, &u.gl);
}

unsigned GuiPainter::textureFor(const Texture& t) {
  // An unknown id gets a blank entry here; its gl of 0 forces the first upload whatever the
  // version is.
  Upload& u = uploads_[t.id()];
  u.frameUsed = frame_;
  if (u.gl && u.version == t.version()) return u.gl;
  if (!u.gl) glGenTextures(1, &u.gl);
  std::vector<unsigned char> bytes(t.pixels().size() * 4);
  // Clamping comes first because a channel outside 0..1 would wrap in the cast; 0.5 becomes 127.5
  // and rounds to 128.
  auto b = [](float v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  for (size_t i = 0; i < t.pixels().size(); ++i) {
    const Color& c = t.pixels()[i];
    bytes[i * 4 + 0] = b(c.r), bytes[i * 4 + 1] = b(c.g), bytes[i * 4 + 2] = b(c.b), bytes[i * 4 + 3] = b(c.a);
  }
  glBindTexture(GL_TEXTURE_2D, u.gl);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Rows run from the bottom, as GL's do. A picker is drawn pixel for pixel: no smoothing.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  const GLint wrap = t.wrapMode() == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glBindTexture(GL_TEXTURE_2D, 0);
  u.version = t.version();
  return u.gl;
}

void GuiPainter::draw(ImDrawList& list) {
  ++frame_;
  for (const Gui::Widget& w : Gui::drawList()) {
    ImVec2 p0{w.rect.x, w.rect.y}, p1{w.rect.x + w.rect.w, w.rect.y + w.rect.h};
    if (w.texture) {
      auto id = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(textureFor(*w.texture)));
      list.AddImage(id, p0, p1, ImVec2(0, 1), ImVec2(1, 0));  // GL rows start at the bottom
    } else {
      list.AddRectFilled(p0, p1, IM_COL32(200, 200, 200, 255));
    }
    if (w.held) list.AddRect(p0, p1, IM_COL32(255, 255, 255, 255), 0, 0, 2);
  }
  // Textures no widget has shown for a while (their run may be over) are let go.
  for (auto it = uploads_.begin(); it != uploads_.end();) {
    // The age counts draw() calls, so a texture last used at draw 100 goes at draw 701. Sweeping
    // after the widget loop means that no texture just put in the list is deleted, since its age
    // is 0.
    if (frame_ - it->second.frameUsed > 600) {
      glDeleteTextures(1, &it->second.gl);
      it = uploads_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace mp
