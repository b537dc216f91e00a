// The language reference and the runner's tables agree: docs/scenarios.md holds every table that
// the verb, query and expectation rows make, `motorpool run --help-language` prints them, and every
// verb and query is documented under its own name.
#include "app/scenario/expectations.h"
#include "app/scenario/queries.h"
#include "app/scenario/verb_table.h"
#include "common/run_process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace mp::scenario {
namespace {

std::string readDocs() {
  std::ifstream in(std::string(MP_TEST_DIR) + "/../docs/scenarios.md");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// The alternatives of a reference line's first column ("a` / `b" is two).
std::vector<std::string> alternatives(std::string_view form) {
  std::vector<std::string> out;
  for (size_t at; (at = form.find("` / `")) != std::string_view::npos; form.remove_prefix(at + 5))
    out.emplace_back(form.substr(0, at));
  out.emplace_back(form);
  return out;
}

std::string firstWord(const std::string& s) { return s.substr(0, s.find(' ')); }

TEST(ScenarioReference, TheDocsHoldEveryTableTheRowsMake) {
  std::string docs = readDocs();
  ASSERT_FALSE(docs.empty()) << "docs/scenarios.md is missing";
  for (const ReferenceTable& t : referenceTables())
    EXPECT_NE(docs.find(t.markdown), std::string::npos)
        << "docs/scenarios.md lacks the table \"" << t.title << "\" as the rows make it (paste it from "
        << "motorpool run --help-language):\n"
        << t.markdown;
}

TEST(ScenarioReference, EveryVerbQueryAndExpectationIsDocumentedUnderItsOwnName) {
  // Each verb is the first word of one of the forms documented for the verbs, and every form
  // starts with a verb that exists.
  std::vector<std::string> documented;
  for (const VerbRow& v : verbTable())
    for (const DocLine& d : v.docs)
      for (const std::string& form : alternatives(d.first)) {
        EXPECT_NE(findVerb(firstWord(form)), nullptr) << form;
        documented.push_back(firstWord(form));
      }
  for (const VerbRow& v : verbTable())
    EXPECT_NE(std::find(documented.begin(), documented.end(), v.name), documented.end()) << v.name;

  for (const QueryRow& r : queryTable()) {
    EXPECT_FALSE(r.help.empty()) << r.name;
    if (r.name != "ref") {
      EXPECT_EQ(firstWord(std::string(r.form)), r.name);
    }
  }
  for (const RecordRow& r : recordTable()) {
    ASSERT_FALSE(r.docs.empty()) << r.word;
    std::string form = alternatives(r.docs[0].first)[0];
    EXPECT_EQ(form.substr(0, form.find(' ', 7)), "expect " + std::string(r.word));
  }
}

TEST(ScenarioReference, HelpLanguagePrintsTheSameTables) {
  mp::test::ProcessResult p = mp::test::runProcess({MP_MOTORPOOL_EXE, "run", "--help-language"}, false);
  EXPECT_EQ(p.status, 0);
  for (const ReferenceTable& t : referenceTables()) {
    EXPECT_NE(p.output.find("## " + t.title + "\n"), std::string::npos) << t.title;
    EXPECT_NE(p.output.find(t.markdown), std::string::npos) << t.title;
  }
}

}  // namespace
}  // namespace mp::scenario
