// The content reader against nlohmann's parser, which stays the judge: on every text both must
// agree on whether it is JSON, on the message when it is not, and on every value when it is (the
// kind of each number too, as content checks a whole number apart from a fraction).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/content_json.h"

namespace mp {
namespace {

namespace cj = content_json;
using nlohmann::json;

/// Both trees alike, down to the kind of each number.
::testing::AssertionResult sameTree(const json& a, const json& b, const std::string& at = "") {
  if (a.type() != b.type())
    return ::testing::AssertionFailure() << at << ": " << a.type_name() << " " << a.dump() << " against "
                                         << b.type_name() << " " << b.dump();
  if (a.is_array() || a.is_object()) {
    if (a.size() != b.size()) return ::testing::AssertionFailure() << at << ": sizes " << a.size() << ", " << b.size();
    auto i = a.begin(), j = b.begin();
    for (; i != a.end(); ++i, ++j) {
      if (a.is_object() && i.key() != j.key())
        return ::testing::AssertionFailure() << at << ": keys '" << i.key() << "', '" << j.key() << "'";
      if (auto r = sameTree(*i, *j, at + "/" + (a.is_object() ? i.key() : "#")); !r) return r;
    }
    return ::testing::AssertionSuccess();
  }
  if (a != b) return ::testing::AssertionFailure() << at << ": " << a.dump() << " against " << b.dump();
  return ::testing::AssertionSuccess();
}

/// Reads text both ways and checks that they agree; returns the document for further checks.
::testing::AssertionResult agrees(const std::string& text, cj::Document& doc) {
  json ref;
  std::string refError, error;
  const bool refOk = cj::parseReference(text, ref, refError);
  const bool ok = doc.parse(text, error);
  if (ok != refOk)
    return ::testing::AssertionFailure() << "reader " << (ok ? "took" : "refused") << " what nlohmann "
                                         << (refOk ? "took" : "refused: " + refError);
  if (!ok) {
    if (error != refError) return ::testing::AssertionFailure() << "message '" << error << "', nlohmann's '" << refError << "'";
    return ::testing::AssertionSuccess();
  }
  return sameTree(cj::toJson(doc.root()), ref);
}

::testing::AssertionResult agrees(const std::string& text) {
  cj::Document doc;
  return agrees(text, doc);
}

TEST(ContentJson, ReadsWhatNlohmannReadsValueForValue) {
  // Each of these the reader takes in its own single pass.
  const char* texts[] = {
      R"({"objects": [{"name": "A", "position": [1, -2.5, 3e2], "active": false, "tag": null}]})",
      R"([0, -0, 1.0, -1.5e-3, 2E+3, 18446744073709551615, -9223372036854775808, 9223372036854775807])",
      R"("text with \"quotes\", \\ \/ \b\f\n\r\t and \u00e9\u4e2d\ud83d\ude00 escapes")",
      "\"bytes \xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80 as they are\"",
      "// a heading\n{ /* inline */ \"a\" : 1 , // trailing\n \"b\": [ ] , \"c\" : { } }\n/* after */",
      "{\"z\": 1, \"a\": 2, \"m\": {\"y\": true, \"b\": false}}",
      "{\"k\": 1, \"k\": 2, \"j\": 0, \"k\": 3}",
      "{\"\\u0041\": \"escaped key\", \"A\": \"plain key\"}",
      "\"\\u0000 inside\"",
      " \t\r\n 7 \t\r\n ",
  };
  for (const char* t : texts) {
    cj::Document doc;
    EXPECT_TRUE(agrees(t, doc)) << t;
    EXPECT_FALSE(doc.readByReference()) << t;
  }
  // Twenty members in no order, some twice: the sort for larger objects keeps the last of each.
  std::string many = "{";
  for (int i = 0; i < 40; ++i) many += (i ? "," : "") + std::string("\"k") + std::to_string((i * 7) % 20) + "\": " + std::to_string(i);
  EXPECT_TRUE(agrees(many + "}")) << many;
}

TEST(ContentJson, LeavesTheUnusualToNlohmannWithItsOwnMessages) {
  const char* texts[] = {
      "", "   ", "{", "}", "[1,]", "{\"a\":1,}", "{\"a\" 1}", "{a: 1}", "[01]", "[-]", "[1.]", "[.5]", "[1e]",
      "[+1]", "[1e+]", "[NaN]", "[Infinity]", "[tru]", "[nul]", "[true false]", "{} {}", "{}x", "[1e400]",
      "[-1e400]", "[1e-400]", "[99999999999999999999]", "[-99999999999999999999]", "[\"\\x\"]", "[\"\\u12\"]",
      "[\"\\ud800\"]", "[\"\\udc00\"]", "[\"\\ud800\\u0041\"]", "[\"\\ud800x\"]", "[\"tab\there\"]",
      "[\"\xc0\xaf\"]", "[\"\xed\xa0\x80\"]", "[\"\xf4\x90\x80\x80\"]", "[\"\xe2\x82\"]", "[\"\x80\"]",
      "[\"\xf5\x80\x80\x80\"]", "[\"unclosed", "/ comment", "/* unclosed", "[1] /* unclosed",
      "// a comment and nothing else", "\xef\xbb\xbf{\"after a byte order mark\": 1}",
  };
  for (const char* t : texts) EXPECT_TRUE(agrees(t)) << t;
  // Texts with a NUL inside cannot be written as C strings.
  for (std::string t : {std::string("{\"a\": 1}\0garbage", 16), std::string("[1, /*\0*/ 2]", 12),
                        std::string("[1 // x\0 2]", 11), std::string("[\"a\0b\"]", 7)})
    EXPECT_TRUE(agrees(t)) << t;
}

TEST(ContentJson, RefusesNestingPastTheLimitBeforeAnyParserDoes) {
  for (int depth : {cj::kMaxNesting, cj::kMaxNesting + 1}) {
    std::string text = std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
    cj::Document doc;
    EXPECT_TRUE(agrees(text, doc)) << depth;
    std::string error;
    EXPECT_EQ(doc.parse(text, error), depth <= cj::kMaxNesting) << depth;
  }
  // The limit's message even where a syntax fault comes first, as before any reader was asked.
  std::string text = "[1 2 " + std::string(300, '[');
  std::string error;
  cj::Document doc;
  EXPECT_FALSE(doc.parse(text, error));
  EXPECT_EQ(error, "nesting deeper than 256 levels");
}

/// Deterministic mutations of a small content file: bytes dropped, doubled or replaced by the
/// characters that matter to JSON. Whatever comes out, the two readers agree.
TEST(ContentJson, AgreesWithNlohmannOnMutatedContent) {
  const std::string seed =
      "// a scene\n{\"objects\": [{\"name\": \"Crate \\u00e9\", \"layer\": 8, \"position\": [1.5, -0, 2e1],\n"
      " /* turned */ \"rotation\": [0, 90, 0], \"components\": [{\"type\": \"Label\", \"enabled\": true,\n"
      " \"fields\": {\"text\": \"caf\xc3\xa9 \\\"q\\\"\", \"list\": [null, false, -12, 18446744073709551615]}}]}]}\n";
  static const char kAlphabet[] = "{}[]\":,/*\\\n 0123456789-+.eEtrufalsn\x00\xc3\xa9\xed\xa0\x80u";
  const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
  uint32_t s = 20270103;
  auto next = [&s](uint32_t n) {
    s = s * 1664525u + 1013904223u;
    return (s >> 8) % n;
  };
  int taken = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string t = seed;
    for (uint32_t edits = 1 + next(3); edits > 0 && !t.empty(); --edits) {
      size_t at = next(static_cast<uint32_t>(t.size()));
      char c = alphabet[next(static_cast<uint32_t>(alphabet.size()))];
      switch (next(3)) {
        case 0: t.erase(at, 1); break;
        case 1: t.insert(at, 1, c); break;
        default: t[at] = c; break;
      }
    }
    cj::Document doc;
    ASSERT_TRUE(agrees(t, doc)) << "round " << round << ":\n" << t;
    std::string error;
    taken += doc.parse(t, error) && !doc.readByReference();
  }
  EXPECT_GT(taken, 100) << "the mutations should leave many texts valid";
}

TEST(ContentJson, TakesTheShippedContentInItsOwnPass) {
  int files = 0;
  for (const char* sub : {"scenes", "templates"}) {
    for (auto& e : std::filesystem::directory_iterator(std::string(MP_CONTENT_DIR) + "/" + sub)) {
      if (e.path().extension() != ".json") continue;
      std::ifstream in(e.path());
      std::stringstream text;
      text << in.rdbuf();
      cj::Document doc;
      EXPECT_TRUE(agrees(text.str(), doc)) << e.path();
      EXPECT_FALSE(doc.readByReference()) << e.path();
      ++files;
    }
  }
  EXPECT_GT(files, 4);
}

}  // namespace
}  // namespace mp
