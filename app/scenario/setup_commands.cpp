// Set-up: the seed, the frame time, the progress store, the analytics client, the ad networks,
// restarting the game, kept values and the screen size.
#include "app/scenario/commands.h"
#include "app/scenario/queries.h"
#include "app/scenario/values.h"
#include "platform/ad_simulation.h"
#include "platform/analytics.h"
#include "platform/random.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace mp::scenario {

namespace {
// A quoted word is text, so it does not count as a keyword even when the letters match.
bool is(const Token& t, std::string_view word) { return !t.quoted && t.text == word; }
}  // namespace

void seedCommand(Run& run, const Command& c) {
  // A kept value ($NAME) is checked here; a written number was checked by the parser. Outside
  // 0..2^53 the conversion would be undefined.
  double n = number(run, c.args[0]);
  // Written as a negated range so that NaN, for which both comparisons are false, is refused too.
  if (!(n >= 0 && n <= 9007199254740992.0)) fail("'seed' takes a whole number, 0 or more");
  // Kept in the settings for an engine built by a later restart; the call below reseeds the
  // running game.
  run.settings().seed = static_cast<uint64_t>(n);
  Random::seed(run.settings().seed);
}

void frameTimeCommand(Run& run, const Command& c) {
  double dt = number(run, c.args[0]);
  if (!(dt >= Engine::kMinFrameTime && dt <= Engine::kMaxFrameTime))
    fail("the frame time must be from 0.0001 to 60 seconds");
  static_assert(Engine::kMinFrameTime == 1e-4 && Engine::kMaxFrameTime == 60, "the message above names the bounds");
  // Set in both places: the settings serve the next restart, the engine call the current game.
  run.settings().frameTime = dt;
  run.engine().setFrameTime(dt);
}

// Checks the shape of the command and returns an empty string when it is right. The number itself
// waits for storeCommand, since a $NAME has no value while parsing.
std::string parseStore(const Tokens&, Command& c) {
  const auto& a = c.args;
  if (is(a[0], "set")) {
    if (a.size() != 4 || (!is(a[2], "int") && !is(a[2], "float"))) return "'store set' takes KEY int|float VALUE";
    if (!isNumberLike(a[3])) return "'store set' takes a number, not '" + a[3].text + "'";
    return {};
  }
  if (is(a[0], "delete")) return a.size() == 2 ? "" : "'store delete' takes a key";
  if (is(a[0], "clear")) return a.size() == 1 ? "" : "'store clear' takes nothing";
  return "'store' takes set, delete or clear";
}

// Relies on parseStore having checked the words, so whatever is neither set nor delete is taken as
// clear.
void storeCommand(Run& run, const Command& c) {
  const auto& a = c.args;
  if (a[0].text == "set") {
    double n = number(run, a[3]);
    if (a[2].text == "int") {
      // The floor test refuses fractions and NaN, and the bounds keep the cast defined: 2147483647
      // passes, 2147483648 does not.
      if (n != std::floor(n) || n < -2147483648.0 || n > 2147483647.0) fail("an int entry takes a whole 32-bit number");
      run.store().setInt(a[1].text, static_cast<int32_t>(n));
    } else {
      run.store().setFloat(a[1].text, toFloat(n, q(a[3].text)));
    }
  } else if (a[0].text == "delete") {
    run.store().deleteKey(a[1].text);
  } else {
    run.store().deleteAll();
  }
}

void analyticsCommand(Run& run, const Command& c) { AnalyticsClient::setFailing(flag(run, c.args[1])); }

void adsCommand(Run&, const Command& c) {
  // An empty answer means the option was accepted.
  std::string err = AdSimulation::set(c.args[0].text, c.args[1].text, c.args[2].text);
  if (!err.empty()) fail(err + " (see motorpool run --help-ads)");
}

// Values kept by `let` and the store survive this, but a reference taken from run.engine() before
// the call is dead after it.
void restartCommand(Run& run, const Command&) { run.restartGame(); }

