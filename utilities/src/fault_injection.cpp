#include "corva/fault_injection.h"

#include <atomic>

namespace
{
std::atomic<int_least64_t> g_fault_injection_count{-1};
}  // namespace

extern "C" {

void corva_fault_injection_set_count(int_least64_t count)
{
  g_fault_injection_count.exchange(count);
}

int_least64_t corva_fault_injection_get_count(void) { return g_fault_injection_count.load(); }

bool corva_fault_injection_is_test_complete(void) { return true; }

int_least64_t _corva_fault_injection_maybe_fail(void)
{
  int_least64_t current = g_fault_injection_count.load();
  while (current >= 0) {
    // On a lost race compare_exchange_weak reloads `current`; try again with it.
    if (g_fault_injection_count.compare_exchange_weak(current, current - 1)) {
      break;
    }
  }
  return current;
}

}  // extern "C"
