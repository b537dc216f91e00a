// The scenario language's lexical rules: one command per line, tokens separated by blanks, double
// quotes around a token with blanks (escapes \" and \\), `#` starting a comment line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mp::scenario {

struct Token {
  std::string text;     ///< with quotes removed and escapes resolved
  bool quoted = false;  ///< the whole token was one quoted text
  bool operator==(const Token&) const = default;
};

/// Splits one line into tokens. A comment or blank line gives none. A token may join quoted and
/// plain parts ("Canvas/My Panel"@Label.text); only a token that is one quoted text counts as
/// quoted. Returns the error text in `error` for an unterminated quote or an unknown escape.
std::vector<Token> tokenize(std::string_view line, std::string& error);

/// A number as the language writes it: decimal, optional sign, fraction and exponent.
std::optional<double> parseNumber(std::string_view text);
/// Whether a number token is whole (no fraction or exponent), for counts and indexes.
bool isWholeNumber(std::string_view text);

}  // namespace mp::scenario
