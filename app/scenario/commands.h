// The scenario commands: each verb's run function (and, where its arguments need more than the
// verb table's checks, its parse function), grouped as the language reference groups them.
#pragma once

#include "app/scenario/run.h"

#include <string>
#include <vector>

namespace mp {
class Button;
}

namespace mp::scenario {

using Tokens = std::vector<Token>;

// Set-up (setup_commands.cpp).
void seedCommand(Run& run, const Command& c);
void frameTimeCommand(Run& run, const Command& c);
std::string parseStore(const Tokens& tokens, Command& c);
void storeCommand(Run& run, const Command& c);
void analyticsCommand(Run& run, const Command& c);
void adsCommand(Run& run, const Command& c);
void restartCommand(Run& run, const Command& c);
std::string parseLet(const Tokens& tokens, Command& c);
void letCommand(Run& run, const Command& c);
void screenCommand(Run& run, const Command& c);
void contentCommand(Run& run, const Command& c);

// Scenes and time (scene_commands.cpp).
void bootCommand(Run& run, const Command& c);
void loadCommand(Run& run, const Command& c);
void framesCommand(Run& run, const Command& c);
void waitCommand(Run& run, const Command& c);
std::string parseUntil(const Tokens& tokens, Command& c);
void untilCommand(Run& run, const Command& c);

// Acting (acting_commands.cpp).
void pressCommand(Run& run, const Command& c);
void clickCommand(Run& run, const Command& c);
void slideCommand(Run& run, const Command& c);
void toggleCommand(Run& run, const Command& c);
void axisCommand(Run& run, const Command& c);
void keyCommand(Run& run, const Command& c);
void driveCommand(Run& run, const Command& c);
void pointerCommand(Run& run, const Command& c);
void autopilotCommand(Run& run, const Command& c);
void callCommand(Run& run, const Command& c);
std::string parseSet(const Tokens& tokens, Command& c);
void setCommand(Run& run, const Command& c);
void activateCommand(Run& run, const Command& c);
void deactivateCommand(Run& run, const Command& c);
std::string parsePlace(const Tokens& tokens, Command& c);
void placeCommand(Run& run, const Command& c);

// Expectations (expect_commands.cpp).
std::string parseExpect(const Tokens& tokens, Command& c);
void expectCommand(Run& run, const Command& c);
void assumeCommand(Run& run, const Command& c);
void markCommand(Run& run, const Command& c);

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
