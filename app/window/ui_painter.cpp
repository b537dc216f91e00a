/*
 * Paints the UI elements into an ImGui draw list. draw() finds the control under the pointer, then
 * goes through the elements in draw order and has a Painter draw each one, except those the
 * loading overlays contain, which it returns. That list can go to drawOver(), which paints the
 * same way in a later pass. Painter flips UI rectangles into ImGui's coordinates and asks the
 * scene renderer for textures drawn this frame, so the scene has to be rendered before the UI.
 */
#include "app/window/ui_painter.h"

#include "app/window/loading_overlays.h"
#include "app/window/scene_renderer.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/ui.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>

namespace mp {

namespace {

ImFont* gFont = nullptr;

// Channels are clamped before scaling, so a colour brightened past 1 stays at 255 instead of
// spilling into its neighbour's bits; 0.5 becomes 128.
ImU32 rgba(const Color& c, float alphaScale = 1) {
  auto b = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a * alphaScale));
}

// Alpha comes from `a` alone, so tinting a control never changes how transparent it is.
Color mix(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a};
}

// Uses the nearest canvas at or above the object and takes the geometric mean of the two size
// ratios. A 960 x 1080 reference in a 1920 x 540 window gives sqrt(2 * 0.5) = 1, so text keeps its
// size.
float canvasScale(const GameObject& g, float w, float h) {
  for (const Transform* t = &g.transform(); t; t = t->parent())
    if (auto* c = t->gameObject().getComponent<Canvas>()) {
      if (c->referenceWidth <= 0 || c->referenceHeight <= 0) return 1;
      return std::sqrt((w / c->referenceWidth) * (h / c->referenceHeight));
    }
  return 1;
}

// Lives for one pass only, since it holds references to the caller's data. `hovered` is the
// control found by controlOf(), not the child image or label that was hit.
struct Painter {
  ImDrawList& dl;
  const SceneRenderer& scene;
  float w, h;
  const PointerLook& pointer;
  const GameObject* hovered;

  // UI rects are y up from the bottom; ImGui's are y down from the top.
  ImVec2 topLeft(const ScreenRect& r) const { return {r.x, h - (r.y + r.h)}; }
  // With h = 600, a rect at y = 100 that is 50 high runs from 450 at its top to 500 at its bottom.
  ImVec2 bottomRight(const ScreenRect& r) const { return {r.x + r.w, h - r.y}; }

  /// How a control looks now: lighter under the pointer, darker while pressed, grey when it
  /// cannot be used.
  Color look(const GameObject& g, Color c) const {
    const GameObject* control = &g;
    bool usable = true;
    // Only the object's own components count, so a label on a child of a button keeps its plain
    // colour. Anything that is no control returns unchanged.
    if (auto* b = g.getComponent<Button>()) usable = b->interactable && b->enabled();
    else if (auto* t = g.getComponent<Toggle>()) usable = t->interactable && t->enabled();
    else if (!g.getComponent<Slider>()) return c;
    if (!usable) return mix(c, {0.5f, 0.5f, 0.5f, c.a}, 0.5f);
    // The press shows only while the pointer is still over the control where it began. Dragging
    // off restores the plain colour, and no other control lights up while the button is held.
    if (pointer.held && pointer.pressed == control && hovered == control) return mix(c, {0, 0, 0, c.a}, 0.3f);
    if (!pointer.held && hovered == control) return mix(c, {1, 1, 1, c.a}, 0.2f);
    return c;
  }

