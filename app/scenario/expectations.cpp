/*
 * Turns the tokens of a condition into a `Condition` and later judges it as an `Outcome`.
 * parseCondition splits two ways: a word found in the record table goes to parseRecord, where the
 * row's flags decide what may follow, and anything else is read as a query with an optional
 * operator and operand. evaluate takes the same fork by `kind`, calling the row's function or
 * comparing the query's value. The parse functions report trouble as a returned text, empty on
 * success; evaluation reports it through fail().
 */
#include "app/scenario/expectations.h"

#include "app/scenario/queries.h"
#include "app/scenario/values.h"
#include "app/scenario_lexer.h"
#include "platform/ad_networks.h"
#include "platform/log.h"
#include "platform/main_thread.h"

#include <algorithm>
#include <limits>

namespace mp::scenario {

namespace {

// A quoted token is never a keyword, so a text that happens to read `no` or `count` can still be
// given by quoting it.
bool is(const Token& t, std::string_view word) { return !t.quoted && t.text == word; }

int countOf(const std::vector<std::string>& records, const std::string& what) {
  return static_cast<int>(std::count(records.begin(), records.end(), what));
}

Outcome logLines(Run&, const Condition& c) {
  int n = 0;
  for (const LogLine& l : Log::captured()) {
    if (c.level && l.level != *c.level) continue;
    // rfind from position 0 can match only at the front, so this is a prefix test that does not
    // scan the rest of the line.
    bool match = c.kind == Condition::Kind::Log ? l.text == c.texts[0] : l.text.rfind(c.texts[0], 0) == 0;
    if (match) ++n;
  }
  return counted(c, n);
}

// Greedy match: `k` is how many texts have been found so far, and a line advances it by one at
// most, so a text given twice needs two lines. Taking the earliest line for each text is enough,
// as it leaves the most lines for the rest. For A B against the lines B, A, `k` ends at 1 and
// `got` says there is no B after A.
Outcome logOrder(Run&, const Condition& c) {
  Outcome o;
  size_t k = 0;
  for (const LogLine& l : Log::captured())
    if (k < c.texts.size() && l.text == c.texts[k]) ++k;
  o.holds = k == c.texts.size();
  if (!o.holds) o.got = k == 0 ? "no \"" + c.texts[0] + "\"" : "no \"" + c.texts[k] + "\" after \"" + c.texts[k - 1] + "\"";
  return o;
}

Outcome event(Run& run, const Condition& c) { return counted(c, countOf(run.engine().records().events, c.texts[0])); }
Outcome adCall(Run& run, const Condition& c) { return counted(c, countOf(run.engine().records().adCalls, c.texts[0])); }

Outcome opened(Run& run, const Condition& c) {
  const auto& all = run.engine().records().opened;
  Outcome o = counted(c, c.texts.empty() ? static_cast<int>(all.size()) : countOf(all, c.texts[0]));
  // On failure the last address opened says more than the bare number from counted(): with three
  // on record it shows the last "and 2 more". With none on record the 0 stays.
  if (!o.holds && !all.empty())
    o.got = all.back() + (all.size() > 1 ? " and " + std::to_string(all.size() - 1) + " more" : "");
  return o;
}

Outcome quit(Run& run, const Condition& c) { return counted(c, run.engine().records().quitRequests); }

// Before the game reaches a network it has asked for nothing and shown nothing.
Outcome requests(Run&, const Condition& c) {
  bool admob = isAdmob(c.texts[0]);
  const std::string& what = c.texts[1];
  bool known = what == "init" || (admob && (what == "interstitial" || what == "rewarded" || what == "small" || what == "medium"));
  // The parser takes any two words for this row, so a wrong WHAT first shows here. Counting it as
  // 0 instead would let `expect no requests` hold on a misspelling.
  if (!known) fail("'requests " + c.texts[0] + "' takes " + (admob ? "init, interstitial, rewarded, small or medium" : "init"));
  AdNetworks* n = AdNetworks::find();
  return counted(c, n ? static_cast<int>(n->requests(admob, what)) : 0);
}

Outcome shown(Run&, const Condition& c) {
  bool admob = isAdmob(c.texts[0]);
  const std::string& what = c.texts[1];
  // An unknown kind has to stop here: the choice below reads every word but `interstitial` as
  // rewarded.
  if (what != "interstitial" && what != "rewarded") fail("'shown' takes a network and interstitial or rewarded");
  AdNetworks* n = AdNetworks::find();
  AdSimKind kind = what == "interstitial" ? AdSimKind::Interstitial : AdSimKind::Rewarded;
  return counted(c, n ? static_cast<int>(n->shown(admob, kind)) : 0);
}

Outcome threadFault(Run&, const Condition& c) { return counted(c, static_cast<int>(MainThread::faults())); }

using K = Condition::Kind;
using T = RecordRow::Texts;

// clang-format off
const std::vector<RecordRow> kRecords = {
  {"log", K::Log, T::One, "the log text", true, true, true, logLines,
   {{"expect log [LEVEL] \"TEXT\" [count N]",
     "a line (of any level, or of LEVEL: `info`, `warning`, `error`) equal to TEXT was written; with `count N`, exactly N such lines"},
    {"expect no log [LEVEL] \"TEXT\"", "none"}}},
  {"log-prefix", K::LogPrefix, T::One, "the log text", false, true, true, logLines,
   {{"expect log-prefix \"TEXT\" [count N]` / `expect no log-prefix \"TEXT\"",
     "some line (exactly N lines) / no line begins with TEXT"}}},
  {"log-order", K::LogOrder, T::Many, "", false, false, false, logOrder,
   {{"expect log-order \"A\" \"B\" ...",
     "lines equal to A, B, ... were written in that order (others may come between)"}}},
  {"event", K::Event, T::One, "the event name", false, true, true, event,
   {{"expect event \"NAME\" [count N]` / `expect no event \"NAME\"",
     "analytics events that the client recorded (a failing client records none)"}}},
  {"ad", K::Ad, T::One, "the ad operation", false, true, true, adCall,
   {{"expect ad \"OPERATION\" [count N]` / `expect no ad \"OPERATION\"",
     "game code called that ad entry point (`ShowSmallBanner`, `ShowMediumBanner`, `ShowInterstitialAdWithCustomPriority`, ...), recorded whether or not an ad manager exists"}}},
  {"opened", K::Opened, T::Optional, "", false, true, true, opened,
   {{"expect opened [\"URL\"] [count N]` / `expect no opened [\"URL\"]",
     "the game asked to open that web address (without URL: any address) / did not"}}},
  {"quit", K::Quit, T::None, "", false, false, true, quit,
   {{"expect quit` / `expect no quit", "the game asked to quit / did not"}}},
  {"requests", K::Record, T::Two, "NETWORK WHAT", false, true, true, requests,
   {{"expect requests NETWORK WHAT [count N]` / `expect no requests NETWORK WHAT",
     "the game called the network: WHAT `init` (initialise, either network), or an Admob load of an object of kind `interstitial`, `rewarded`, `small` or `medium` (creating an object is no request)"}}},
  {"shown", K::Record, T::Two, "NETWORK K", false, true, true, shown,
   {{"expect shown NETWORK K [count N]` / `expect no shown NETWORK K",
     "full-screen ads of kind K (`interstitial`, on Orvel its default placement, or `rewarded`) that opened on screen (a failed or refused show opens nothing; a held notification does not stop an opening)"}}},
  {"thread-fault", K::Record, T::None, "", false, true, true, threadFault,
   {{"expect thread-fault [count N]` / `expect no thread-fault",
     "game code ran off the main thread: a component's operation, a log line, a progress-store access"}}},
};
// clang-format on

const RecordRow* findRecord(std::string_view word) {
  for (const RecordRow& r : kRecords)
    if (r.word == word) return &r;
  // Null sends parseCondition on to try a query. A pointer that is found goes into the constant
  // table, so it stays good for the whole run.
  return nullptr;
}

// Built from the rows marked negatable, so a new row joins the message by itself. The last word
// gets " or " before it and the middle ones ", ", as in `log, log-prefix, ... shown or
// thread-fault`; log-order is left out.
std::string noTakes() {
  std::vector<std::string_view> words;
  for (const RecordRow& r : kRecords)
    if (r.negatable) words.push_back(r.word);
  std::string list;
  for (size_t k = 0; k < words.size(); ++k)
    list += (k == 0 ? "" : k + 1 == words.size() ? " or " : ", ") + std::string(words[k]);
  return "'no' takes " + list;
}

// `count N` is optional: if another token or none stands at `i`, then `i` and `count` stay as they
// are and the empty text means no error. On success `i` moves past both tokens. The sign is looked
// for in the text itself, so `-0` is refused too.
std::string parseCount(const std::vector<Token>& t, size_t& i, std::optional<int>& count) {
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

// `i` points at the record's word. `c` is filled while the tokens are read, so after an error it
// holds only part of a condition.
std::string parseRecord(const RecordRow& row, const std::vector<Token>& t, size_t i, Condition& c) {
  if (c.negated && !row.negatable) return "'no' does not go with " + std::string(row.word);
  c.kind = row.kind;
  c.word = row.word;
  ++i;
  // The level comes before the text and must be unquoted: `log error "X"` sets the level, while
  // `log "error"` looks for a line that reads error. `log error` alone leaves no text and is
  // reported as missing it.
  if (row.levels && i < t.size() && !t[i].quoted) {
    if (t[i].text == "info") c.level = LogLevel::Info, ++i;
    else if (t[i].text == "warning") c.level = LogLevel::Warning, ++i;
    else if (t[i].text == "error") c.level = LogLevel::Error, ++i;
  }
  switch (row.texts) {
    case T::One:
      // An unquoted `count` here means the text was left out. Without this test `event count 2`
      // would take `count` as the event's name.
      if (i >= t.size() || is(t[i], "count")) return std::string(row.textWhat) + " is missing";
      c.texts.push_back(t[i++].text);
      break;
    case T::Optional:
      // `opened count 2` leaves `texts` empty, which makes the count one of all addresses.
      if (i < t.size() && !is(t[i], "count")) c.texts.push_back(t[i++].text);
      break;
    case T::Two:
      for (int k = 0; k < 2; ++k) {
        if (i >= t.size() || is(t[i], "count")) return std::string(row.word) + " takes " + std::string(row.textWhat);
        c.texts.push_back(t[i++].text);
      }
      break;
    case T::Many:
      // Takes everything to the end, an unquoted `count` too, so a row with Many cannot also be a
      // counted one.
      for (; i < t.size(); ++i) c.texts.push_back(t[i].text);
      if (c.texts.empty()) return std::string(row.word) + " takes one or more texts";
      break;
    case T::None: break;
  }
  // With `no` a count is not read: `no event "X" count 2` leaves `count` to the check below, which
  // reports it as unexpected. So a negated condition carries no count.
  if (row.counted && !c.negated)
    if (auto e = parseCount(t, i, c.count); !e.empty()) return e;
  if (i < t.size()) return "unexpected " + q(t[i].text);
  return {};
}

}  // namespace

const std::vector<RecordRow>& recordTable() { return kRecords; }

Outcome counted(const Condition& c, int n) {
  Outcome o;
  o.got = std::to_string(n);
  // `no` is tested before the count, and with neither a single match is enough. `count 0` asks the
  // same as `no`.
  if (c.negated) o.holds = n == 0;
  else if (c.count) o.holds = n == *c.count;
  else o.holds = n > 0;
  return o;
}

// Expects a fresh `c`: `negated` is set but not cleared and texts are appended, so a reused one
// would keep parts of its earlier condition.
std::string parseCondition(const std::vector<Token>& t, size_t i, Condition& c) {
  if (i >= t.size()) return "a condition is missing";
  if (is(t[i], "no")) {
    c.negated = true;
    if (++i >= t.size()) return noTakes();
  }
  if (const RecordRow* row = t[i].quoted ? nullptr : findRecord(t[i].text)) return parseRecord(*row, t, i, c);
  // `no` goes with records alone; a query has `!=` for that.
  if (c.negated) return noTakes();
  c.kind = Condition::Kind::Query;
  if (auto e = parseQuery(t, i, c.query); !e.empty()) return e;
  // A query alone is complete: `op` stays empty, and evaluate then demands a true or false value.
  if (i >= t.size()) return {};
  if (!isOperator(t[i])) return "unexpected " + q(t[i].text) + " (an operator was expected)";
  c.op = t[i].text;
  ++i;
  c.operand.assign(t.begin() + static_cast<long>(i), t.end());
  if (c.operand.empty()) return q(c.op) + " takes a value";
  // The longest value is a colour of four numbers; `~=` may add a tolerance, which makes five.
  size_t maxTokens = c.op == "~=" ? 5 : 4;
  if (c.operand.size() > maxTokens) return "too many values after " + q(c.op);
  // More than one token: the numbers of a vector or colour (then a tolerance), or one value of
  // any kind and a tolerance.
  bool numbers = std::all_of(c.operand.begin(), c.operand.end(), isNumberLike);
  bool valueAndTolerance = c.operand.size() == 2 && isNumberLike(c.operand[1]);
  if (c.operand.size() > 1 && !numbers && !valueAndTolerance)
    return "values after " + q(c.op) + " take numbers (a vector or a colour)";
  return {};
}

Outcome evaluate(Run& run, const Condition& c) {
  if (c.kind != Condition::Kind::Query) {
    // Looked up by word because `kind` does not tell all rows apart: requests, shown and
    // thread-fault share Kind::Record.
    const RecordRow* row = findRecord(c.word);
    if (!row) fail("unknown expectation");
    return row->evaluate(run, c);
  }
  Outcome o;
  Value v = queryValue(run, c.query);
  if (c.op.empty()) {
    // Without an operator the value itself is the answer, so a number is refused instead of being
    // taken as true when it is not zero.
    if (v.kind() != Value::Kind::Bool)
      fail(q(c.query.kind == "ref" ? c.query.args[0].text : c.query.kind) + " is a " + Value::kindName(v.kind()) +
           " (" + v.toString() + "), not true or false: compare it with an operator");
    o.holds = v.asBool();
    o.got = v.toString();
    return o;
  }
  // compare() writes what it found into `o.got`. The angle flag comes from the query, so that
  // rotations compare modulo 360.
  o.holds = compare(run, v, c.op, c.operand, comparesAngles(c.query), o.got);
  return o;
}

}  // namespace mp::scenario
