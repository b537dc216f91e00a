// Option values as the command line gives them: text that may be anything. Each reader either
// returns a value the verbs can use as it stands or throws UsageError, which the command line turns
// into one line on stderr and exit status 2; no value read here can end the program otherwise.
#pragma once

#include "platform/debug_draw.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace mp {

/// A bad option value or a bad use of a verb: the message is the whole line the user reads.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// Seconds: a finite decimal number, 0 or more ("3", "2.5", "1e2"); `option` names it in the message.
double parseSeconds(std::string_view text, std::string_view option);
/// A whole decimal number from `lo` to `hi`.
long long parseWhole(std::string_view text, std::string_view option, long long lo, long long hi);
/// "WxH": a window size, each side from 1 to 16384 pixels.
std::pair<int, int> parseSize(std::string_view text, std::string_view option);
/// "A-B" or "A": a range of levels as the menu numbers them (from 1, at most `highest`); returns
/// the first and last number, as given.
std::pair<int, int> parseLevelRange(std::string_view text, std::string_view option, int highest);

}  // namespace mp

namespace mp {

/// A comma-separated list of debug-draw layers: components, colliders, triggers, navmesh, paths,
/// or all.
DebugLayers parseDebugLayers(std::string_view text, std::string_view option);

}  // namespace mp
