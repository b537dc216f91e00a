// The queries of `expect`, `assume`, `until` and `let`: one row each, with its argument shape, the
// function that reads its value now, and its line in the language reference.
//
// To add a query: add a row to the table in queries.cpp and write its value function beside the
// others; the parser, `motorpool run --help-language` and the reference's check read the row.
#pragma once

#include "app/scenario/run.h"

#include <string>
#include <string_view>
#include <vector>

namespace mp::scenario {

struct QueryRow {
  /// The keyword; "ref" is the row of a reference, field, static or `$NAME` written alone.
  std::string_view name;
  /// The arguments it always takes, and what a short line is told it takes ("one reference").
  size_t args = 0;
  std::string_view takes;
  /// One more argument it may take: a plain word (`enabled REF [Type]`) or any value
  /// (`clickable Type.Operation [ARG]`); never an operator.
  enum class Optional { None, Word, Value } optional = Optional::None;
  /// Vector parts compare modulo 360 (rotations).
  bool angles = false;
  Value (*value)(Run& run, const Query& query) = nullptr;
  /// The reference's line: the query as written, and what its value is.
  std::string_view form;
  std::string_view help;
};

const std::vector<QueryRow>& queryTable();
/// The row of a query keyword; null for none (a reference written alone).
const QueryRow* findQuery(std::string_view name);

/// Reads a query at tokens[i] (a keyword with its arguments, or a reference alone); advances i past
/// it. Returns the error text, empty when read.
std::string parseQuery(const std::vector<Token>& tokens, size_t& i, Query& q);
/// The query's value now.
Value queryValue(Run& run, const Query& query);
/// Whether the query's vector parts compare modulo 360.
bool comparesAngles(const Query& query);

/// Whether a plain word is one of the comparison operators.
bool isOperator(const Token& t);

}  // namespace mp::scenario