  void image(const GameObject& g, const Image& img) {
    ScreenRect r = UI::rectOf(g);
    if (r.w <= 0 || r.h <= 0) return;
    Color c = look(g, img.color);
    if (c.a <= 0.001f) return;
    float fill = img.fill();
    if (fill <= 0) return;
    ImVec2 p0 = topLeft(r), p1 = bottomRight(r);
    // A showcase entry shows the showroom's picture of its vehicle, untinted.
    unsigned tex = img.sprite.empty() ? scene.showroomTexture(g) : scene.textureFor(img.sprite);
    // Replaces the tinted colour but keeps its alpha, so a translucent entry shows a translucent
    // picture.
    if (img.sprite.empty() && tex) c = {1, 1, 1, c.a};
    // A full pie covers the whole rectangle, so it takes the ordinary path below.
    if (img.fillMethod == 2 && fill < 1) {
      radial(p0, p1, fill, rgba(c));
      return;
    }
    ImVec2 q0 = p0, q1 = p1;
    ImVec2 uv0{0, 1}, uv1{1, 0};  // GL textures start at the bottom row
    // Grows from the left. The texture is cut by the same fraction, so it is revealed rather than
    // squeezed: at 0.25 a 200 wide image draws 50 pixels with u from 0 to 0.25.
    if (img.fillMethod == 0) {
      q1.x = p0.x + (p1.x - p0.x) * fill;
      uv1.x = fill;
    } else if (img.fillMethod == 1) {
      // Grows from the bottom, so the top edge moves. As v is 0 at the bottom row, that edge takes
      // v = fill.
      q0.y = p1.y - (p1.y - p0.y) * fill;
      uv0.y = fill;
    }
    if (tex) dl.AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex)), q0, q1, uv0, uv1, rgba(c));
    else dl.AddRectFilled(q0, q1, rgba(c));
  }

  /// A pie from twelve o'clock, clockwise, clipped to the rect.
  void radial(ImVec2 p0, ImVec2 p1, float fill, ImU32 col) {
    ImVec2 c{(p0.x + p1.x) / 2, (p0.y + p1.y) / 2};
    // The full diagonal is twice the distance from centre to corner, so the straight outer edges
    // of the wedges stay outside the rect and the clip gives clean corners. A 30 x 40 rect has
    // radius 50 and corners 25 away.
    float radius = std::hypot(p1.x - p0.x, p1.y - p0.y);
    dl.PushClipRect(p0, p1, true);
    const int steps = std::max(4, static_cast<int>(64 * fill));
    // With y pointing down, -pi/2 is straight up and growing angles turn clockwise; a fill of 0.25
    // ends at 0, three o'clock.
    float a0 = -math::kPi / 2, a1 = a0 + 2 * math::kPi * fill;
    for (int i = 0; i < steps; ++i) {
      float s = a0 + (a1 - a0) * static_cast<float>(i) / steps, e = a0 + (a1 - a0) * static_cast<float>(i + 1) / steps;
      dl.AddTriangleFilled(c, {c.x + std::cos(s) * radius, c.y + std::sin(s) * radius},
                           {c.x + std::cos(e) * radius, c.y + std::sin(e) * radius}, col);
    }
    dl.PopClipRect();
  }

  void label(const GameObject& g, const Label& l) {
    if (l.text.empty()) return;
    ScreenRect r = UI::rectOf(g);
    ImFont* font = gFont ? gFont : ImGui::GetFont();
    float size = std::max(1.0f, l.fontSize * canvasScale(g, w, h));
    // Even a very narrow rect gets a wrap width of one font size.
    float wrap = std::max(r.w, size);
    // Break into lines that fit, then align each one: a label is laid out like the phone's text.
    std::vector<std::pair<const char*, const char*>> lines;
    const char* s = l.text.c_str();
    const char* end = s + l.text.size();
    while (s < end) {
      const char* nl = std::find(s, end, '\n');
      const char* at = s;
      while (at < nl) {
        const char* brk = font->CalcWordWrapPositionA(size / font->FontSize, at, nl, wrap);
        // Each turn must consume at least one byte, or a width too small for the next character
        // would loop forever.
        if (brk == at) brk = std::min(nl, at + 1);
        lines.push_back({at, brk});
        at = brk;
        while (at < nl && *at == ' ') ++at;
      }
      // A blank line still takes up its height: "A\n\nB" gives three lines. A newline at the very
      // end adds none.
      if (s == nl) lines.push_back({s, s});
      s = nl < end ? nl + 1 : end;
    }
    float lineH = size * 1.15f;
    float total = lineH * static_cast<float>(lines.size());
    ImVec2 p0 = topLeft(r);
    // Centres the block vertically; text taller than the rect sticks out equally above and below.
    float y = p0.y + (r.h - total) / 2;
    // The clip leaves a margin of one font size, so text slightly larger than its rect is not cut.
    dl.PushClipRect({p0.x - size, p0.y - size}, {p0.x + r.w + size, p0.y + r.h + size}, true);
    for (auto [a, b] : lines) {
      float tw = font->CalcTextSizeA(size, FLT_MAX, 0, a, b).x;
      // 0 aligns left, 2 right, and any other value centres.
      float x = l.alignment == 0 ? p0.x : l.alignment == 2 ? p0.x + r.w - tw : p0.x + (r.w - tw) / 2;
      dl.AddText(font, size, {x, y + (lineH - size) / 2}, rgba(look(g, l.color)), a, b);
      y += lineH;
    }
    dl.PopClipRect();
  }

  void slider(const GameObject& g, const Slider& s) {
    ScreenRect r = UI::rectOf(g);
    ImVec2 p0 = topLeft(r), p1 = bottomRight(r);
    float span = s.max - s.min;
    // An empty range puts the knob at the start instead of dividing by zero. For 0 to 10, a value
    // of 2.5 gives 0.25.
    float f = span != 0 ? std::clamp((s.value() - s.min) / span, 0.0f, 1.0f) : 0;
    float cy = (p0.y + p1.y) / 2, th = std::max(4.0f, r.h * 0.3f);
    float x = p0.x + (p1.x - p0.x) * f;
    dl.AddRectFilled({p0.x, cy - th / 2}, {p1.x, cy + th / 2}, IM_COL32(40, 40, 48, 220), th / 2);
    dl.AddRectFilled({p0.x, cy - th / 2}, {x, cy + th / 2}, rgba(look(g, {0.95f, 0.7f, 0.15f, 1})), th / 2);
    dl.AddCircleFilled({x, cy}, std::max(6.0f, r.h * 0.45f), rgba(look(g, {0.96f, 0.96f, 0.96f, 1})));
  }

  void toggle(const GameObject& g, const Toggle& t) {
    ScreenRect r = UI::rectOf(g);
    ImVec2 p0 = topLeft(r);
    float side = std::min(r.h, r.w) * 0.8f;
    ImVec2 b0{p0.x + r.h * 0.1f, p0.y + (r.h - side) / 2}, b1{b0.x + side, b0.y + side};
    dl.AddRectFilled(b0, b1, rgba(look(g, {0.95f, 0.95f, 0.95f, 1})), side * 0.15f);
    if (t.isOn()) {
      ImU32 ink = IM_COL32(30, 140, 60, 255);
      // The two strokes share the point (0.42, 0.78) of the box, which is the low corner of the
      // tick.
      dl.AddLine({b0.x + side * 0.2f, b0.y + side * 0.55f}, {b0.x + side * 0.42f, b0.y + side * 0.78f}, ink, side * 0.14f);
      dl.AddLine({b0.x + side * 0.42f, b0.y + side * 0.78f}, {b0.x + side * 0.82f, b0.y + side * 0.25f}, ink, side * 0.14f);
    }
  }

  /// A padlock over a locked level's button: shackle, body and keyhole, sized to the cover.
  void padlock(const GameObject& g) {
    ScreenRect r = UI::rectOf(g);
    if (r.w <= 0 || r.h <= 0) return;
    ImVec2 p0 = topLeft(r);
    float s = std::min(r.w, r.h) * 0.5f;
    // Shifted down a little to leave room for the shackle above the body.
    ImVec2 c{p0.x + r.w / 2, p0.y + r.h / 2 + s * 0.12f};
    ImU32 gold = IM_COL32(214, 178, 92, 255), shadow = IM_COL32(0, 0, 0, 140), hole = IM_COL32(40, 32, 20, 255);
    float bw = s * 0.8f, bh = s * 0.6f, thick = std::max(2.0f, s * 0.12f);
    ImVec2 b0{c.x - bw / 2, c.y - bh * 0.2f}, b1{c.x + bw / 2, c.y + bh * 0.8f};
    // The shackle: an arch standing on the body.
    float ar = bw * 0.32f;
    ImVec2 ac{c.x, b0.y - ar * 0.35f};
    // The first pass draws the whole outline offset as a shadow, the second draws it in gold on
    // top.
    for (int pass = 0; pass < 2; ++pass) {
      ImVec2 off = pass == 0 ? ImVec2(s * 0.03f, s * 0.03f) : ImVec2(0, 0);
      ImU32 col = pass == 0 ? shadow : gold;
      // From pi to 2 pi is the upper half of the circle, because y points down.
      dl.PathArcTo({ac.x + off.x, ac.y + off.y}, ar, math::kPi, 2 * math::kPi, 16);
      dl.PathStroke(col, 0, thick);
      for (float side : {-1.0f, 1.0f})
        dl.AddLine({ac.x + side * ar + off.x, ac.y + off.y}, {ac.x + side * ar + off.x, b0.y + off.y + thick}, col, thick);
      dl.AddRectFilled({b0.x + off.x, b0.y + off.y}, {b1.x + off.x, b1.y + off.y}, col, s * 0.08f);
    }
    dl.AddCircleFilled({c.x, b0.y + bh * 0.38f}, bh * 0.13f, hole);
    dl.AddTriangleFilled({c.x, b0.y + bh * 0.4f}, {c.x - bh * 0.09f, b0.y + bh * 0.72f}, {c.x + bh * 0.09f, b0.y + bh * 0.72f}, hole);
  }

  /// The cover over a locked level: drawn as a padlock, which says more than its caption.
  static bool isLockCover(const GameObject& g) { return g.name() == "Lock" && g.getComponent<Image>(); }
  // Only the exact text "LOCKED" directly under a cover is hidden; any other caption there is
  // still drawn.
  static bool isLockCaption(const GameObject& g) {
    const Transform* p = g.transform().parent();
    return p && isLockCover(p->gameObject()) && g.getComponent<Label>() && g.getComponent<Label>()->text == "LOCKED";
  }

  /// A graphics preset button whose preset is the quality level in force (levels between the
  /// presets count as the one below them).
  static bool isChosenPreset(const GameObject& g) {
    // The button must have exactly one click action, so its operation alone decides the preset.
    auto* b = g.getComponent<Button>();
    if (!b || b->onClick.size() != 1) return false;
    const std::string& op = b->onClick.front().operation;
    int level = Quality::level();
    // Levels 3 and 4 count as 2, level 1 counts as 0, and anything above 5 counts as 5.
    int preset = level >= 5 ? 5 : level >= 2 ? 2 : 0;
    return (op == "GraphicsLow" && preset == 0) || (op == "GraphicsMedium" && preset == 2) ||
           (op == "GraphicsHigh" && preset == 5);
  }

  // Later calls paint over earlier ones: images first, then padlock and frames, then slider and
  // toggle, and labels last so that text stays readable on top.
  void element(const GameObject& g) {
    if (isLockCaption(g)) return;
    for (auto& c : g.components()) {
      if (!c->enabled()) continue;
      if (auto* img = dynamic_cast<const Image*>(c.get())) image(g, *img);
    }
    if (isLockCover(g)) padlock(g);
    if (pointer.focused == &g) {
      ScreenRect r = UI::rectOf(g);
      ImVec2 p0 = topLeft(r), p1 = bottomRight(r);
      float t = std::max(3.0f, std::min(r.w, r.h) * 0.05f);
      dl.AddRect({p0.x - t, p0.y - t}, {p1.x + t, p1.y + t}, IM_COL32(255, 255, 255, 235), t, 0, t);
    }
    if (isChosenPreset(g)) {
      // The preset in force wears a bright frame and a tick in its corner.
      ScreenRect r = UI::rectOf(g);
      ImVec2 p0 = topLeft(r), p1 = bottomRight(r);
      float t = std::max(3.0f, r.h * 0.06f);
      dl.AddRect({p0.x - t / 2, p0.y - t / 2}, {p1.x + t / 2, p1.y + t / 2}, IM_COL32(250, 200, 60, 255), t, 0, t);
      float k = r.h * 0.32f;
      ImVec2 c{p1.x - k * 0.7f, p0.y + k * 0.7f};
      dl.AddCircleFilled(c, k * 0.55f, IM_COL32(250, 200, 60, 255));
      dl.AddLine({c.x - k * 0.28f, c.y}, {c.x - k * 0.06f, c.y + k * 0.24f}, IM_COL32(30, 40, 20, 255), k * 0.12f);
      dl.AddLine({c.x - k * 0.06f, c.y + k * 0.24f}, {c.x + k * 0.3f, c.y - k * 0.22f}, IM_COL32(30, 40, 20, 255), k * 0.12f);
    }
    // A button without an image of its own still shows where it is when the pointer is over it.
    if (auto* b = g.getComponent<Button>(); b && !g.getComponent<Image>() && hovered == &g) {
      ScreenRect r = UI::rectOf(g);
      dl.AddRect(topLeft(r), bottomRight(r), IM_COL32(255, 255, 255, 160), 4, 0, 2);
    }
    if (auto* s = g.getComponent<Slider>(); s && s->enabled()) slider(g, *s);
    if (auto* t = g.getComponent<Toggle>(); t && t->enabled()) toggle(g, *t);
    for (auto& c : g.components()) {
      if (!c->enabled()) continue;
      if (auto* l = dynamic_cast<const Label*>(c.get())) label(g, *l);
    }
  }
};

}  // namespace

