// A headless engine for tests of the runtime: no store, and the log kept off stderr while it
// lives, so that the warnings a test provokes on purpose stay out of its output.
#pragma once

#include "common/fixture_io.h"
#include "platform/engine.h"

#include <gtest/gtest.h>

#include <memory>

namespace mp::test {

/// An engine without a store, made by start() once the test's own types are registered.
struct QuietEngine {
  /// A fresh engine; the one before it goes first, as only one runs at a time.
  Engine& start(const EngineSettings& settings = {}) {
    engine.reset();
    engine = std::make_unique<Engine>(settings, nullptr);
    return *engine;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine->frame();
  }
  QuietLog quiet;  // before the engine: stderr speaks again only once the engine is gone
  std::unique_ptr<Engine> engine;
};

/// The same as a googletest fixture: SetUp registers what the test needs, then calls start().
class EngineTest : public ::testing::Test, public QuietEngine {};

}  // namespace mp::test
