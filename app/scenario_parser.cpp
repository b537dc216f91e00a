/*
 * Turns scenario text into commands, checking each line against its row in the verb table.
 * parseScenario cuts and tokenizes the lines; parseCommand then looks up the verb, checks the
 * argument count, checks the form of the arguments and finally runs the row's own parser if it has
 * one. Errors travel as texts, an empty one meaning success.
 */
#include "app/scenario_parser.h"

#include "app/scenario/verb_table.h"

namespace mp::scenario {

namespace {

bool isChoice(const Token& t, std::string_view choices) {
  // A kept boolean stands where true or false does.
  if (choices == "true|false" && !t.quoted && t.text.size() > 1 && t.text[0] == '$') return true;
  if (t.quoted) return false;
  while (!choices.empty()) {
    size_t bar = choices.find('|');
    // When no bar is left, substr takes the whole rest, so the last choice is compared before the
    // loop ends.
    if (choices.substr(0, bar) == t.text) return true;
    if (bar == std::string_view::npos) break;
    choices.remove_prefix(bar + 1);
  }
  return false;
}

/// Up to 2^53, the whole numbers a double holds exactly; beyond, the runner's conversion to a
/// count or a seed would be undefined. A `$NAME` is checked when the line runs.
bool isCount(const Token& t) {
  if (!t.quoted && t.text.size() > 1 && t.text[0] == '$') return true;
  // The order matters: isWholeNumber proves that the text is not empty and parses, which the index
  // and the dereference after it rely on.
  return !t.quoted && isWholeNumber(t.text) && t.text[0] != '-' && *parseNumber(t.text) <= 9007199254740992.0;
}

std::string checkRule(const VerbRow& row, const ArgRule& rule, const Token& t) {
  std::string takes = "'" + std::string(row.name) + "' takes ";
  switch (rule.kind) {
    case ArgRule::Kind::Any: return {};
    case ArgRule::Kind::Whole: return isCount(t) ? "" : takes + rule.form;
    case ArgRule::Kind::Number: return isNumberLike(t) ? "" : takes + rule.form + ", not '" + t.text + "'";
    case ArgRule::Kind::Choice: return isChoice(t, rule.form) ? "" : takes + std::string(row.takes);
  }
  return {};
}

}  // namespace

bool isNumberLike(const Token& t) {
  if (t.quoted) return false;
  if (!t.text.empty() && t.text[0] == '$') return t.text.size() > 1;
  return parseNumber(t.text).has_value();
}

// Leaves line and source to the caller. After an error, c may already hold the verb and arguments.
std::string parseCommand(const std::vector<Token>& tokens, Command& c) {
  if (tokens.empty()) return "empty command";
  if (tokens[0].quoted) return "a command is missing before '" + tokens[0].text + "'";
  c.verb = tokens[0].text;
  c.args.assign(tokens.begin() + 1, tokens.end());
  const VerbRow* row = findVerb(c.verb);
  if (!row) return "unknown command '" + c.verb + "'";
  if (c.args.size() < row->minArgs || c.args.size() > row->maxArgs)
    return "'" + c.verb + "' takes " + std::string(row->takes);
  // Rules go by position: arguments past the last rule are not checked here, and rules for omitted
  // arguments are skipped.
  for (size_t k = 0; k < row->rules.size() && k < c.args.size(); ++k)
    if (auto e = checkRule(*row, row->rules[k], c.args[k]); !e.empty()) return e;
  return row->parse ? row->parse(tokens, c) : std::string();
}

ParseResult parseScenario(std::string_view text) {
  ParseResult r;
  int lineNo = 0;
  size_t pos = 0;
  bool first = true;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    ++lineNo;
    pos = end + 1;
    std::string err;
    std::vector<Token> tokens = tokenize(line, err);
    if (!err.empty()) {
      // Commands parsed before the faulty line stay in the result, so callers must test errorLine
      // before using them.
      r.errorLine = lineNo, r.error = err;
      return r;
    }
    if (tokens.empty()) {
      if (end == text.size()) break;
      continue;
    }
    Command c;
    c.line = lineNo;
    // At least one token exists here, so both searches find a character.
    size_t b = line.find_first_not_of(" \t\r");
    size_t e = line.find_last_not_of(" \t\r");
    c.source = std::string(line.substr(b, e - b + 1));
    err = parseCommand(tokens, c);
    if (err.empty() && c.verb == "content") {
      // Blank and comment lines may come before it, as they leave first set. A second content line
      // fails, because the first one cleared it.
      if (!first) err = "'content' goes on the first command line of a file";
      else r.contentDir = c.args[0].text;
    }
    if (!err.empty()) {
      r.errorLine = lineNo, r.error = err;
      return r;
    }
    first = false;
    if (c.verb != "content") r.commands.push_back(std::move(c));
    if (end == text.size()) break;
  }
  return r;
}

}  // namespace mp::scenario