// Shared by all painting here; while it is null, labels use ImGui's current font.
void UiPainter::setFont(ImFont* font) { gFont = font; }
ImFont* UiPainter::font() { return gFont; }

// Climbs from the element itself to the nearest control, so hovering a button's child counts as
// hovering the button. Null gives null.
GameObject* UiPainter::controlOf(GameObject* element) {
  for (Transform* t = element ? &element->transform() : nullptr; t; t = t->parent()) {
    GameObject& g = t->gameObject();
    if (g.getComponent<Button>() || g.getComponent<Toggle>() || g.getComponent<Slider>()) return &g;
  }
  return nullptr;
}

std::vector<GameObject*> UiPainter::imagesShowing(const std::string& sprite) {
  std::vector<GameObject*> out;
  for (GameObject* g : UI::drawOrder())
    if (auto* i = g->getComponent<Image>(); i && i->sprite == sprite) out.push_back(g);
  return out;
}

std::vector<const GameObject*> UiPainter::draw(ImDrawList& dl, const SceneRenderer& scene, float w, float h,
                                               const PointerLook& pointer, LoadingOverlays* overlays) {
  // A negative x means there is no pointer, so nothing is hit and nothing lights up.
  GameObject* hit = pointer.position.x >= 0 ? UI::hitTest(pointer.position) : nullptr;
  Painter p{dl, scene, w, h, pointer, controlOf(hit)};
  std::vector<const GameObject*> aside;
  // The order in which clicks find elements, so what is seen on top is what takes the click.
  for (const GameObject* g : UI::drawOrder()) {
    // Elements set aside keep their draw order. Without overlays everything is painted now and the
    // returned list is empty.
    if (overlays && overlays->contains(*g)) aside.push_back(g);
    else p.element(*g);
  }
  return aside;
}

void UiPainter::drawOver(ImDrawList& dl, const SceneRenderer& scene, float w, float h, const PointerLook& pointer,
                         const std::vector<const GameObject*>& elements) {
  // Returning early spares the hit test when nothing was set aside.
  if (elements.empty()) return;
  GameObject* hit = pointer.position.x >= 0 ? UI::hitTest(pointer.position) : nullptr;
  Painter p{dl, scene, w, h, pointer, controlOf(hit)};
  for (const GameObject* g : elements) p.element(*g);
}

}  // namespace mp
