// Lines of the scenario language that the parser refuses, each with what it says of it: the
// parser's tests check the message, the runner's that such a line stops its file at that line.
#pragma once

namespace mp::test {

// Both members are plain pointers, filled below from string literals, so a row owns nothing and
// the whole table can be a compile-time constant.
struct RefusedLine {
  // The scenario line as an author would type it; the backslashes before the quotes belong to C++,
  // not to the scenario language.
  const char* line;
  // The message text alone, with no file name or line number in it.
  const char* error;
};

// The array takes its length from its rows, so a new refusal needs only a new row, and inline lets
// several test sources include the header and share one table. A command has several rows where it
// can fail in different ways: 'frames' alone lacks its number, while 'ten', '1.5' and '-1' are all
// refused as not being a whole number of 0 or more. Where a message quotes the offending word, as
// 'soon' after 'wait', changing the word in the line means changing it in the message too.
inline constexpr RefusedLine kRefusedLines[] = {
    {"jump 3", "unknown command 'jump'"},
    {"\"boot\"", "a command is missing before 'boot'"},
    {"frames", "'frames' takes a number of frames"},
    {"frames ten", "'frames' takes a whole number of frames, 0 or more"},
    {"frames 1.5", "'frames' takes a whole number of frames, 0 or more"},
    {"frames -1", "'frames' takes a whole number of frames, 0 or more"},
    {"wait soon", "'wait' takes a number of seconds, not 'soon'"},
    {"boot now", "'boot' takes nothing"},
    {"seed", "'seed' takes a whole number"},
    {"store set Coins int", "'store set' takes KEY int|float VALUE"},
    {"store set Coins long 5", "'store set' takes KEY int|float VALUE"},
    {"store set Coins int many", "'store set' takes a number, not 'many'"},
    {"store wipe", "'store' takes set, delete or clear"},
    {"analytics fail maybe", "'analytics' takes fail true|false"},
    {"ads admob fill", "'ads' takes NETWORK OPTION VALUE"},
    {"load \"Day 1\" asleep", "'load' takes SCENE [awake]"},
    {"until exists \"X\"", "'until' takes CONDITION within SECONDS"},
    {"until exists \"X\" within later", "'until' takes a number of seconds after 'within'"},
    {"axis Sideways 1", "'axis' takes Horizontal|Vertical VALUE"},
    {"key press A", "'key' takes down|up|tap KEY"},
    {"drive 1 0", "'drive' takes THROTTLE STEER BRAKE"},
    {"pointer 1 2 hold", "'pointer' takes X Y [down|up]"},
    {"autopilot maybe", "'autopilot' takes on|off"},
    {"toggle \"T\" yes", "'toggle' takes REF true|false"},
    {"set @Label.text", "'set' takes EXPR VALUE"},
    {"set position \"Car\" 1 2", "'set position' takes REF X Y Z"},
    {"place \"Car\" 1 2 3", "'place' takes REF at X Y Z [yaw DEG], REF at $P or REF at REF2 [offset X Y Z] [aligned]"},
    {"place \"Car\" at \"Spot\" offset 1 2", "'offset' takes X Y Z"},
    {"let 5", "'let' takes NAME QUERY [OP NUMBER]"},
    {"let X scene % 2", "'let' takes NAME QUERY [OP NUMBER], OP one of + - * /"},
    {"expect", "a condition is missing"},
    {"expect scene is \"Menu\"", "unexpected 'is' (an operator was expected)"},
    {"expect scene ==", "'==' takes a value"},
    {"expect position \"Car\" == 1 2 x", "values after '==' take numbers (a vector or a colour)"},
    {"expect distance \"Car\"", "'distance' takes two references"},
    {"expect log", "the log text is missing"},
    {"expect log \"x\" count", "count takes a whole number, 0 or more"},
    {"expect no scene", "'no' takes log, log-prefix, event, ad, opened, quit, requests, shown or thread-fault"},
    {"expect log-order", "log-order takes one or more texts"},
    {"expect quit now", "unexpected 'now'"},
};

}  // namespace mp::test
