// The scenario language's commands as parsed from their lines: the verb, its arguments checked
// for count and form, and the conditions of `expect`, `assume` and `until`. What the arguments
// refer to is resolved when the line runs.
#pragma once

#include "app/scenario_lexer.h"
#include "platform/log.h"

#include <optional>
#include <string>
#include <vector>

namespace mp::scenario {

/// A query as written: a keyword (`active`, `position`, `store`, ...) with its arguments, or
/// "ref" for a reference, field, static or `$NAME` given alone.
struct Query {
  std::string kind;
  std::vector<Token> args;
};

/// What `expect`, `assume` and `until` check.
struct Condition {
  /// Query, or the expectation on a record that `word` names (Record: one with no kind of its own).
  enum class Kind { Query, Log, LogPrefix, LogOrder, Event, Ad, Opened, Quit, Record };
  Kind kind = Kind::Query;
  std::string word;      ///< the record expectation's word: `log`, `event`, ...
  bool negated = false;  ///< `no log ...`, `no event ...`
  Query query;
  std::string op;              ///< empty: the query must be true
  std::vector<Token> operand;  ///< the value compared with (three numbers for a vector), then TOL
  std::optional<LogLevel> level;
  std::vector<std::string> texts;  ///< TEXT, NAME, URL, the lines of log-order, or NETWORK and WHAT
  std::optional<int> count;
};

struct Command {
  int line = 0;
  std::string source;  ///< the line as written, without surrounding blanks
  std::string verb;
  std::vector<Token> args;  ///< the tokens after the verb
  Condition cond;           ///< expect, assume, until
  double within = 0;        ///< until
  // let NAME QUERY [OP OPERAND]
  std::string name;
  Query query;
  std::string letOp;
  std::optional<Token> letOperand;
};

struct ParseResult {
  std::vector<Command> commands;
  /// `content DIR` on the first command line: the content folder, as written.
  std::optional<std::string> contentDir;
  int errorLine = 0;  ///< 0: no error
  std::string error;
};

/// Parses a whole file; stops at the first faulty line.
ParseResult parseScenario(std::string_view text);
/// Parses one line's tokens; returns the error text (empty when parsed).
std::string parseCommand(const std::vector<Token>& tokens, Command& out);

/// Whether a token is a number or a `$NAME` standing for one.
bool isNumberLike(const Token& t);

}  // namespace mp::scenario
