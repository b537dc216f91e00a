// The verbs of the scenario language in one table that the parser and the runner share: each
// row names a verb, the shape of its arguments, the function that runs it and its lines in the
// language reference.
//
// To add a verb: add a row to the table in verb_table.cpp, and write its run function (with a
// parse function only when the count and position rules below cannot say what it takes) in the
// commands file of its section. `motorpool run --help-language` prints the reference from the
// rows, and a test checks that docs/scenarios.md holds the same tables.
#pragma once

#include "app/scenario/run.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mp::scenario {

/// The reference's sections, in its order.
enum class Section { Setup, ScenesAndTime, Acting, Expectations, Records, Extensions };

/// What the argument at one position must be. The errors read `'verb' takes FORM` (whole numbers
/// and choices) or `'verb' takes FORM, not 'token'` (numbers).
struct ArgRule {
  enum class Kind { Any, Whole, Number, Choice } kind = Kind::Any;
  /// Whole, Number: the words of the error. Choice: the words allowed, `on|off` (a `$NAME` may
  /// stand for `true|false`); its error names the verb's `takes`.
  const char* form = "";
};

/// One line of the reference: the command as written (code spans joined by "` / `"), its effect.
using DocLine = std::pair<std::string_view, std::string_view>;

/// What runs a verb.
using RunFn = void(Run& run, const Command& c);
/// Checks of a verb's arguments that the rules cannot say; returns the error text, empty when
/// parsed.
using ParseFn = std::string(const std::vector<Token>& tokens, Command& c);

struct VerbRow {
  std::string_view name;
  Section section;
  /// How many arguments it takes (after the verb), and what a wrong count is told it takes.
  size_t minArgs = 0, maxArgs = 0;
  std::string_view takes;
  /// Checks of the arguments by position, after the count.
  std::vector<ArgRule> rules;
  /// Checks that the rules cannot say, or null.
  ParseFn* parse = nullptr;
  RunFn* run = nullptr;
  std::vector<DocLine> docs;
};

inline constexpr size_t kAnyCount = static_cast<size_t>(-1);

const std::vector<VerbRow>& verbTable();
const VerbRow* findVerb(std::string_view name);

/// One table of the language reference, as Markdown, made from the rows.
struct ReferenceTable {
  std::string title;
  std::string markdown;  ///< header line, rule line, one line per row, each ending in a newline
};
/// The command, query and expectation tables of the reference, in its order.
std::vector<ReferenceTable> referenceTables();

}  // namespace mp::scenario
