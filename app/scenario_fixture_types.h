// A probe component for the scenario runner's own fixture content: it gives scenarios something
// to call, count, log and record (ad calls, web addresses, quit requests, routines, statics,
// records and arrays) without any game class. Registered only by `motorpool run`.
#pragma once

namespace mp {

/// Registers ScenarioProbe and its record and enumeration, once (safe to call again).
void registerScenarioFixtureTypes();

}  // namespace mp
