/*
 * Builds the list of key and meaning pairs for a mode and lays it out as a two-column box at the
 * foot of the screen. draw() calls rows() afresh and measures the text before placing anything, so
 * changed wording needs no layout edits. Nothing is kept between calls, and draw() does not
 * consult pauseShown(); the caller decides when the box appears.
 */
#include "app/window/controls_legend.h"

#include "platform/engine.h"
#include "platform/ui.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>

namespace mp {

std::vector<std::pair<std::string, std::string>> ControlsLegend::rows(Mode mode, bool gamepad) {
  std::vector<std::pair<std::string, std::string>> out;
  if (mode == Mode::Car) {
    out = {{"W / Up", "drive"},
           {"S / Down", "brake, then reverse"},
           {"A D / Left Right", "steer"},
           {"Space / BRAKE pad", "brake; held when stopped: reverse"},
           {"Mouse", "hold the on-screen pads"},
           {"C", "chase or parking camera"}};
    if (gamepad)
      out.insert(out.end(), {{"Left stick", "steer"}, {"RT / LT", "drive / brake, reverse"}, {"Y", "camera"}});
  } else {
    out = {{"W A S D / arrows", "push the joystick"}, {"Mouse", "drag the on-screen joystick"}};
    if (gamepad) out.push_back({"Left stick", "push the joystick"});
  }
  // These rows hold for both modes. A car with a gamepad ends up with 12 rows, a rider without one
  // with 4.
  out.push_back({"Esc", "pause, resume, back"});
  out.push_back({"Tab / arrows, Enter", "move between buttons, press"});
  if (gamepad) out.push_back({"Start / A / B", "pause / press / back"});
  return out;
}

bool ControlsLegend::pauseShown() {
  bool shown = false;
  Engine::current().forEachObject([&](GameObject& g) {
    // The callback cannot stop the walk, so the flag spares further checks once a panel is found.
    if (!shown && g.name() == "PausePanel" && UI::isShown(g)) shown = true;
  });
  return shown;
}

void ControlsLegend::draw(ImDrawList& dl, ImFont* font, float w, float h, Mode mode, bool gamepad) {
  auto list = rows(mode, gamepad);
  if (!font) font = ImGui::GetFont();
  // Text follows the screen height within limits: 720 gives about 17, while 1080 would give 25.7
  // and is held at 24.
  float size = std::clamp(h / 42.0f, 12.0f, 24.0f), lineH = size * 1.35f;
  // Two columns of rows: keys right-aligned against their meaning.
  size_t perColumn = (list.size() + 1) / 2;
  // The widest key and widest meaning over the whole list size both columns, so the two come out
  // equal.
  float keyW = 0, textW = 0;
  for (auto& [k, t] : list) {
    keyW = std::max(keyW, font->CalcTextSizeA(size, FLT_MAX, 0, k.c_str()).x);
    textW = std::max(textW, font->CalcTextSizeA(size, FLT_MAX, 0, t.c_str()).x);
  }
  float colW = keyW + size + textW, gap = size * 2;
  float boxW = std::min(w - 20, colW * 2 + gap + size * 2), boxH = lineH * static_cast<float>(perColumn) + size * 2.4f;
  ImVec2 b0{(w - boxW) / 2, h - boxH - 10}, b1{b0.x + boxW, h - 10};
  dl.AddRectFilled(b0, b1, IM_COL32(14, 16, 12, 225), size * 0.4f);
  dl.AddText(font, size, {b0.x + size, b0.y + size * 0.4f}, IM_COL32(196, 172, 112, 255), "CONTROLS");
  for (size_t i = 0; i < list.size(); ++i) {
    float x = b0.x + size + static_cast<float>(i / perColumn) * (colW + gap);
    float y = b0.y + size * 1.8f + lineH * static_cast<float>(i % perColumn);
    const auto& [k, t] = list[i];
    float kw = font->CalcTextSizeA(size, FLT_MAX, 0, k.c_str()).x;
    // Shifting by the spare width ends each key at the same x, one text size before its meaning.
    dl.AddText(font, size, {x + keyW - kw, y}, IM_COL32(250, 214, 110, 255), k.c_str());
    dl.AddText(font, size, {x + keyW + size, y}, IM_COL32(235, 235, 228, 255), t.c_str());
  }
}

}  // namespace mp
