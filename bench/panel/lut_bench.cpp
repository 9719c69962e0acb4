// Loading the input look-up table, as the gamma up-down does for every step it is moved in gamma
// mode: 2048 16-bit register writes through the library's port primitives.
#include <benchmark/benchmark.h>

#include "lib/panel/board_control.h"
#include "lib/panel/register_port.h"
#include "tests/support/sim_fixture.h"

namespace tessel::bench {
namespace {

void loadLut(benchmark::State& state, bool driverPath, int mode) {
  test::SimStore store;
  test::SimLibrary library(store, driverPath);
  library.bind(0);
  panel::LibraryRegisterPort port(library.state());
  BoardControlState control;
  for (auto _ : state) {
    panel::loadInputLut(control, port, mode);
    control.gamma = control.gamma == 2.2 ? 2.3 : 2.2;
  }
  if (store.machine().board(0).lutEntry(512) > 1023) state.SkipWithError("entry out of range");
  state.counters["port_writes"] =
      benchmark::Counter(2048.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_LoadInputLut_Gamma_DriverPath(benchmark::State& state) { loadLut(state, true, panel::LutGamma); }
void BM_LoadInputLut_Identity_DriverPath(benchmark::State& state) { loadLut(state, true, panel::LutOff); }
void BM_LoadInputLut_Gamma_DirectPath(benchmark::State& state) { loadLut(state, false, panel::LutGamma); }

BENCHMARK(BM_LoadInputLut_Gamma_DriverPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadInputLut_Identity_DriverPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadInputLut_Gamma_DirectPath)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessel::bench

BENCHMARK_MAIN();
