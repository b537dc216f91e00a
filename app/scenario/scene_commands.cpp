// Scenes and time: booting, loading, and running frames for a count, a time or a condition.
#include "app/scenario/commands.h"
#include "app/scenario/expectations.h"
#include "app/scenario/values.h"

#include <optional>

namespace mp::scenario {

void bootCommand(Run& run, const Command&) {
  if (run.engine().buildOrder().empty()) fail("the build lists no scenes");
  run.loadScene(Token{"0", false}, false);
}

void loadCommand(Run& run, const Command& c) { run.loadScene(c.args[0], c.args.size() == 2); }

void framesCommand(Run& run, const Command& c) {
  double count = number(run, c.args[0]);
  if (!(count >= 0 && count <= 9007199254740992.0)) fail("'frames' takes a whole number of frames, 0 or more");
  auto n = static_cast<int64_t>(count);
  for (int64_t k = 0; k < n; ++k) run.frame();
}

void waitCommand(Run& run, const Command& c) {
  double s = number(run, c.args[0]);
  if (!(s >= 0)) fail("'wait' takes a number of seconds, 0 or more");
  double start = run.engine().unscaledTime();
  while (run.engine().unscaledTime() - start < s - 1e-9) run.frame();
}

std::string parseUntil(const Tokens& tokens, Command& c) {
  const auto& a = c.args;
  if (a.size() < 3 || a[a.size() - 2].quoted || a[a.size() - 2].text != "within")
    return "'until' takes CONDITION within SECONDS";
  if (!isNumberLike(a.back())) return "'until' takes a number of seconds after 'within'";
  Tokens condTokens(tokens.begin(), tokens.end() - 2);
  return parseCondition(condTokens, 1, c.cond);
}

void untilCommand(Run& run, const Command& c) {
  double limit = number(run, c.args.back());
  double start = run.engine().unscaledTime();
  std::optional<ScriptError> missing;
  Outcome o;
  while (true) {
    try {
      o = evaluate(run, c.cond);
      missing.reset();
    } catch (const ScriptError& e) {
      // What the condition names may not exist yet (a scene still to load): wait for it, and
      // report it only if it never comes.
      if (!e.nothing) throw;
      missing = e;
      o = Outcome{};
    }
    if (o.holds) break;
    if (run.engine().unscaledTime() - start >= limit - 1e-9) break;
    run.frame();
  }
  if (missing) throw *missing;
  run.expectation(c, o.holds, o.got);
}

}  // namespace mp::scenario
