/*
 * Draws a level map and a driven route as SVG text and writes it to a file. render first chooses
 * the world area to show and a scale, then converts positions to pixels through the X and Y
 * helpers. Elements are appended in painting order, because later SVG elements cover earlier ones:
 * ground and obstacles first, then the marked areas, the route and the legend.
 */
#include "app/svg_map.h"

#include "platform/files.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace mp {

namespace {

std::string num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v);
  return b;
}

// Looks at each input character once, so the ampersand of an added entity is not escaped again.
std::string escape(const std::string& s) {
  std::string o;
  for (char c : s) {
    if (c == '<') o += "&lt;";
    else if (c == '>') o += "&gt;";
    else if (c == '&') o += "&amp;";
    else if (c == '"') o += "&quot;";
    else o += c;
  }
  return o;
}

/// Slow is blue, fast is red.
std::string speedColour(double f) {
  f = std::clamp(f, 0.0, 1.0);
  // Hue runs from 240 (blue) down to 0 (red); half speed gives 120, green.
  double h = (1 - f) * 240;
  char b[48];
  std::snprintf(b, sizeof b, "hsl(%.0f,90%%,45%%)", h);
  return b;
}

}  // namespace

std::string SvgMap::render(const SceneMap& map, const std::vector<Driver::Sample>& route, const std::string& title) {
  // Frame what matters: the route, the spots and checkpoints, with room round them.
  Vec2d lo(1e30), hi(-1e30);
  auto grow = [&](Vec2d p) { lo = glm::min(lo, p), hi = glm::max(hi, p); };
  for (auto& s : route) grow(s.pos);
  for (auto& s : map.spots) grow(s.box.center);
  for (auto& s : map.checkpoints) grow(s.box.center);
  // With no points at all the corners are still inverted, so the whole ground is shown.
  if (lo.x > hi.x) lo = map.lo, hi = map.hi;
  // The margin is added first and then cut back to the ground, so the picture does not extend past
  // the level's edge.
  lo -= Vec2d(25), hi += Vec2d(25);
  lo = glm::max(lo, map.lo), hi = glm::min(hi, map.hi);
  constexpr int kLegend = 58;
  // At most 4 pixels a metre and 1400 pixels on the longer side: 100 m gives 4 and 400 pixels, 700
  // m gives 2 and 1400 pixels. The inner 1.0 avoids dividing by zero for an empty area.
  double scale = std::min(4.0, 1400.0 / std::max(1.0, std::max(hi.x - lo.x, hi.y - lo.y)));
  double W = (hi.x - lo.x) * scale, H = (hi.y - lo.y) * scale;
  auto X = [&](double x) { return num((x - lo.x) * scale); };
  // SVG y grows downwards, so z is measured from the top edge. The y of a Vec2d holds world z
  // here.
  auto Y = [&](double z) { return num((hi.y - z) * scale); };  // north is up
  // Only the name is escaped. The style goes in as given, so it must not carry text from the
  // content.
  auto polygon = [&](const Box2& b, const std::string& style, const std::string& name) {
    Vec2d c[4];
    b.corners(c);
    std::string s = "<polygon points=\"";
    for (auto& p : c) s += X(p.x) + "," + Y(p.y) + " ";
    return s + "\" style=\"" + style + "\"><title>" + escape(name) + "</title></polygon>\n";
  };
  std::ostringstream o;
  o << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << num(W) << "\" height=\"" << num(H + kLegend)
    << "\" viewBox=\"0 0 " << num(W) << " " << num(H + kLegend) << "\">\n";
  o << "<rect x=\"0\" y=\"0\" width=\"" << num(W) << "\" height=\"" << num(H) << "\" fill=\"#6b7f4c\"/>\n";
  for (auto& s : map.surfaces) {
    char fill[48];
    std::snprintf(fill, sizeof fill, "fill:rgb(%d,%d,%d)", static_cast<int>(s.color.r * 255), static_cast<int>(s.color.g * 255),
                  static_cast<int>(s.color.b * 255));
    o << polygon(s.box, fill, "");
  }
  for (auto& s : map.obstacles) {
    if (s.round)
      o << "<circle cx=\"" << X(s.box.center.x) << "\" cy=\"" << Y(s.box.center.y) << "\" r=\"" << num(s.radius * scale)
        << "\" style=\"fill:#555;stroke:#222\"><title>" << escape(s.name) << "</title></circle>\n";
    else
      o << polygon(s.box, "fill:#777;stroke:#333;stroke-width:1", s.name);
  }
  // Inactive spots and checkpoints keep their outline but get no fill. The last two digits of the
  // fill colour are its alpha, roughly half.
  for (auto& s : map.spots)
    o << polygon(s.box, std::string("fill:") + (s.active ? "#f2cc1a88" : "none") + ";stroke:#f2cc1a;stroke-width:1.5", s.name);
  for (auto& s : map.checkpoints)
    o << polygon(s.box, std::string("fill:") + (s.active ? "#33e64d88" : "none") + ";stroke:#33e64d;stroke-width:1.5", s.name);
  for (auto& s : map.hazards) o << polygon(s.box, "fill:#d9262655;stroke:#d92626;stroke-width:1.5", s.name);
  for (auto& w : map.walkers) {
    if (w.size() < 2) continue;
    o << "<polyline points=\"";
    for (const Vec2d& p : w) o << X(p.x) << "," << Y(p.y) << " ";
    o << "\" style=\"fill:none;stroke:#3b2a1a;stroke-width:1.2;stroke-dasharray:3,2\"/>\n";
  }
  // Starting at 1 keeps the division below valid for a route that never moved. Reversing counts by
  // its absolute speed: with a top of 40, 10 km/h either way gives hue 180.
  double top = 1;
  for (auto& s : route) top = std::max(top, std::fabs(s.speedKmh));
  for (size_t i = 1; i < route.size(); ++i) {
    const auto& a = route[i - 1];
    const auto& b = route[i];
    // Samples of different vehicles are not joined, or a line would run from where one was left to
    // where the next began.
    if (a.vehicle != b.vehicle) continue;
    o << "<line x1=\"" << X(a.pos.x) << "\" y1=\"" << Y(a.pos.y) << "\" x2=\"" << X(b.pos.x) << "\" y2=\"" << Y(b.pos.y)
      << "\" stroke=\"" << speedColour(std::fabs(b.speedKmh) / top) << "\" stroke-width=\"2.5\" stroke-linecap=\"round\"/>\n";
  }
  // Marks the first sample and each change of vehicle, so going back to an earlier vehicle adds
  // another dot.
  for (size_t i = 0; i < route.size(); ++i)
    if (i == 0 || route[i].vehicle != route[i - 1].vehicle)
      o << "<circle cx=\"" << X(route[i].pos.x) << "\" cy=\"" << Y(route[i].pos.y) << "\" r=\"4\" fill=\"white\" stroke=\"black\"/>\n";
  // The legend on two lines, so that it fits the width of a small level too.
  o << "<rect x=\"0\" y=\"" << num(H) << "\" width=\"" << num(W) << "\" height=\"" << kLegend << "\" fill=\"#222\"/>\n";
  o << "<text x=\"8\" y=\"" << num(H + 22) << "\" font-family=\"sans-serif\" font-size=\"15\" fill=\"white\">"
    << escape(title) << " | route: blue slow, red " << num(top) << " km/h</text>\n";
  o << "<text x=\"8\" y=\"" << num(H + 46) << "\" font-family=\"sans-serif\" font-size=\"13\" fill=\"#ddd\">"
    << "yellow: spots | green: checkpoints | red: hazards | dashed: soldiers | white dot: where a vehicle started | north up, " << num(scale)
    << " px per metre</text>\n";
  o << "</svg>\n";
  return o.str();
}

bool SvgMap::write(const std::string& path, const SceneMap& map, const std::vector<Driver::Sample>& route,
                   const std::string& title, std::string& error) {
  std::string why;
  int fd = Files::openWrite(path, why);
  if (fd < 0) {
    error = "cannot write the map: " + why;
    return false;
  }
  bool written = Files::writeAll(fd, render(map, route, title));
  // The descriptor is closed even after a failed write. A failing close counts as a failed write,
  // since some errors are reported only then.
  if (::close(fd) != 0) written = false;
  if (!written) error = "cannot write the map " + path;
  return written;
}

}  // namespace mp
