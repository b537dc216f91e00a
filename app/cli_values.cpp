/*
 * Turns the text of command-line options into checked values. Each parser must use up its whole
 * text and find the value in range, or it throws a UsageError naming the option and quoting the
 * input. runCli catches that and prints it as one line with exit status 2.
 */
#include "app/cli_values.h"

#include <charconv>
#include <cmath>

namespace mp {

namespace {

std::string quoted(std::string_view text) {
  std::string out = "'";
  // Control characters become '?' so the message stays on one line; beyond 64 bytes the text is
  // cut.
  for (char c : text.substr(0, 64)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  if (text.size() > 64) out += "...";
  return out + "'";
}

// The end pointer check refuses trailing characters, as in "12x", and ec refuses overflow.
// from_chars takes no leading '+', so one is dropped first.
bool wholeNumber(std::string_view text, long long& out) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && r.ec == std::errc() && r.ptr == text.data() + text.size();
}

}  // namespace

double parseSeconds(std::string_view text, std::string_view option) {
  double v = 0;
  std::string_view t = text;
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  // from_chars also reads "inf" and "nan", hence the isfinite test.
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v) || v < 0)
    throw UsageError(std::string(option) + " takes seconds (a number, 0 or more), got " + quoted(text));
  return v;
}

long long parseWhole(std::string_view text, std::string_view option, long long lo, long long hi) {
  long long v = 0;
  if (!wholeNumber(text, v) || v < lo || v > hi)
    throw UsageError(std::string(option) + " takes a whole number from " + std::to_string(lo) + " to " +
                     std::to_string(hi) + ", got " + quoted(text));
  return v;
}

std::pair<int, int> parseSize(std::string_view text, std::string_view option) {
  size_t x = text.find('x');
  long long w = 0, h = 0;
  // The split is at the first 'x', so "1x2x3" fails on "2x3". The limits also keep the casts to
  // int lossless.
  if (x == std::string_view::npos || !wholeNumber(text.substr(0, x), w) || !wholeNumber(text.substr(x + 1), h) ||
      w < 1 || h < 1 || w > 16384 || h > 16384)
    throw UsageError(std::string(option) + " takes WxH in pixels (each from 1 to 16384), for instance 1280x720, got " +
                     quoted(text));
  return {static_cast<int>(w), static_cast<int>(h)};
}

std::pair<int, int> parseLevelRange(std::string_view text, std::string_view option, int highest) {
  // Searching from index 1 keeps a leading minus with its number: "-3" reads as -3 and fails a <
  // 1, while "3-5" gives 3 and 5.
  size_t dash = text.find('-', 1);
  long long a = 0, b = 0;
  // A single level is a range of one: "4" gives 4 and 4.
  bool ok = dash == std::string_view::npos ? wholeNumber(text, a) && (b = a, true)
                                           : wholeNumber(text.substr(0, dash), a) && wholeNumber(text.substr(dash + 1), b);
  if (!ok || a < 1 || b < a || b > highest)
    throw UsageError(std::string(option) + " takes A-B or A, levels numbered as in the menu (from 1, A at most B" +
                     (highest < (1 << 20) ? ", at most " + std::to_string(highest) : std::string()) + "), got " +
                     quoted(text));
  return {static_cast<int>(a), static_cast<int>(b)};
}

DebugLayers parseDebugLayers(std::string_view text, std::string_view option) {
  DebugLayers out;
  // Only the layers named in the list end up on, so this one is cleared first.
  out.components = false;
  auto bad = [&] {
    return UsageError(std::string(option) +
                      " takes layers separated by commas (components, colliders, triggers, navmesh, paths or all), got " +
                      quoted(text));
  };
  if (text.empty()) throw bad();
  while (true) {
    size_t comma = text.find(',');
    // Without a comma the count is npos and the word is all the remaining text. A trailing comma
    // leaves an empty word, which is refused.
    std::string_view word = text.substr(0, comma);
    if (word == "components") out.components = true;
    else if (word == "colliders") out.colliders = true;
    else if (word == "triggers") out.triggers = true;
    else if (word == "navmesh") out.navMesh = true;
    else if (word == "paths") out.agentPaths = true;
    else if (word == "all") out = DebugLayers{true, true, true, true, true};
    else throw bad();
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

}  // namespace mp
