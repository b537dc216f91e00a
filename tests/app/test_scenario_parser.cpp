// The scenario language's lexer and parser: tokens, numbers, and every command's argument checks.
#include "app/scenario_parser.h"
#include "app/refused_lines.h"

#include <gtest/gtest.h>

namespace mp::scenario {
namespace {

// Runs the tokenizer and the command parser on text alone; no command is carried out. Both report
// through an error text, where an empty one means success. lex expects a clean split and hands its
// tokens on, and parsed feeds those to parseCommand and expects that to succeed too. Tests of
// faulty lines call tokenize or parseCommand directly and compare the message. The last test gives
// parseScenario whole file texts and looks at line numbers.
std::vector<Token> lex(std::string_view line) {
  std::string err;
  auto t = tokenize(line, err);
  EXPECT_EQ(err, "") << line;
  return t;
}

TEST(ScenarioLexer, SplitsOnBlanksAndKeepsQuotedTextWhole) {
  // A tab parts tokens as a space does, and blanks at either end yield no empty token. The flag in
  // each expected token records the quotes, which the text itself no longer shows.
  auto t = lex("  press  \"Canvas/My Panel\"\t@Label.text  ");
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0], (Token{"press", false}));
  EXPECT_EQ(t[1], (Token{"Canvas/My Panel", true}));
  EXPECT_EQ(t[2], (Token{"@Label.text", false}));
}

TEST(ScenarioLexer, EscapesCommentsAndJoinedTokens) {
  // The raw literal passes each backslash on as written. The empty pair of quotes must still make
  // a token, or an argument left empty on purpose would vanish and the count would be 3.
  auto t = lex(R"(expect log "say \"hi\" \\ now" "")");
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[2].text, R"(say "hi" \ now)");
  EXPECT_TRUE(t[3].quoted);
  EXPECT_EQ(t[3].text, "");
  EXPECT_TRUE(lex("   # set timescale 0").empty());
  EXPECT_TRUE(lex("").empty());
  // A quoted name joined to a plain suffix is one reference token, not a quoted text.
  auto j = lex(R"("Canvas/My Panel"@Label.text)");
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(j[0], (Token{"Canvas/My Panel@Label.text", false}));
  // '#' inside a line is a tag, not a comment.
  EXPECT_EQ(lex("expect #Player == null").size(), 4u);
}

