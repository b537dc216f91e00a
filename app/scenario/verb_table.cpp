/*
 * Ties each scenario verb to its argument limits, its checks, the function that runs it and its
 * help lines, all in one constant table. A verb's name leads through findVerb to its row, and the
 * row's function pointers lead on to the code that parses and runs the command. The same rows are
 * also turned into Markdown: referenceTables gathers them by section, adds the query and record
 * tables kept elsewhere, and writes every line through one helper so that the cells are escaped
 * alike. Row order matters only for that output, where it is the order of the lines within a
 * section.
 */
#include "app/scenario/verb_table.h"

#include "app/scenario/commands.h"
#include "app/scenario/expectations.h"
#include "app/scenario/queries.h"

namespace mp::scenario {

namespace {

using S = Section;
using A = ArgRule::Kind;
// Used as maxArgs for "no upper limit": it is the largest size_t, so no argument count can exceed
// it. `store` with 1, N needs at least one argument. Rows with 0, N cannot fail on the count at
// all, so they leave `takes` empty and have a parse function to judge the arguments.
constexpr size_t N = kAnyCount;

// clang-format off
const std::vector<VerbRow> kVerbs = {
  // Set-up.
  {"seed", S::Setup, 1, 1, "a whole number", {{A::Whole, "a whole number, 0 or more"}}, nullptr, seedCommand,
   {{"seed N", "random seed for what follows"}}},
  {"frame-time", S::Setup, 1, 1, "a number of seconds", {{A::Number, "a number of seconds"}}, nullptr, frameTimeCommand,
   {{"frame-time SECONDS", "unscaled duration of each following frame (from 0.0001 to 60)"}}},
  {"store", S::Setup, 1, N, "set, delete or clear", {}, parseStore, storeCommand,
   {{"store set KEY int VALUE` / `store set KEY float VALUE", "write a progress entry (an int entry takes a whole 32-bit number)"},
    {"store delete KEY` / `store clear", "remove one entry / all entries"}}},
  {"analytics", S::Setup, 2, 2, "fail true|false", {{A::Choice, "fail"}, {A::Choice, "true|false"}}, nullptr,
   analyticsCommand,
   {{"analytics fail true|false", "from now on the analytics client fails on every call, or works"}}},
  {"ads", S::Setup, 3, 3, "NETWORK OPTION VALUE", {}, nullptr, adsCommand,
   {{"ads NETWORK OPTION VALUE",
     "configures the ad network simulation from this line on; NETWORK is `admob` or `orvel`; `motorpool run --help-ads` lists the options; an unknown option or a bad value is an error"}}},
  {"restart", S::Setup, 0, 0, "nothing", {}, nullptr, restartCommand,
   {{"restart",
     "end this run of the game and start a new one with the same progress store: every static back at its program-start value, no scene loaded, surviving objects gone, log lines and records forgotten, everything the ad networks held gone; `frame-time`, `screen`, the last `seed` and the `ads` options stay as set"}}},
  {"assume", S::Setup, 0, N, "", {}, parseExpect, assumeCommand,
   {{"assume CONDITION",
     "when CONDITION (an expectation without the word `expect`) does not hold, the rest of the file is skipped, with a `SKIP` line: for a case that the content does not have"}}},
  {"let", S::Setup, 1, N, "NAME QUERY [OP NUMBER]", {}, parseLet, letCommand,
   {{"let NAME QUERY [OP NUMBER]",
     "keep the current value of QUERY (any query below) as `$NAME`; OP (`+` `-` `*` `/`) with a number or a `$NAME` works on numbers, and part by part on vectors"}}},
  {"screen", S::Setup, 2, 2, "a width and a height",
   {{A::Number, "a width and a height in pixels"}, {A::Number, "a width and a height in pixels"}}, nullptr, screenCommand,
   {{"screen WIDTH HEIGHT", "the screen size in pixels that UI layout and `pointer` use (default 1280 720)"}}},

  // Scenes and time.
  {"boot", S::ScenesAndTime, 0, 0, "nothing", {}, nullptr, bootCommand,
   {{"boot", "start the game as a player does: load build index 0 and run one frame"}}},
  {"load", S::ScenesAndTime, 1, 2, "SCENE [awake]", {{A::Any, ""}, {A::Choice, "awake"}}, nullptr, loadCommand,
   {{"load SCENE [awake]",
     "load a scene by name (`\"Day 1\"`) or build index, replacing the loaded scenes (surviving objects stay), and run one frame; with `awake`, only create and wake its objects (their start steps run in the next frame)"}}},
  {"frames", S::ScenesAndTime, 1, 1, "a number of frames", {{A::Whole, "a whole number of frames, 0 or more"}}, nullptr,
   framesCommand, {{"frames N", "run N frames"}}},
  {"wait", S::ScenesAndTime, 1, 1, "a number of seconds", {{A::Number, "a number of seconds"}}, nullptr, waitCommand,
   {{"wait SECONDS", "run frames until at least SECONDS (0 or more) of real (unscaled) time have passed"}}},
  {"until", S::ScenesAndTime, 0, N, "", {}, parseUntil, untilCommand,
   {{"until CONDITION within SECONDS",
     "run frames until CONDITION holds, checked before the first frame and after every frame; fails (and goes on) when SECONDS of real time pass first. A CONDITION is any expectation, log and event ones included, without the word `expect`; a reference that resolves to nothing counts as not holding until the time is up, and is the error then"}}},

  // Acting.
  {"press", S::Acting, 1, 2, "Type.Operation [ARG]", {}, nullptr, pressCommand,
   {{"press Type.Operation [ARG]",
     "as a player would: click the first button, in hierarchy order, that is active in the hierarchy, interactable, on an enabled canvas, not covered at its centre by a UI element drawn above it that takes clicks (a loading overlay, a panel), and whose click binding calls `Operation` of a `Type` component (with ARG, when given, equal to the bound argument). Fails if there is none, naming the buttons bound to it and why each could not be clicked"}}},
  {"click", S::Acting, 1, 1, "one reference", {}, nullptr, clickCommand,
   {{"click REF", "click the button on REF as a player would; fails if it cannot be clicked"}}},
  {"slide", S::Acting, 2, 2, "REF VALUE", {}, nullptr, slideCommand,
   {{"slide REF VALUE", "move the slider on REF to VALUE as a player would (its change handler runs)"}}},
  {"toggle", S::Acting, 2, 2, "REF true|false", {{A::Any, ""}, {A::Choice, "true|false"}}, nullptr, toggleCommand,
   {{"toggle REF true|false", "set the toggle on REF as a player would (its change handler runs when the state changes)"}}},
  {"axis", S::Acting, 2, 2, "Horizontal|Vertical VALUE", {{A::Choice, "Horizontal|Vertical"}, {A::Number, "a number"}},
   nullptr, axisCommand,
   {{"axis Horizontal|Vertical VALUE", "hold that on-screen joystick axis at VALUE (-1..1) until changed"}}},
  {"key", S::Acting, 2, 2, "down|up|tap KEY", {{A::Choice, "down|up|tap"}}, nullptr, keyCommand,
   {{"key down|up|tap KEY",
     "hold, release, or press for exactly the next frame a keyboard key: `A`..`Z`, `0`..`9`, `F1`..`F12`, `Space`, `Escape`, `Return`, `Tab`, `Backspace`, `LeftShift`, `RightShift`, `LeftControl`, `RightControl`, `LeftAlt`, `RightAlt`, `UpArrow`, `DownArrow`, `LeftArrow`, `RightArrow`"}}},
  {"drive", S::Acting, 3, 3, "THROTTLE STEER BRAKE",
   {{A::Number, "three numbers"}, {A::Number, "three numbers"}, {A::Number, "three numbers"}}, nullptr, driveCommand,
   {{"drive THROTTLE STEER BRAKE", "hold the on-screen car controls (throttle and steer in -1..1, brake in 0..1) until changed"}}},
  {"pointer", S::Acting, 2, 3, "X Y [down|up]",
   {{A::Number, "two numbers"}, {A::Number, "two numbers"}, {A::Choice, "down|up"}}, nullptr, pointerCommand,
   {{"pointer X Y [down|up]",
     "pointer position in screen pixels (y up from the bottom), optionally pressing or releasing; `up` after `down` is a click on what lies under the pointer, as in the window"}}},
  {"autopilot", S::Acting, 1, 1, "on|off", {{A::Choice, "on|off"}}, nullptr, autopilotCommand,
   {{"autopilot on|off", "the built-in driver takes or gives back the controls of the current player vehicle or body"}}},
  {"call", S::Acting, 1, N, "Type.Operation [ARG...]", {}, nullptr, callCommand,
   {{"call Type.Operation [ARG...]` / `call REF@Type.Operation [ARG...]` / `call Type::Operation [ARG...]",
     "call the operation directly on the component (no button needed), or a static operation; the overload is chosen by the number of arguments (`Progressed` and `Progressed 0.5` are two operations); an operation that is a routine is started as one"}}},
  {"set", S::Acting, 2, N, "EXPR VALUE", {}, parseSet, setCommand,
   {{"set EXPR VALUE",
     "set a field (`@Type.field`, `REF@Type.field`, an array element `@Type.field[i]`, a part `.x`/`.y`/`.z` of a vector field) or a static (`Type::field`) directly; a vector or colour field also takes its three or four numbers; `set timescale VALUE` sets the global time scale (0 to 100); `set tag REF \"T\"` an object's tag"},
    {"set position|rotation|local-position|local-rotation|scale REF X Y Z",
     "set a transform directly (no physics: use `place` for bodies)"}}},
  {"activate", S::Acting, 1, 1, "one reference", {}, nullptr, activateCommand,
   {{"activate REF` / `deactivate REF", "switch the object on or off, as game code would"}}},
  {"deactivate", S::Acting, 1, 1, "one reference", {}, nullptr, deactivateCommand, {}},
  {"place", S::Acting, 0, N, "", {}, parsePlace, placeCommand,
   {{"place REF at X Y Z [yaw DEG]` / `place REF at $P` / `place REF at REF2 [offset X Y Z] [aligned]",
     "move an object to a position (yaw DEG: world rotation 0, DEG, 0), or to another object's position plus an offset (`aligned`: with its rotation too); both references are resolved before the move; a body is stopped there; a body placed inside a trigger enters it at the next physics step"}}},

  // Expectations.
  {"expect", S::Expectations, 0, N, "", {}, parseExpect, expectCommand,
   {{"expect QUERY [OP VALUE [TOL]]",
     "OP one of `==` `!=` `<` `<=` `>` `>=` `~=` (TOL the allowed difference, default 1e-4), and for texts `starts` and `contains`; VALUE is any value, a reference or `$NAME` included; without OP, a boolean query must be true"}}},
  {"mark", S::Records, 0, 0, "nothing", {}, nullptr, markCommand,
   {{"mark", "forget the lines, events, ad calls, network requests, shown ads, thread faults, web addresses and quit requests so far, for the expectations that follow"}}},

  // Extensions of this build.
  {"content", S::Extensions, 1, 1, "a folder", {}, nullptr, contentCommand,
   {{"content DIR",
     "on the first command line of a file only: the content folder for this file, relative to the file; anywhere else it is an error. Without it, `--content DIR` or the content the build ships"}}},
};
// clang-format on

/// A table cell: a '|' inside it is written `\|`, so that it does not end the cell.
std::string cell(std::string_view text) {
  // Only '|' is treated. A line break in a form or help text would pass through and end the table
  // row early, so the texts in the rows must stay on one line.
  std::string out;
  for (char c : text) {
    // The backslash goes out first and the character follows as usual: `on|off` becomes `on\|off`.
    // This is needed inside code spans too, because Markdown tables split a row at its pipes
    // before they look at the spans.
    if (c == '|') out += '\\';
    out += c;
  }
  return out;
}

// Appends one finished row to md; for `frames N` that is the form in backticks, then "run N
// frames", then a newline. The help text gets no backticks of its own and has to mark its code
// itself.
void addLine(std::string& md, std::string_view form, std::string_view help) {
  // One pair of backticks goes around the whole form, so a form with alternatives closes and
  // reopens the span inside its text: "activate REF` / `deactivate REF" comes out as two spans.
  // Backticks inside a form must therefore come in pairs.
  md += "| `" + cell(form) + "` | " + cell(help) + " |\n";
}

// Scans the whole table for one section, so rows of a section need not stand together; they come
// out in table order.
std::string verbTableOf(Section s) {
  // These two lines set the two columns that addLine fills. They are written even when no row
  // belongs to the section, which leaves a table with only its header.
  std::string md = "| command | effect |\n|---|---|\n";
  // A row gives as many lines as it has docs: `store` gives two, and `deactivate` gives none
  // because its form stands in the line of `activate`.
  for (const VerbRow& v : kVerbs)
    if (v.section == s)
      for (const DocLine& d : v.docs) addLine(md, d.first, d.second);
  return md;
}

}  // namespace

// Hands out the table itself, not a copy. It is filled during static initialisation, so an
// initialiser in another source file must not count on its rows being there yet.
const std::vector<VerbRow>& verbTable() { return kVerbs; }

// The name must match exactly, case included: `Frames` does not find `frames`. The first match
// wins, so a second row with the same name would show up in the reference but could not be run
// through here.
const VerbRow* findVerb(std::string_view name) {
  // Taken by reference so that the address returned is that of the row in the table. The table is
  // constant, so the pointer stays good for the rest of the program.
  for (const VerbRow& v : kVerbs)
    if (v.name == name) return &v;
  // An unknown verb gives null, which the caller has to test before using the row.
  return nullptr;
}

// Builds the tables afresh on each call, and the order of the push_back calls is the order in
// which they are printed. The titles are written here and not derived from Section, so a new
// section needs its own line; without one its verbs would run but be absent from the reference.
std::vector<ReferenceTable> referenceTables() {
  std::vector<ReferenceTable> out;
  out.push_back({"Set-up", verbTableOf(Section::Setup)});
  out.push_back({"Scenes and time", verbTableOf(Section::ScenesAndTime)});
  out.push_back({"Acting", verbTableOf(Section::Acting)});
  out.push_back({"Expectations", verbTableOf(Section::Expectations)});
  // Queries are not verbs and come from their own table, so the header is written here with other
  // column names, while addLine still supplies the rows.
  std::string queries = "| QUERY | value |\n|---|---|\n";
  for (const QueryRow& r : queryTable()) addLine(queries, r.form, r.help);
  out.push_back({"Queries", queries});
  // This table joins two sources under one header, which is why the Records section does not go
  // through verbTableOf: that would start a second table with the "effect" heading.
  std::string records = "| command | holds when |\n|---|---|\n";
  for (const RecordRow& r : recordTable())
    for (const auto& d : r.docs) addLine(records, d.first, d.second);
  // Verbs of this section, such as `mark`, follow the record rows. They pass the same section
  // filter as in verbTableOf but are added to the table already begun.
  for (const VerbRow& v : kVerbs)
    if (v.section == Section::Records)
      for (const DocLine& d : v.docs) addLine(records, d.first, d.second);
  // Must come after both loops, because the entry takes a copy of the string and lines added later
  // would not reach it.
  out.push_back({"Log, analytics, ad and system expectations", records});
  out.push_back({"Extensions", verbTableOf(Section::Extensions)});
  return out;
}

}  // namespace mp::scenario
