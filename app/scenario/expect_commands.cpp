// Expectations: `expect` and `assume` check a condition now; `mark` starts the records afresh.
#include "app/scenario/commands.h"
#include "app/scenario/expectations.h"
#include "platform/ad_networks.h"
#include "platform/log.h"
#include "platform/main_thread.h"

namespace mp::scenario {

// Token 0 is the verb, so the condition starts at token 1.
std::string parseExpect(const Tokens& tokens, Command& c) { return parseCondition(tokens, 1, c.cond); }

void expectCommand(Run& run, const Command& c) {
  Outcome o = evaluate(run, c.cond);
  run.expectation(c, o.holds, o.got);
}

void assumeCommand(Run& run, const Command& c) {
  Outcome o = evaluate(run, c.cond);
  // A condition that holds does nothing here; a failed one goes to run.skip with what was found.
  if (!o.holds) run.skip(c, o.got);
}

void markCommand(Run& run, const Command&) {
  Log::clearCapture();
  run.engine().records().clear();
  // find may give null, and then there are no ad records to forget.
  if (AdNetworks* n = AdNetworks::find()) n->forgetRecords();
  MainThread::clearFaults();
}

}  // namespace mp::scenario