TEST(ScenarioLexer, RejectsUnclosedQuotesAndUnknownEscapes) {
  std::string err;
  EXPECT_TRUE(tokenize(R"(expect text "Canvas == 1)", err).empty());
  EXPECT_EQ(err, "a quoted text is not closed");
  // The raw literal holds a backslash and the letter n, not a line break. err still holds the
  // first message, so this call has to replace it.
  tokenize(R"(expect log "a\n")", err);
  EXPECT_EQ(err, R"(unknown escape in a quoted text (only \" and \\))");
}

TEST(ScenarioLexer, NumbersAsTheLanguageWritesThem) {
  struct Case {
    const char* text;
    bool number, whole;
  };
  // The written form decides what is whole, not the value: 1e3 and 5. are numbers but not whole.
  // 1e999 is well formed but past the range of a double, so it is refused along with nan and inf.
  const Case cases[] = {{"0", true, true},      {"-12", true, true},    {"+3", true, true},   {"1.5", true, false},
                        {".5", true, false},    {"5.", true, false},    {"1e3", true, false}, {"-2.5E-2", true, false},
                        {"1e", false, false},   {"e3", false, false},   {"-", false, false},  {"1.2.3", false, false},
                        {"0x10", false, false}, {"nan", false, false},  {"inf", false, false}, {"1e999", false, false},
                        {"", false, false},     {"12a", false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(parseNumber(c.text).has_value(), c.number) << c.text;
    EXPECT_EQ(isWholeNumber(c.text), c.whole) << c.text;
  }
  // The table shows only that a value came back; this checks sign and exponent: -2.5 times 0.01 is
  // -0.025.
  EXPECT_DOUBLE_EQ(*parseNumber("-2.5E-2"), -0.025);
}

// Hands back the command even after a failed parse, because GoogleTest's fatal ASSERT macros need
// a function that returns void.
Command parsed(std::string_view line) {
  Command c;
  std::string err = parseCommand(lex(line), c);
  EXPECT_EQ(err, "") << line;
  return c;
}

TEST(ScenarioParser, AcceptsEveryCommandForm) {
  const char* lines[] = {
      "seed 7", "frame-time 0.02", "store set Coins int 5", "store set Vol float 0.5", "store delete Coins",
      "store clear", "analytics fail true", "ads admob fill 0.5", "restart", "assume exists \"Canvas\"",
      "let N @GameManager.count", "let P position #Player + 1", "let Q $P * $P", "screen 800 600", "boot",
      "load \"Day 1\"", "load 2 awake", "frames 10", "wait 1.5", "until visible \"Canvas/Win\" within 30",
      "until log \"done\" within 2", "press GameManager.StartGamePlay", "press LevelSelect.Select 3",
      "click \"Canvas/Pause/Resume\"", "slide \"Canvas/Volume\" 0.3", "toggle \"Canvas/Sound\" false",
      "axis Horizontal -1", "key tap Escape", "drive 1 -0.5 0", "pointer 10 20 down", "pointer $X 10",
      "autopilot on", "call GameManager.Progressed 0.5", "call \"Car\"@Parker.Reset", "call Wallet::Add 5",
      "set @Label.text \"x\"", "set timescale 0", "set tag \"Car\" \"Player\"", "set position \"Car\" 1 2 3",
      "set @Probe.offset 1 2 3", "activate \"Canvas\"", "deactivate #Player", "place \"Car\" at 1 0 2",
      "place \"Car\" at 1 0 2 yaw 90", "place \"Car\" at $P", "place \"Car\" at \"Spot\" offset 0 1 0 aligned",
      "place \"Car\" at \"Spot\" aligned", "expect text \"Canvas/Score\" == 4", "expect position \"Car\" ~= 1 2 3 0.1",
      "expect @Image.color == 1 0 0 1", "expect log warning \"x\" count 2", "expect no log \"x\"",
      "expect log-prefix \"Level\" count 1", "expect no log-prefix \"x\"", "expect log-order \"a\" \"b\" \"c\"",
      "expect event \"start\" count 1", "expect no event \"x\"", "expect ad \"ShowSmallBanner\"",
      "expect no ad \"ShowSmallBanner\"", "expect opened", "expect opened \"https://x.org\" count 1",
      "expect no opened", "expect quit", "expect no quit", "mark", "expect enabled \"Car\" CarController",
      "expect store Coins == absent", "expect count Parker == 2"};
  // The results are dropped, as the check sits inside parsed. The types and paths in these lines
  // need not exist: the parser judges the form, and names are looked up when a command runs.
  for (const char* l : lines) parsed(l);
}

TEST(ScenarioParser, SplitsConditionsIntoQueryOperatorAndOperand) {
  Command c = parsed("expect position \"Car\" ~= 1 2 3 0.5");
  EXPECT_EQ(c.cond.query.kind, "position");
  ASSERT_EQ(c.cond.query.args.size(), 1u);
  EXPECT_EQ(c.cond.op, "~=");
  EXPECT_EQ(c.cond.operand.size(), 4u);

  c = parsed("expect enabled \"Car\" CarController == false");
  // Object and component type are two arguments here, while the joined form below names the
  // component in one. Without an operator, op stays empty.
  EXPECT_EQ(c.cond.query.args.size(), 2u);
  EXPECT_EQ(c.cond.op, "==");
  c = parsed("expect enabled @CarController");
  EXPECT_EQ(c.cond.query.args.size(), 1u);
  EXPECT_EQ(c.cond.op, "");

  c = parsed("until @GameManager.Sucesspanel@Label.text contains \"Win\" within 2.5");
  EXPECT_EQ(c.cond.query.kind, "ref");
  EXPECT_EQ(c.cond.op, "contains");
  EXPECT_EQ(c.args.back().text, "2.5");

  c = parsed("expect no log error \"Boom\"");
  EXPECT_EQ(c.cond.kind, Condition::Kind::Log);
  EXPECT_TRUE(c.cond.negated);
  EXPECT_EQ(c.cond.level, LogLevel::Error);
  EXPECT_EQ(c.cond.texts, std::vector<std::string>{"Boom"});

  c = parsed("let P position \"Car\" - $Q");
  EXPECT_EQ(c.name, "P");
  EXPECT_EQ(c.query.kind, "position");
  EXPECT_EQ(c.letOp, "-");
  EXPECT_EQ(c.letOperand->text, "$Q");

  // A quoted word is never a keyword: here it is a path.
  c = parsed("expect \"scene\" == null");
  EXPECT_EQ(c.cond.query.kind, "ref");
}

TEST(ScenarioParser, AReferenceOrAKeptValueStandsWhereAValueDoesAndClickableTakesAnOptionalArgument) {
  struct Case {
    const char* line;
    size_t queryArgs, operand;
  };
  // With '~=' the operands are the value and its tolerance, so a reference standing for a whole
  // vector gives 2 where three written numbers give 4. An argument of clickable counts with the
  // query, so the operator has to end the argument list: Levels.Select "Day 1" == true gives 2 and
  // 1. The number after 'within' is in neither count.
  const Case cases[] = {
      {"expect @A.x ~= @B.y 0.5", 1, 2},
      {"expect @A.x ~= $Y 0.5", 1, 2},
      {"expect position \"Car\" ~= \"Spot\"@Parker.target 0.1", 1, 2},
      {"expect @A.x == @B.y", 1, 1},
      {"expect @A.x < $Y", 1, 1},
      {"until @A.x >= @B.y within 3", 1, 1},
      {"expect clickable Menu.Play", 1, 0},
      {"expect clickable Menu.Play == false", 1, 1},
      {"expect clickable Levels.Select 3", 2, 0},
      {"expect clickable Levels.Select \"Day 1\" == true", 2, 1},
      {"until clickable Levels.Select $N within 2", 2, 0},
      {"assume clickable Menu.Play", 1, 0},
  };
  for (const Case& c : cases) {
    Command cmd = parsed(c.line);
    EXPECT_EQ(cmd.cond.query.args.size(), c.queryArgs) << c.line;
    EXPECT_EQ(cmd.cond.operand.size(), c.operand) << c.line;
  }
  EXPECT_EQ(parsed("let C clickable Menu.Play").query.kind, "clickable");
  Command cmd;
  EXPECT_EQ(parseCommand(lex("expect clickable"), cmd), "'clickable' takes Type.Operation and an optional argument");
  EXPECT_EQ(parseCommand(lex("expect @A.x ~= @B.y @C.z"), cmd), "values after '~=' take numbers (a vector or a colour)");
}

TEST(ScenarioParser, NamesWhatIsWrongWithALine) {
  for (const test::RefusedLine& c : test::kRefusedLines) {
    Command cmd;
    EXPECT_EQ(parseCommand(lex(c.line), cmd), c.error) << c.line;
  }
}

TEST(ScenarioParser, AFileStopsAtItsFirstFaultyLineAndTakesContentOnlyFirst) {
  ParseResult r = parseScenario("# comment\n\ncontent ../fixture\nboot\nframes 2\r\nbogus\nframes 1\n");
  EXPECT_EQ(r.contentDir, "../fixture");
  EXPECT_EQ(r.errorLine, 6);
  EXPECT_EQ(r.error, "unknown command 'bogus'");
  ASSERT_EQ(r.commands.size(), 2u);
  EXPECT_EQ(r.commands[1].line, 5);
  EXPECT_EQ(r.commands[1].source, "frames 2");

  r = parseScenario("boot\ncontent ../fixture\n");
  EXPECT_EQ(r.errorLine, 2);
  EXPECT_EQ(r.error, "'content' goes on the first command line of a file");

  r = parseScenario("boot\nexpect log \"open\n");
  EXPECT_EQ(r.errorLine, 2);
  EXPECT_EQ(r.error, "a quoted text is not closed");

  r = parseScenario("frames 1");  // no newline at the end
  // Lines count from 1, so 0 stands for no error.
  EXPECT_EQ(r.errorLine, 0);
  EXPECT_EQ(r.commands.size(), 1u);
}

}  // namespace
}  // namespace mp::scenario