std::string parseLet(const Tokens& tokens, Command& c) {
  const auto& a = c.args;
  auto identChar = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
  // A name has the characters the resolver reads after '$', so a later $NAME reads back the whole
  // of it.
  if (a[0].quoted || a[0].text.empty() || std::isdigit(static_cast<unsigned char>(a[0].text[0])) ||
      !std::all_of(a[0].text.begin(), a[0].text.end(), identChar))
    return "'let' takes NAME QUERY [OP NUMBER]";
  c.name = a[0].text;
  // Tokens 0 and 1 are the verb and the name. parseQuery moves i past what it read, so in a query
  // followed by "+ 5" it then stands on the "+", with exactly two tokens left.
  size_t i = 2;
  if (auto e = parseQuery(tokens, i, c.query); !e.empty()) return e;
  // letOp stays empty here, which tells letCommand to keep the query's value unchanged.
  if (i == tokens.size()) return {};
  if (tokens.size() != i + 2 || tokens[i].quoted ||
      (tokens[i].text != "+" && tokens[i].text != "-" && tokens[i].text != "*" && tokens[i].text != "/"))
    return "'let' takes NAME QUERY [OP NUMBER], OP one of + - * /";
  if (!isNumberLike(tokens[i + 1])) return "'let' takes a number or a $NAME after '" + tokens[i].text + "'";
  c.letOp = tokens[i].text;
  c.letOperand = tokens[i + 1];
  return {};
}

void letCommand(Run& run, const Command& c) {
  Value v = queryValue(run, c.query);
  if (!c.letOp.empty()) {
    const std::string& op = c.letOp;
    // The operand is evaluated now, so a $NAME gives its value at this point of the run. parseLet
    // sets it whenever it sets letOp, so it is present.
    Value r = argValue(run, *c.letOperand);
    auto apply = [&](double x, double y) -> double {
      if (op == "+") return x + y;
      if (op == "-") return x - y;
      if (op == "*") return x * y;
      // Vectors use this too, part by part, so a single zero in a divisor vector fails the whole
      // command.
      if (y == 0) fail("division by zero in 'let " + c.name + "'");
      return x / y;
    };
    // Two vectors are combined part by part: (1, 2, 3) * (2, 2, 0) gives (2, 4, 0). The vector has
    // to come first, as a number on the left refuses a vector operand.
    if (v.kind() == Value::Kind::Vector) {
      Vec3 x = v.asVector(), y;
      if (r.kind() == Value::Kind::Vector) y = r.asVector();
      else if (r.isNumber()) y = Vec3(toFloat(r.asNumber(), "the operand of 'let " + c.name + "'"));
      else fail("a vector works with a number or a vector, not a " + std::string(Value::kindName(r.kind())));
      const std::string what = "a part of 'let " + c.name + "'";
      v = Value::vector(Vec3(toFloat(apply(x.x, y.x), what), toFloat(apply(x.y, y.y), what),
                             toFloat(apply(x.z, y.z), what)));
    } else {
      std::optional<double> x;
      if (v.isNumber()) x = v.asNumber();
      else if (v.kind() == Value::Kind::Text) x = textNumber(v.asText());
      if (!x) fail(q(op) + " works on numbers and vectors, not on " + v.toString());
      if (!r.isNumber()) fail(q(op) + " takes a number, not a " + std::string(Value::kindName(r.kind())));
      double res = apply(*x, r.asNumber());
      // The result stays an integer only when both sides are integers and the operator is not a
      // division: 7 * 2 is the integer 14, while 7 / 2 is 3.5 and 6 / 2 a plain number.
      bool whole = (v.kind() == Value::Kind::Int) && r.kind() == Value::Kind::Int && op != "/";
      v = whole ? Value::integer(static_cast<int64_t>(res)) : Value::number(res);
    }
  }
  // Stored last, so a command that fails leaves an earlier value of the name in place, and the
  // operand can still read that value before it is replaced.
  run.kept[c.name] = v;
}

void screenCommand(Run& run, const Command& c) {
  double w = number(run, c.args[0]), h = number(run, c.args[1]);
  // Zero, negative sizes and NaN all fail this test.
  if (!(w > 0 && h > 0)) fail("the screen size must be more than 0 pixels");
  run.settings().screenWidth = static_cast<float>(w);
  run.settings().screenHeight = static_cast<float>(h);
  // The engine gets the floats just stored, so the current game and one started by a restart use
  // the same size.
  run.engine().setScreenSize(run.settings().screenWidth, run.settings().screenHeight);
}

// The parser takes `content` from the first line and keeps it out of the commands that run.
void contentCommand(Run&, const Command&) {}

}  // namespace mp::scenario
