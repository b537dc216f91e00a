// What `expect`, `assume` and `until` check: a query compared with a value, or one of the records
// of the run (log lines, analytics events, ad calls, web addresses, quit requests) since it began
// or since the last `mark`.
//
// To add a record expectation: add a row to the table in expectations.cpp (kind Record) and write
// its evaluate function; the parser, `no`, `count N`, the help and the reference's check read the
// row.
#pragma once

#include "app/scenario/run.h"

#include <string>
#include <string_view>
#include <vector>

namespace mp::scenario {

struct Outcome {
  bool holds = false;
  std::string got;  ///< what a FAIL or SKIP line shows
};

struct RecordRow {
  std::string_view word;  ///< `log`, `event`, ...
  Condition::Kind kind;   ///< Condition::Kind::Record for a new one: its word tells it apart
  /// The texts it takes after its word (and level): none, one, one or none, one or more, two words.
  enum class Texts { None, One, Optional, Many, Two } texts = Texts::None;
  std::string_view textWhat;  ///< named when the one text is missing: "the log text"
  bool levels = false;        ///< `log [LEVEL]`
  bool counted = false;       ///< `[count N]` after it (not with `no`)
  bool negatable = false;     ///< `no WORD ...`
  Outcome (*evaluate)(Run& run, const Condition& c) = nullptr;
  /// The reference's lines: the expectation as written, and when it holds.
  std::vector<std::pair<std::string_view, std::string_view>> docs;
};

const std::vector<RecordRow>& recordTable();

/// Reads a condition (an expectation without the word `expect`) from tokens[i] to the end.
std::string parseCondition(const std::vector<Token>& tokens, size_t i, Condition& c);
/// Whether the condition holds now.
Outcome evaluate(Run& run, const Condition& c);

/// The outcome of a counted record: `n` matches, against `no`, `count N` or "at least one".
Outcome counted(const Condition& c, int n);

}  // namespace mp::scenario
