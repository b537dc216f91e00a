#include "app/scenario_parser.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <set>

namespace mp::scenario {

namespace {

using Tokens = std::vector<Token>;

bool is(const Token& t, std::string_view word) { return !t.quoted && t.text == word; }

std::string quoteWord(std::string_view w) { return "'" + std::string(w) + "'"; }

const std::set<std::string, std::less<>> kOneRefQueries = {
    "active", "inactive", "visible", "text", "fill", "value", "on", "position", "rotation",
    "local-position", "local-rotation", "scale", "tag", "len", "exists"};
const std::set<std::string, std::less<>> kNoArgQueries = {"screen-width", "screen-height", "timescale",
                                                          "listener-volume", "quality", "scene"};
const std::set<std::string, std::less<>> kOps = {"==", "!=", "<", "<=", ">", ">=", "~=", "starts", "contains"};

/// Reads a query starting at tokens[i]; advances i past it.
std::string parseQuery(const Tokens& t, size_t& i, Query& q) {
  if (i >= t.size()) return "a query is missing";
  const Token& head = t[i];
  auto take = [&](size_t n, const char* what) -> std::string {
    if (i + 1 + n > t.size()) return quoteWord(head.text) + " takes " + what;
    q.kind = head.text;
    q.args.assign(t.begin() + static_cast<long>(i) + 1, t.begin() + static_cast<long>(i + 1 + n));
    for (auto& a : q.args)
      if (!a.quoted && kOps.count(a.text)) return quoteWord(head.text) + " takes " + what;
    i += 1 + n;
    return {};
  };
  if (!head.quoted) {
    if (kOneRefQueries.count(head.text)) return take(1, "one reference");
    if (kNoArgQueries.count(head.text)) return take(0, "nothing");
    if (head.text == "distance") return take(2, "two references");
    if (head.text == "param") return take(2, "a reference and a parameter name");
    if (head.text == "count") return take(1, "a type name");
    if (head.text == "store") return take(1, "a key");
    if (head.text == "enabled") {
      // enabled REF [Type]: a second plain word that is no operator names the type.
      bool typed = i + 2 < t.size() && !t[i + 2].quoted && !kOps.count(t[i + 2].text) &&
                   !(t[i + 2].text == "within");
      return take(typed ? 2 : 1, "a reference and an optional type");
    }
  }
  q.kind = "ref";
  q.args = {head};
  ++i;
  return {};
}

std::string parseCount(const Tokens& t, size_t& i, std::optional<int>& count) {
  if (i < t.size() && is(t[i], "count")) {
    // A count past the range of int would not convert (undefined behaviour), so it is refused too.
    if (i + 1 >= t.size() || !isWholeNumber(t[i + 1].text) || t[i + 1].text[0] == '-' ||
        !(*parseNumber(t[i + 1].text) <= std::numeric_limits<int>::max()))
      return "count takes a whole number, 0 or more";
    count = static_cast<int>(*parseNumber(t[i + 1].text));
    i += 2;
  }
  return {};
}

std::string parseCondition(const Tokens& t, size_t i, Condition& c) {
  if (i >= t.size()) return "a condition is missing";
  if (is(t[i], "no")) {
    c.negated = true;
    ++i;
    if (i >= t.size()) return "'no' takes log, log-prefix, event, ad, opened or quit";
  }
  const Token& head = t[i];
  auto textArg = [&](std::string_view what) -> std::string {
    if (i >= t.size() || (!t[i].quoted && t[i].text == "count")) return std::string(what) + " is missing";
    c.texts.push_back(t[i].text);
    ++i;
    return {};
  };
  auto rest = [&]() -> std::string {
    if (i < t.size()) return "unexpected " + quoteWord(t[i].text);
    return {};
  };
  if (is(head, "log") || is(head, "log-prefix")) {
    c.kind = is(head, "log") ? Condition::Kind::Log : Condition::Kind::LogPrefix;
    ++i;
    if (c.kind == Condition::Kind::Log && i < t.size() && !t[i].quoted) {
      if (t[i].text == "info") c.level = LogLevel::Info, ++i;
      else if (t[i].text == "warning") c.level = LogLevel::Warning, ++i;
      else if (t[i].text == "error") c.level = LogLevel::Error, ++i;
    }
    if (auto e = textArg("the log text"); !e.empty()) return e;
    if (!c.negated)
      if (auto e = parseCount(t, i, c.count); !e.empty()) return e;
    return rest();
  }
  if (is(head, "log-order")) {
    if (c.negated) return "'no' does not go with log-order";
    c.kind = Condition::Kind::LogOrder;
    for (++i; i < t.size(); ++i) c.texts.push_back(t[i].text);
    if (c.texts.empty()) return "log-order takes one or more texts";
    return {};
  }
  if (is(head, "event") || is(head, "ad")) {
    c.kind = is(head, "event") ? Condition::Kind::Event : Condition::Kind::Ad;
    ++i;
    if (auto e = textArg(c.kind == Condition::Kind::Event ? "the event name" : "the ad operation"); !e.empty()) return e;
    if (!c.negated)
      if (auto e = parseCount(t, i, c.count); !e.empty()) return e;
    return rest();
  }
  if (is(head, "opened")) {
    c.kind = Condition::Kind::Opened;
    ++i;
    if (i < t.size() && !is(t[i], "count")) c.texts.push_back(t[i++].text);
    if (!c.negated)
      if (auto e = parseCount(t, i, c.count); !e.empty()) return e;
    return rest();
  }
  if (is(head, "quit")) {
    c.kind = Condition::Kind::Quit;
    ++i;
    return rest();
  }
  if (c.negated) return "'no' takes log, log-prefix, event, ad, opened or quit";
  c.kind = Condition::Kind::Query;
  if (auto e = parseQuery(t, i, c.query); !e.empty()) return e;
  if (i >= t.size()) return {};
  if (t[i].quoted || !kOps.count(t[i].text)) return "unexpected " + quoteWord(t[i].text) + " (an operator was expected)";
  c.op = t[i].text;
  ++i;
  c.operand.assign(t.begin() + static_cast<long>(i), t.end());
  if (c.operand.empty()) return quoteWord(c.op) + " takes a value";
  size_t maxTokens = c.op == "~=" ? 5 : 4;
  if (c.operand.size() > maxTokens) return "too many values after " + quoteWord(c.op);
  if (c.operand.size() > 1)
    for (auto& o : c.operand)
      if (!isNumberLike(o)) return "values after " + quoteWord(c.op) + " take numbers (a vector or a colour)";
  return {};
}

std::string wantCount(const Command& c, size_t lo, size_t hi, const char* form) {
  if (c.args.size() < lo || c.args.size() > hi) return quoteWord(c.verb) + " takes " + form;
  return {};
}

std::string wantNumbers(const Command& c, size_t from, size_t to, const char* form) {
  for (size_t k = from; k < to && k < c.args.size(); ++k)
    if (!isNumberLike(c.args[k])) return quoteWord(c.verb) + " takes " + form + ", not " + quoteWord(c.args[k].text);
  return {};
}

}  // namespace

bool isNumberLike(const Token& t) {
  if (t.quoted) return false;
  if (!t.text.empty() && t.text[0] == '$') return t.text.size() > 1;
  return parseNumber(t.text).has_value();
}

std::string parseCommand(const Tokens& tokens, Command& c) {
  if (tokens.empty()) return "empty command";
  if (tokens[0].quoted) return "a command is missing before " + quoteWord(tokens[0].text);
  c.verb = tokens[0].text;
  c.args.assign(tokens.begin() + 1, tokens.end());
  const std::string& v = c.verb;
  const auto& a = c.args;
  // Up to 2^53, the whole numbers a double holds exactly; beyond, the runner's conversion to a
  // count or a seed would be undefined.
  auto whole = [&](size_t k, const char* what) -> std::string {
    if (k >= a.size() || (!(a[k].text.size() > 1 && a[k].text[0] == '$') &&
                          (a[k].quoted || !isWholeNumber(a[k].text) || a[k].text[0] == '-' ||
                           !(*parseNumber(a[k].text) <= 9007199254740992.0))))
      return quoteWord(v) + " takes " + what;
    return {};
  };
  auto oneOf = [&](size_t k, std::initializer_list<const char*> words, const char* form) -> std::string {
    if (k < a.size() && !a[k].quoted && a[k].text.size() > 1 && a[k].text[0] == '$' && words.size() == 2 &&
        std::string_view(*words.begin()) == "true")
      return {};  // a kept boolean
    if (k < a.size() && !a[k].quoted)
      for (const char* w : words)
        if (a[k].text == w) return {};
    return quoteWord(v) + " takes " + form;
  };

  if (v == "seed") {
    if (auto e = wantCount(c, 1, 1, "a whole number"); !e.empty()) return e;
    return whole(0, "a whole number, 0 or more");
  }
  if (v == "frame-time" || v == "wait") {
    if (auto e = wantCount(c, 1, 1, "a number of seconds"); !e.empty()) return e;
    return wantNumbers(c, 0, 1, "a number of seconds");
  }
  if (v == "frames") {
    if (auto e = wantCount(c, 1, 1, "a number of frames"); !e.empty()) return e;
    return whole(0, "a whole number of frames, 0 or more");
  }
  if (v == "store") {
    if (a.empty()) return "'store' takes set, delete or clear";
    if (is(a[0], "set")) {
      if (a.size() != 4 || (!is(a[2], "int") && !is(a[2], "float"))) return "'store set' takes KEY int|float VALUE";
      if (!isNumberLike(a[3])) return "'store set' takes a number, not " + quoteWord(a[3].text);
      return {};
    }
    if (is(a[0], "delete")) return a.size() == 2 ? "" : "'store delete' takes a key";
    if (is(a[0], "clear")) return a.size() == 1 ? "" : "'store clear' takes nothing";
    return "'store' takes set, delete or clear";
  }
  if (v == "analytics") {
    if (a.size() != 2 || !is(a[0], "fail")) return "'analytics' takes fail true|false";
    return oneOf(1, {"true", "false"}, "fail true|false");
  }
  if (v == "ads") return wantCount(c, 3, 3, "NETWORK OPTION VALUE");
  if (v == "restart" || v == "boot" || v == "mark") return wantCount(c, 0, 0, "nothing");
  if (v == "content") return wantCount(c, 1, 1, "a folder");
  if (v == "screen") {
    if (auto e = wantCount(c, 2, 2, "a width and a height"); !e.empty()) return e;
    return wantNumbers(c, 0, 2, "a width and a height in pixels");
  }
  if (v == "assume" || v == "expect") return parseCondition(tokens, 1, c.cond);
  if (v == "until") {
    if (a.size() < 3 || !is(a[a.size() - 2], "within")) return "'until' takes CONDITION within SECONDS";
    if (!isNumberLike(a.back())) return "'until' takes a number of seconds after 'within'";
    Tokens condTokens(tokens.begin(), tokens.end() - 2);
    return parseCondition(condTokens, 1, c.cond);
  }
  if (v == "let") {
    auto identChar = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
    if (a.empty() || a[0].quoted || a[0].text.empty() || std::isdigit(static_cast<unsigned char>(a[0].text[0])) ||
        !std::all_of(a[0].text.begin(), a[0].text.end(), identChar))
      return "'let' takes NAME QUERY [OP NUMBER]";
    c.name = a[0].text;
    size_t i = 2;
    if (auto e = parseQuery(tokens, i, c.query); !e.empty()) return e;
    if (i == tokens.size()) return {};
    if (tokens.size() != i + 2 || tokens[i].quoted ||
        (tokens[i].text != "+" && tokens[i].text != "-" && tokens[i].text != "*" && tokens[i].text != "/"))
      return "'let' takes NAME QUERY [OP NUMBER], OP one of + - * /";
    if (!isNumberLike(tokens[i + 1])) return "'let' takes a number or a $NAME after " + quoteWord(tokens[i].text);
    c.letOp = tokens[i].text;
    c.letOperand = tokens[i + 1];
    return {};
  }
  if (v == "load") {
    if (auto e = wantCount(c, 1, 2, "SCENE [awake]"); !e.empty()) return e;
    if (a.size() == 2) return oneOf(1, {"awake"}, "SCENE [awake]");
    return {};
  }
  if (v == "press") return wantCount(c, 1, 2, "Type.Operation [ARG]");
  if (v == "click" || v == "activate" || v == "deactivate") return wantCount(c, 1, 1, "one reference");
  if (v == "slide") return wantCount(c, 2, 2, "REF VALUE");
  if (v == "toggle") {
    if (auto e = wantCount(c, 2, 2, "REF true|false"); !e.empty()) return e;
    return oneOf(1, {"true", "false"}, "REF true|false");
  }
  if (v == "axis") {
    if (auto e = wantCount(c, 2, 2, "Horizontal|Vertical VALUE"); !e.empty()) return e;
    if (auto e = oneOf(0, {"Horizontal", "Vertical"}, "Horizontal|Vertical VALUE"); !e.empty()) return e;
    return wantNumbers(c, 1, 2, "a number");
  }
  if (v == "key") {
    if (auto e = wantCount(c, 2, 2, "down|up|tap KEY"); !e.empty()) return e;
    return oneOf(0, {"down", "up", "tap"}, "down|up|tap KEY");
  }
  if (v == "drive") {
    if (auto e = wantCount(c, 3, 3, "THROTTLE STEER BRAKE"); !e.empty()) return e;
    return wantNumbers(c, 0, 3, "three numbers");
  }
  if (v == "pointer") {
    if (auto e = wantCount(c, 2, 3, "X Y [down|up]"); !e.empty()) return e;
    if (auto e = wantNumbers(c, 0, 2, "two numbers"); !e.empty()) return e;
    if (a.size() == 3) return oneOf(2, {"down", "up"}, "X Y [down|up]");
    return {};
  }
  if (v == "autopilot") {
    if (auto e = wantCount(c, 1, 1, "on|off"); !e.empty()) return e;
    return oneOf(0, {"on", "off"}, "on|off");
  }
  if (v == "call") {
    if (a.empty()) return "'call' takes Type.Operation [ARG...]";
    return {};
  }
  if (v == "set") {
    if (a.size() < 2) return "'set' takes EXPR VALUE";
    if (!a[0].quoted && (a[0].text == "position" || a[0].text == "rotation" || a[0].text == "local-position" ||
                         a[0].text == "local-rotation" || a[0].text == "scale")) {
      if (a.size() != 5) return "'set " + a[0].text + "' takes REF X Y Z";
      return wantNumbers(c, 2, 5, "three numbers");
    }
    if (is(a[0], "tag")) return a.size() == 3 ? "" : "'set tag' takes REF \"TAG\"";
    if (is(a[0], "timescale")) {
      if (a.size() != 2) return "'set timescale' takes a number";
      return wantNumbers(c, 1, 2, "a number");
    }
    // A vector or colour field may also be given its three or four numbers.
    if (a.size() > 2 && (a.size() > 5 || !std::all_of(a.begin() + 1, a.end(), isNumberLike)))
      return "'set' takes EXPR VALUE";
    return {};
  }
  if (v == "place") {
    // place REF at X Y Z [yaw DEG] | place REF at $P | place REF at REF2 [offset X Y Z] [aligned]
    if (a.size() < 3 || !is(a[1], "at")) return "'place' takes REF at X Y Z [yaw DEG], REF at $P or REF at REF2 [offset X Y Z] [aligned]";
    if (a.size() >= 5 && isNumberLike(a[2]) && isNumberLike(a[3]) && isNumberLike(a[4])) {
      if (a.size() == 5) return {};
      if (a.size() == 7 && is(a[5], "yaw") && isNumberLike(a[6])) return {};
      return "'place REF at X Y Z' takes only [yaw DEG] after it";
    }
    size_t i = 3;
    if (i < a.size() && is(a[i], "offset")) {
      if (a.size() < i + 4 || !isNumberLike(a[i + 1]) || !isNumberLike(a[i + 2]) || !isNumberLike(a[i + 3]))
        return "'offset' takes X Y Z";
      i += 4;
    }
    if (i < a.size() && is(a[i], "aligned")) ++i;
    if (i != a.size()) return "unexpected " + quoteWord(a[i].text) + " after 'place REF at REF2'";
    return {};
  }
  return "unknown command " + quoteWord(v);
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
    Tokens tokens = tokenize(line, err);
    if (!err.empty()) {
      r.errorLine = lineNo, r.error = err;
      return r;
    }
    if (tokens.empty()) {
      if (end == text.size()) break;
      continue;
    }
    Command c;
    c.line = lineNo;
    size_t b = line.find_first_not_of(" \t\r");
    size_t e = line.find_last_not_of(" \t\r");
    c.source = std::string(line.substr(b, e - b + 1));
    err = parseCommand(tokens, c);
    if (err.empty() && c.verb == "content") {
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
