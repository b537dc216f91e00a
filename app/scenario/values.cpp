/*
 * Reads the tokens of a scenario line as typed values and decides whether a value satisfies an
 * operator and its operand. In argValue the wanted type, when one is given, settles what a quoted
 * or plain word means; number and flag serve callers that need one fixed type. compare builds its
 * right side from the same pieces, then tries the kinds in a fixed order, each branch returning
 * before a later one could read the pair differently. Code after a call to fail relies on that
 * call not returning.
 */
#include "app/scenario/values.h"

#include "app/scenario/references.h"
#include "app/scenario_lexer.h"
#include "platform/content.h"
#include "platform/engine.h"

#include <limits>
#include <cmath>

namespace mp::scenario {

namespace {

// A component stands for its object, so references to two components of one object compare equal.
// A null lookup comes back as null.
Entity* objectEntity(const Value& v) {
  Entity* e = HandleTable::lookup(v.asRef());
  if (auto* c = dynamic_cast<Component*>(e)) return &c->gameObject();
  return e;
}

// fmod leaves a value between -360 and 360, so one turn added or taken is enough to reach
// -180..180: 359 against 1 gives 358, then -2.
double angleDiff(double a, double b) {
  double d = std::fmod(a - b, 360.0);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return d;
}

// Anything but a vector is read as a colour, so callers must check the kind first.
std::vector<double> partsOf(const Value& v) {
  if (v.kind() == Value::Kind::Vector) return {v.asVector().x, v.asVector().y, v.asVector().z};
  return {v.asColor().r, v.asColor().g, v.asColor().b, v.asColor().a};
}

}  // namespace

double number(Run& run, const Token& t) {
  if (isKeptName(t)) {
    Value v = valueOf(resolve(run, t));
    if (!v.isNumber()) fail(t.text + " holds a " + Value::kindName(v.kind()) + ", not a number");
    return v.asNumber();
  }
  auto n = parseNumber(t.text);
  if (!n || t.quoted) fail("a number was expected, not " + q(t.text));
  return *n;
}

float toFloat(double d, const std::string& what) {
  // Must come before the cast, which is undefined for a double beyond the float's range. isfinite
  // is what catches NaN, since NaN compares false with the limit.
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
    fail(what + " is not finite as a float (the game's numbers are floats, up to about 3.4e38)");
  return static_cast<float>(d);
}

float floatNumber(Run& run, const Token& t) { return toFloat(number(run, t), q(t.text)); }

bool flag(Run& run, const Token& t) {
  if (isKeptName(t)) {
    Value v = valueOf(resolve(run, t));
    if (v.kind() != Value::Kind::Bool) fail(t.text + " holds a " + Value::kindName(v.kind()) + ", not true or false");
    return v.asBool();
  }
  return t.text == "true";
}

Value argValue(Run& run, const Token& t, const TypeDesc* want) {
  bool wantsRef = want && want->isRef();
  // Quoted tokens are settled before the literals below, so a quoted null, true or 5 is taken as a
  // name or a text.
  if (t.quoted) {
    if (wantsRef) return valueOf(resolve(run, t));
    if (want && want->isClip()) {
      std::string err;
      const AudioClip* clip = run.engine().content().clip(t.text, err);
      if (!clip) fail(err.empty() ? "no clip " + q(t.text) : run.withinContent(err));
      return Value::clip(clip);
    }
    if (want && want->isTexture()) {
      std::string err;
      Texture* tex = run.engine().content().texture(t.text, err);
      if (!tex) fail(run.withinContent(err));
      return Value::texture(tex);
    }
    return Value::text(t.text);
  }
  if (t.text == "null") return Value();
  if (t.text == "true") return Value::boolean(true);
  if (t.text == "false") return Value::boolean(false);
  if (auto n = parseNumber(t.text)) {
    // Doubles hold whole numbers exactly up to 2^53, about 9.007e15, so from 9e15 on the value
    // stays a double.
    if (isWholeNumber(t.text) && std::abs(*n) < 9e15) return Value::integer(static_cast<int64_t>(*n));
    return Value::number(*n);
  }
  if (isPathLike(t) || wantsRef) return valueOf(resolve(run, t));
  // Reads the plain word again as if quoted. The quoted branch returns or fails for both types, so
  // this recurses once.
  if (want && (want->isClip() || want->isTexture())) return argValue(run, Token{t.text, true}, want);
  return Value::text(t.text);
}

std::optional<double> textNumber(const std::string& s) {
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  if (b == std::string::npos) return std::nullopt;
  return parseNumber(std::string_view(s).substr(b, e - b + 1));
}

bool compare(Run& run, const Value& left, std::string_view op, const std::vector<Token>& operand, bool angles,
             std::string& got) {
  got = left.toString();
  double tol = kDefaultTolerance;
  bool ordering = op == "<" || op == "<=" || op == ">" || op == ">=";
  bool approx = op == "~=";
  // Operators other than equality and inequality end here as an error, which is how vectors and
  // colours reject `<`.
  auto eqOrNe = [&](bool equal) {
    if (op == "==" || approx) return equal;
    if (op == "!=") return !equal;
    fail(q(op) + " does not compare a " + Value::kindName(left.kind()));
  };
  // A value written as one token (a number, a reference, $NAME) may be followed by a tolerance.
  auto oneValueAndTolerance = [&] {
    if (operand.size() == 2) {
      if (!approx) fail("a tolerance goes only with '~='");
      tol = number(run, operand[1]);
    } else if (operand.size() != 1) {
      fail("a " + std::string(Value::kindName(left.kind())) + " compares with one value");
    }
  };

  // Vectors and colours: their parts as numbers, or a value that holds one, then a tolerance.
  if (left.kind() == Value::Kind::Vector || left.kind() == Value::Kind::Color) {
    size_t parts = left.kind() == Value::Kind::Vector ? 3 : 4;
    std::string kind = Value::kindName(left.kind());
    std::vector<double> want;
    // Two tokens are a kept value with a tolerance only if the first is not a number: `$P 0.5`
    // comes here, while `1 2` goes on to the count check and fails.
    if (operand.size() == 1 || (operand.size() == 2 && !parseNumber(operand[0].text))) {
      oneValueAndTolerance();
      Value r = argValue(run, operand[0]);
      if (r.kind() != left.kind())
        fail("a " + kind + " compares with " + std::to_string(parts) + " numbers or a kept " + kind);
      want = partsOf(r);
    } else {
      // For a vector, `~= 1 2 3 0.5` has four tokens and the last is the tolerance; with `==` the
      // limit stays three.
      if (operand.size() < parts || operand.size() > parts + (approx ? 1 : 0))
        fail("a " + kind + " compares with " + std::to_string(parts) + " numbers" +
             (approx ? " and an optional tolerance" : ""));
      for (size_t k = 0; k < parts; ++k) want.push_back(number(run, operand[k]));
      if (operand.size() > parts) tol = number(run, operand[parts]);
    }
    std::vector<double> have = partsOf(left);
    bool equal = true;
    for (size_t k = 0; k < parts; ++k) {
      double d = angles ? angleDiff(have[k], want[k]) : have[k] - want[k];
      // Each part is held to the tolerance by itself, not the length of the difference. The
      // negated <= makes a NaN part count as different.
      if (!(std::abs(d) <= tol)) equal = false;
    }
    return eqOrNe(equal);
  }

  oneValueAndTolerance();
  const Token& rt = operand[0];
  // argValue gets no wanted type here and would turn a quoted path into a text, so with a
  // reference on the left the token is resolved instead.
  Value right = left.kind() == Value::Kind::Ref && (rt.quoted || isPathLike(rt)) ? valueOf(resolve(run, rt))
                                                                                  : argValue(run, rt);
  // Works on the text forms ahead of the kind branches, so numbers, references and null can be
  // searched too.
  if (op == "starts" || op == "contains") {
    std::string l = left.toString(), r = right.toString();
    return op == "starts" ? l.rfind(r, 0) == 0 : l.find(r) != std::string::npos;
  }
  // null and references.
  if (right.kind() == Value::Kind::Null || left.kind() == Value::Kind::Null) {
    if (ordering) fail(q(op) + " does not compare with null");
    return eqOrNe(left.isNull() && right.isNull());
  }
  if (left.kind() == Value::Kind::Ref || right.kind() == Value::Kind::Ref) {
    if (ordering) fail(q(op) + " does not compare references");
    if (left.kind() != Value::Kind::Ref || right.kind() != Value::Kind::Ref)
      return eqOrNe(left.toString() == right.toString());
    return eqOrNe(objectEntity(left) == objectEntity(right));
  }
  if (left.kind() == Value::Kind::Clip) {
    if (ordering) fail(q(op) + " does not compare clips");
    return eqOrNe(left.toString() == right.toString());
  }
  if (left.kind() == Value::Kind::Texture) {
    if (ordering) fail(q(op) + " does not compare textures");
    return eqOrNe(left.toString() == right.toString());
  }
  // Enumerations: by name against a text, by number against a number.
  if (left.kind() == Value::Kind::Enum && right.kind() == Value::Kind::Text) {
    if (ordering) fail(q(op) + " compares an enumeration only with a number");
    return eqOrNe(left.toString() == right.asText());
  }
  if (left.kind() == Value::Kind::Bool || right.kind() == Value::Kind::Bool) {
    if (ordering) fail(q(op) + " does not compare booleans");
    if (left.kind() == Value::Kind::Bool && right.kind() == Value::Kind::Bool) return eqOrNe(left.asBool() == right.asBool());
    return eqOrNe(left.toString() == right.toString());
  }
  // Numbers, and a text against a number by the text's number.
  std::optional<double> l, r;
  if (left.isNumber()) l = left.asNumber();
  else if (left.kind() == Value::Kind::Text && right.isNumber()) l = textNumber(left.asText());
  if (right.isNumber()) r = right.asNumber();
  else if (right.kind() == Value::Kind::Text && left.isNumber()) r = textNumber(right.asText());
  if (left.isNumber() || right.isNumber()) {
    // One side is a text that shows no number: orderings and `==` are false and `!=` is true,
    // without an error.
    if (!l || !r) {
      if (ordering) return false;
      return eqOrNe(false);
    }
    if (op == "<") return *l < *r;
    if (op == "<=") return *l <= *r;
    if (op == ">") return *l > *r;
    if (op == ">=") return *l >= *r;
    // The default tolerance applies to `==` and `!=` too: 1.00005 == 1 holds, while the orderings
    // above use no tolerance.
    return eqOrNe(std::abs(*l - *r) <= tol);
  }
  // Texts (and anything else by its text form): exactly.
  std::string ls = left.toString(), rs = right.toString();
  // Two texts are ordered character by character even when both show numbers, so "10" comes before
  // "9".
  if (op == "<") return ls < rs;
  if (op == "<=") return ls <= rs;
  if (op == ">") return ls > rs;
  if (op == ">=") return ls >= rs;
  return eqOrNe(ls == rs);
}

std::string mismatch(const TypeDesc& want, const Value& v) {
  switch (want.kind()) {
    case TypeKind::Bool: return v.kind() == Value::Kind::Bool ? "" : "true or false";
    // Tests the value, not its spelling, so 3.0 fits. The range of an int is not checked here.
    case TypeKind::Int: return v.isNumber() && v.asNumber() == std::floor(v.asNumber()) ? "" : "a whole number";
    case TypeKind::Float:
    case TypeKind::Double: return v.isNumber() ? "" : "a number";
    case TypeKind::Text: return v.kind() == Value::Kind::Text ? "" : "a text";
    case TypeKind::Vector: return v.kind() == Value::Kind::Vector ? "" : "a " + want.name();
    case TypeKind::Color: return v.kind() == Value::Kind::Color ? "" : "a " + want.name();
    case TypeKind::Enum: {
      int unused;
      // A number passes without a look at the enumeration's values; only a name is looked up, and
      // the number found for it is dropped.
      bool ok = v.isNumber() || (v.kind() == Value::Kind::Text && want.asEnum()->lookup(v.asText(), unused));
      return ok ? "" : "a value of " + want.name();
    }
    default: return {};
  }
}

}  // namespace mp::scenario
