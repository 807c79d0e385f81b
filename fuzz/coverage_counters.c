/* GCC's coverage hook for every edge of the instrumented code
 * (-fsanitize-coverage=trace-pc), fed into libFuzzer's 8-bit counters: the
 * caller's address picks the counter. libFuzzer 14 refuses this hook itself,
 * so scripts/fuzz links a copy of it whose own definition is weakened. */
#include <stdint.h>

void __sanitizer_cov_8bit_counters_init(uint8_t* start, uint8_t* stop);

enum { kCounters = 1 << 18 };
static uint8_t counters[kCounters];

__attribute__((constructor)) static void register_counters(void) {
  __sanitizer_cov_8bit_counters_init(counters, counters + kCounters);
}

/* Runs on every edge: neither instrumented nor checked itself. */
__attribute__((no_sanitize_coverage, no_sanitize("address", "undefined"))) void __sanitizer_cov_trace_pc(void) {
  const uintptr_t pc = (uintptr_t)__builtin_return_address(0);
  counters[(pc ^ (pc >> 18)) % kCounters]++;
}

/* GCC also reports floating-point comparisons (trace-cmp); libFuzzer has no
 * use for them. */
__attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_cmpf(float a, float b) {
  (void)a;
  (void)b;
}
__attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_cmpd(double a, double b) {
  (void)a;
  (void)b;
}
