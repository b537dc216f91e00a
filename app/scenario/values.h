// Values as a scenario writes them (numbers, booleans, quoted texts, null, references, `$NAME`)
// and the rules by which a query's value compares with them.
#pragma once

#include "app/scenario/run.h"
#include "platform/reflect.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mp::scenario {

/// The allowed difference of `==`, `!=` and `~=` on numbers when none is written.
inline constexpr double kDefaultTolerance = 1e-4;

/// A value written as an argument. `want` (the field or parameter it goes to) decides what a
/// quoted text or a plain word means: a path where a reference is wanted, a clip by name.
Value argValue(Run& run, const Token& t, const TypeDesc* want = nullptr);
/// A written number, or a `$NAME` that keeps one.
double number(Run& run, const Token& t);
/// number(), for a game value that is a float: one past the float's range (1e39) stops the file.
float floatNumber(Run& run, const Token& t);
/// The same check for a number worked out by the scenario (a `let` with an operation).
float toFloat(double d, const std::string& what);
/// `true`/`false`, or a `$NAME` that keeps a boolean.
bool flag(Run& run, const Token& t);
/// The number a text shows ("4" and " 4 " are 4); none when it shows no number.
std::optional<double> textNumber(const std::string& s);

/// Whether `left OP operand` holds: operand is the value (three or four numbers for a vector or
/// colour) and then an optional tolerance. `angles` compares vector parts modulo 360. `got` is
/// left as a FAIL line prints it.
bool compare(Run& run, const Value& left, std::string_view op, const std::vector<Token>& operand, bool angles,
             std::string& got);

/// What a parameter of that type takes, when `v` is not such a value ("a whole number", "a text",
/// ...); empty when it fits.
std::string mismatch(const TypeDesc& want, const Value& v);

}  // namespace mp::scenario
