// The scenario commands: each verb's run function (and, where its arguments need more than the
// verb table's checks, its parse function), grouped as the language reference groups them.
#pragma once

#include "app/scenario/run.h"
#include "app/scenario/verb_table.h"

#include <string>
#include <vector>

namespace mp {
class Button;
}

namespace mp::scenario {

using Tokens = std::vector<Token>;

// Set-up (setup_commands.cpp).
RunFn seedCommand, frameTimeCommand, storeCommand, analyticsCommand, adsCommand, restartCommand, letCommand,
    screenCommand, contentCommand;
ParseFn parseStore, parseLet;

// Scenes and time (scene_commands.cpp).
RunFn bootCommand, loadCommand, framesCommand, waitCommand, untilCommand;
ParseFn parseUntil;

// Acting (acting_commands.cpp).
RunFn pressCommand, clickCommand, slideCommand, toggleCommand, axisCommand, keyCommand, driveCommand, pointerCommand,
    autopilotCommand, callCommand, setCommand, activateCommand, deactivateCommand, placeCommand;
ParseFn parseSet, parsePlace;

// Expectations (expect_commands.cpp).
RunFn expectCommand, assumeCommand, markCommand;
ParseFn parseExpect;

/// The button that `press Type.Operation [ARG]` would click now, or null, with `got` saying why
/// (no button bound to it, or why each bound one cannot be clicked). `args` are press's own;
/// `verb` names the command or query in its errors.
struct Pressable {
  Button* button = nullptr;
  std::string got;
};
Pressable findPressable(Run& run, const Tokens& args, std::string_view verb);

/// The key names `key` knows (the keys the window passes on).
bool knownKey(std::string_view name);

}  // namespace mp::scenario
