/*
 * Splits a command line into tokens and recognises number texts. A failed tokenize returns an
 * empty list just as a blank line does, so callers have to look at the error text first. The
 * number functions check the written form by hand and leave only the conversion to the C library.
 */
#include "app/scenario_lexer.h"

#include <cmath>
#include <cstdlib>

namespace mp::scenario {

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
}  // namespace

std::vector<Token> tokenize(std::string_view line, std::string& error) {
  std::vector<Token> out;
  error.clear();
  size_t i = 0, n = line.size();
  while (i < n && isBlank(line[i])) ++i;
  // Only a # that comes first on the line starts a comment; further on it is an ordinary
  // character.
  if (i < n && line[i] == '#') return out;
  while (i < n) {
    while (i < n && isBlank(line[i])) ++i;
    if (i >= n) break;
    Token t;
    bool plainPart = false, quotedPart = false;
    // Quotes may open and close inside a token: a"b c"d becomes the single token ab cd.
    while (i < n && !isBlank(line[i])) {
      if (line[i] == '"') {
        quotedPart = true;
        ++i;
        bool closed = false;
        while (i < n) {
          char c = line[i];
          if (c == '"') {
            closed = true;
            ++i;
            break;
          }
          if (c == '\\') {
            if (i + 1 >= n || (line[i + 1] != '"' && line[i + 1] != '\\')) {
              error = "unknown escape in a quoted text (only \\\" and \\\\)";
              return {};
            }
            t.text += line[i + 1];
            i += 2;
            continue;
          }
          t.text += c;
          ++i;
        }
        if (!closed) {
          error = "a quoted text is not closed";
          return {};
        }
      } else {
        plainPart = true;
        t.text += line[i++];
      }
    }
    // An empty pair of quotes still gives a token, empty and quoted.
    t.quoted = quotedPart && !plainPart;
    out.push_back(std::move(t));
  }
  return out;
}

std::optional<double> parseNumber(std::string_view s) {
  size_t i = 0, n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exp = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++exp;
    if (exp == 0) return std::nullopt;
  }
  // Rejects leftovers before strtod runs, which would itself accept hexadecimal, inf or leading
  // blanks. "1." and ".5" pass, "." and "1e" do not.
  if (i != n) return std::nullopt;
  double d = std::strtod(std::string(s).c_str(), nullptr);
  // 1e999 has a valid form but overflows to infinity.
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

bool isWholeNumber(std::string_view s) {
  if (!parseNumber(s)) return false;
  for (char c : s)
    if (c == '.' || c == 'e' || c == 'E') return false;
  return true;
}

}  // namespace mp::scenario
