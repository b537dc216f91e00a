/*
 * Paints the simulated ads as flat ImGui shapes and answers what a click on them lands on. draw()
 * places the filled banners first, then, if a full-screen ad is up, a dark backdrop with a card, a
 * countdown and a progress bar over them. It ends by recording the rectangle of the button it
 * drew, if any, and hit() tests against that record, so a click is judged by the last drawn frame.
 * covering() asks the networks directly and needs no earlier draw.
 */
#include "app/window/ad_overlay.h"

#include "platform/ad_networks.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace mp {

namespace {

struct Look {
  ImU32 fill, edge, text;
  const char* name;
};

Look lookOf(bool admob) {
  return admob ? Look{IM_COL32(245, 246, 250, 255), IM_COL32(66, 133, 244, 255), IM_COL32(32, 33, 36, 255), "Admob"}
               : Look{IM_COL32(48, 26, 74, 255), IM_COL32(190, 120, 255, 255), IM_COL32(240, 230, 255, 255), "Orvel"};
}

/// Where a banner of that size sits for its position name.
ImVec2 placeOf(const std::string& pos, float w, float h, float bw, float bh) {
  // Top centre is the default, so a name that matches no test lands there. On a 1280 x 720 screen
  // a 468 x 60 banner at "bottom" gets x = 406 and y = 660.
  float x = (w - bw) / 2, y = 0;
  if (pos.find("left") != std::string::npos) x = 0;
  if (pos.find("right") != std::string::npos) x = w - bw;
  if (pos.rfind("bottom", 0) == 0) y = h - bh;
  if (pos == "centre") y = (h - bh) / 2;
  return {x, y};
}

void centredText(ImDrawList& dl, float size, ImVec2 centre, ImU32 colour, const std::string& text) {
  ImFont* font = ImGui::GetFont();
  ImVec2 ts = font->CalcTextSizeA(size, FLT_MAX, 0, text.c_str());
  dl.AddText(font, size, {centre.x - ts.x / 2, centre.y - ts.y / 2}, colour, text.c_str());
}

}  // namespace

bool AdOverlay::covering() {
  AdNetworks* n = AdNetworks::find();
  return n && n->covered();
}

