// Progress store costs: a committed write to a file store, and a read served from the cache.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/log.h"
#include "platform/progress_store.h"

namespace {

/// A file store in a fresh directory under /tmp, removed afterwards.
struct TempStore {
  explicit TempStore(const mp::ProgressStore::Options& options = {}) {
    char tmpl[] = "/tmp/mp_store_bench_XXXXXX";
    if (const char* made = mkdtemp(tmpl)) dir = made;
    store = mp::ProgressStore::open(dir, options);
  }
  ~TempStore() {
    store.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string dir;
  std::unique_ptr<mp::ProgressStore> store;
};

void writeBench(benchmark::State& state, bool syncEveryWrite) {
  mp::ProgressStore::Options options;
  options.syncEveryWrite = syncEveryWrite;
  TempStore t(options);
  if (t.store->isMemory()) {
    state.SkipWithError("no file store under /tmp");
    return;
  }
  // The keys a game writes: a handful, rewritten over and over.
  const std::string keys[] = {"UnlockedLevels", "SelectedLevelIndex", "Cash", "Gold", "MusicVolume"};
  int32_t n = 0;
  for (auto _ : state) {
    t.store->setInt(keys[n % 5], n);
    ++n;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_StoreWriteInt(benchmark::State& state) { writeBench(state, false); }
void BM_StoreWriteIntSyncEveryWrite(benchmark::State& state) { writeBench(state, true); }

void BM_StoreWriteFloat(benchmark::State& state) {
  TempStore t;
  float v = 0;
  for (auto _ : state) {
    t.store->setFloat("MusicVolume", v);
    v += 0.001f;
  }
}

void BM_StoreCachedReadInt(benchmark::State& state) {
  TempStore t;
  // About as many entries as the game keeps.
  const char* keys[] = {"SelecedModeIndex", "SelectedModeIndex", "SelectedLevelIndex", "UnlockedLevels",
                        "UnlockedLevels1",  "UnlockedLevels0",   "Cash",               "Gold",
                        "SoundsVolume",     "MusicVolume",       "SteerSenstivity",    "RecomendedTiltSenstivity",
                        "SelectedPlayerCarIndex", "RewardType"};
  for (const char* k : keys) t.store->setInt(k, 1);
  size_t n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(t.store->getInt(keys[n % 14], 0));
    ++n;
  }
}

void BM_StoreCachedReadAbsent(benchmark::State& state) {
  TempStore t;
  for (int i = 0; i < 14; ++i) t.store->setInt("Key" + std::to_string(i), i);
  for (auto _ : state) benchmark::DoNotOptimize(t.store->getFloat("SteerSenstivity", 1.0f));
}

}  // namespace

// Writes hit the disk, so their spread matters: repetitions give a median.
BENCHMARK(BM_StoreWriteInt)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreWriteFloat)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreWriteIntSyncEveryWrite)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreCachedReadInt);
BENCHMARK(BM_StoreCachedReadAbsent);
