// The level maps: north up, east right, every kind of thing drawn, the route coloured by speed.
#include "app/svg_map.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace mp::test {
namespace {

// Every value of `attr` on tags of this kind, in document order, so entry i of two calls belongs
// to the same element when all of them carry both attributes. [^>]* keeps a match inside one tag,
// and \b stops "r" from matching the end of a longer attribute name.
std::vector<double> numbers(const std::string& svg, const std::string& element, const std::string& attr) {
  std::vector<double> out;
  std::regex re("<" + element + "[^>]*\\b" + attr + "=\"([-0-9.]+)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back(std::stod((*it)[1].str()));
  return out;
}

// The checks read the SVG text itself, so they depend on how attributes are written but not on
// exact coordinates or scale.
TEST(SvgMap, DrawsTheLevelNorthUpWithTheRouteColouredBySpeed) {
  SceneMap map;
  map.lo = {-50, -50};
  map.hi = {50, 50};
  map.obstacles.push_back({"Wall", {{0, 10}, {5, 0.5}, 0}});
  MapShape barrel{"Barrel", {{8, 0}, {0.5, 0.5}, 0}, true, 0.5};
  map.obstacles.push_back(barrel);
  map.spots.push_back({"Spot", {{0, 30}, {2.75, 5}, 0}});
  map.checkpoints.push_back({"CP", {{-10, 20}, {6, 1}, 90}, false, 0, false});
  // Slow going north from the origin, then fast going east; a second vehicle starts elsewhere.
  std::vector<Driver::Sample> route = {
      {0, {0, 0}, 5, 1}, {1, {0, 10}, 5, 1}, {2, {10, 10}, 60, 1}, {3, {20, 10}, 60, 1}, {4, {-20, -20}, 0, 2}};
  std::string svg = SvgMap::render(map, route, "Level 3: won <test>");

  EXPECT_NE(svg.find("<title>Wall</title>"), std::string::npos);
  EXPECT_NE(svg.find("<title>Barrel</title>"), std::string::npos);
  EXPECT_NE(svg.find("<title>Spot</title>"), std::string::npos);
  EXPECT_NE(svg.find("<title>CP</title>"), std::string::npos);
  EXPECT_NE(svg.find("Level 3: won &lt;test&gt;"), std::string::npos) << "the title is escaped";

  // Five samples make four neighbouring pairs; the last pair goes from vehicle 1 to vehicle 2 and
  // gets no line, which leaves three. SVG's y axis points down, so a smaller y2 means north.
  std::vector<double> y1 = numbers(svg, "line", "y1"), y2 = numbers(svg, "line", "y2");
  std::vector<double> x1 = numbers(svg, "line", "x1"), x2 = numbers(svg, "line", "x2");
  ASSERT_EQ(y1.size(), 3u) << "no line joins two different vehicles";
  EXPECT_LT(y2[0], y1[0]) << "going north goes up the picture";
  EXPECT_GT(x2[1], x1[1]) << "going east goes right";
  // HSL hue runs from 0, red, to 240, blue. The middle line joins speeds 5 and 60, so its hue is
  // left unchecked.
  std::vector<double> hue;
  std::regex stroke("stroke=\"hsl\\(([0-9]+),");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), stroke); it != std::sregex_iterator(); ++it)
    hue.push_back(std::stod((*it)[1].str()));
  ASSERT_EQ(hue.size(), 3u);
  EXPECT_GT(hue[0], 200) << "the slow part is blue";
  EXPECT_EQ(hue[2], 0) << "the fastest part is red";
  EXPECT_EQ(numbers(svg, "circle", "r").size(), 3u) << "the barrel and one start mark per vehicle";
}

}  // namespace
}  // namespace mp::test