void AdOverlay::draw(ImDrawList& dl, float w, float h, double now) {
  // Cleared before either early return, so an ad that has gone leaves no button for hit() to find.
  skipShown_ = closeShown_ = false;
  AdNetworks* n = AdNetworks::find();
  if (!n) return;
  // The tighter axis sets the scale against a 1280 x 720 layout: 1920 x 1080 gives 1.5. The floor
  // of 0.5 keeps text readable in small windows.
  float scale = std::max(0.5f, std::min(w / 1280, h / 720));
  for (const AdNetworks::BannerSlot& b : n->visibleBanners()) {
    if (!b.filled) continue;  // a view with no ad shows nothing
    bool medium = b.kind == AdSimKind::Medium;
    float bw = (medium ? 300 : 468) * scale, bh = (medium ? 250 : 60) * scale;
    ImVec2 p0 = placeOf(b.position, w, h, bw, bh), p1{p0.x + bw, p0.y + bh};
    Look look = lookOf(b.admob);
    dl.AddRectFilled(p0, p1, look.fill, 4 * scale);
    dl.AddRect(p0, p1, look.edge, 4 * scale, 0, 2 * scale);
    // The tag is 24 x 16 units, inset by 6, which puts its middle at (18, 14), where the next call
    // centres the text.
    dl.AddRectFilled({p0.x + 6 * scale, p0.y + 6 * scale}, {p0.x + 30 * scale, p0.y + 22 * scale}, look.edge, 2 * scale);
    centredText(dl, 12 * scale, {p0.x + 18 * scale, p0.y + 14 * scale}, IM_COL32(255, 255, 255, 255), "Ad");
    std::string text = std::string(look.name) + (medium ? " medium rectangle" : " banner");
    centredText(dl, (medium ? 24 : 20) * scale, {(p0.x + p1.x) / 2, (p0.y + p1.y) / 2}, look.text, text);
  }

  AdNetworks::ScreenAd ad;
  if (!n->screenAd(ad)) return;
  // Banners carry a flag for their network, but here it is read from the start of the label; any
  // other label gets the second look.
  bool admob = ad.label.rfind("admob", 0) == 0;
  Look look = lookOf(admob);
  dl.AddRectFilled({0, 0}, {w, h}, IM_COL32(8, 8, 12, 250));
  ImVec2 c{w / 2, h / 2};
  float cw = std::min(w * 0.7f, 900 * scale), ch = std::min(h * 0.6f, 420 * scale);
  dl.AddRectFilled({c.x - cw / 2, c.y - ch / 2}, {c.x + cw / 2, c.y + ch / 2}, look.fill, 12 * scale);
  dl.AddRect({c.x - cw / 2, c.y - ch / 2}, {c.x + cw / 2, c.y + ch / 2}, look.edge, 12 * scale, 0, 3 * scale);
  bool rewarded = ad.label.find("rewarded") != std::string::npos;
  centredText(dl, 44 * scale, {c.x, c.y - 40 * scale}, look.text,
              std::string(look.name) + (rewarded ? " rewarded video" : " interstitial"));
  // Seconds still to watch; zero or negative once the ad has run its length.
  double left = ad.openedAt + ad.watch - now;
  // Rounds up, so 0.2 s left still reads 1. The small subtraction stops floating-point noise from
  // turning 3.00000001 into 4.
  std::string count = left > 0 ? "Ad ends in " + std::to_string(static_cast<int>(std::ceil(left - 1e-7))) + " s"
                               : std::string(rewarded ? "Reward earned" : "Ad finished");
  centredText(dl, 28 * scale, {c.x, c.y + 30 * scale}, look.text, count);
  // The progress of the ad along the card's foot.
  float f = ad.watch > 0 ? static_cast<float>(std::clamp((now - ad.openedAt) / ad.watch, 0.0, 1.0)) : 1;
  // The bar's full length is the card's width less 20 units at each side, and f scales it. An ad
  // with no watch time has f = 1, a full bar.
  dl.AddRectFilled({c.x - cw / 2 + 20 * scale, c.y + ch / 2 - 28 * scale},
                   {c.x - cw / 2 + 20 * scale + (cw - 40 * scale) * f, c.y + ch / 2 - 18 * scale}, look.edge, 4 * scale);
  // Without a player the card is only a picture: both flags stay false and hit() returns None.
  if (!ad.player) return;
  float bs = 56 * scale;
  // Close is tested before skip, so at most one button shows. An ad opened at 10 with watch 15 and
  // skipAfter 5 offers skip from 15 and close from 25. If skipAfter is not below watch, skip never
  // appears.
  if (left <= 1e-7) {
    closeShown_ = true;
    closeMin_ = {w - bs - 24 * scale, 24 * scale};
    closeMax_ = {w - 24 * scale, 24 * scale + bs};
    dl.AddCircleFilled({(closeMin_.x + closeMax_.x) / 2, (closeMin_.y + closeMax_.y) / 2}, bs / 2, IM_COL32(235, 235, 235, 255));
    centredText(dl, 36 * scale, {(closeMin_.x + closeMax_.x) / 2, (closeMin_.y + closeMax_.y) / 2}, IM_COL32(20, 20, 20, 255), "X");
  } else if (now + 1e-7 >= ad.openedAt + ad.skipAfter) {
    skipShown_ = true;
    skipMin_ = {w - 200 * scale, h - 90 * scale};
    skipMax_ = {w - 30 * scale, h - 30 * scale};
    dl.AddRectFilled({skipMin_.x, skipMin_.y}, {skipMax_.x, skipMax_.y}, IM_COL32(30, 30, 36, 230), 8 * scale);
    dl.AddRect({skipMin_.x, skipMin_.y}, {skipMax_.x, skipMax_.y}, IM_COL32(235, 235, 235, 255), 8 * scale, 0, 2 * scale);
    centredText(dl, 26 * scale, {(skipMin_.x + skipMax_.x) / 2, (skipMin_.y + skipMax_.y) / 2}, IM_COL32(235, 235, 235, 255),
                "Skip ad >");
  }
}

// The flags must be checked first, because the rectangles keep their old values when a button is
// not drawn. Edges count as inside, and the round close button is hit anywhere in its bounding
// square.
AdOverlay::Hit AdOverlay::hit(Vec2 p) const {
  auto in = [&](Vec2 a, Vec2 b) { return p.x >= a.x && p.x <= b.x && p.y >= a.y && p.y <= b.y; };
  if (closeShown_ && in(closeMin_, closeMax_)) return Hit::Close;
  if (skipShown_ && in(skipMin_, skipMax_)) return Hit::Skip;
  return Hit::None;
}

}  // namespace mp
