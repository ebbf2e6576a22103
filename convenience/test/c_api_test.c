/* The convenience layer's public headers compile as C, and a few calls work
 * from C. */

#include <stdio.h>

#include "nexa/entities.h"
#include "nexa/executor.h"
#include "nexa/executor_handle.h"
#include "nexa/support.h"

static int failures = 0;

#define CHECK(condition)                                                  \
  do {                                                                    \
    if (!(condition)) {                                                   \
      fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition);     \
      ++failures;                                                         \
    }                                                                     \
  } while (0)

static void on_message(const void * message)
{
  (void)message;
}

int main(void)
{
  corva_allocator_t allocator = corva_get_default_allocator();
  nexa_support_t support;
  CHECK(nexa_support_init(&support, 0, NULL, &allocator) == NEX_RET_OK);

  nexa_executor_t executor = nexa_executor_get_zero_initialized_executor();
  CHECK(executor.handles == NULL && executor.trigger == NULL);
  CHECK(nexa_executor_init(&executor, &support.context, 2, &allocator) == NEX_RET_OK);
  CHECK(executor.timeout_ns == 1000000000u);
  CHECK(executor.trigger == nexa_executor_trigger_any);
  CHECK(executor.handles[1].type == NEXA_HANDLE_NONE);
  CHECK(executor.handles[1].wait_set_index == 2u);

  nex_subscription_t subscription = nex_get_zero_initialized_subscription();
  int message = 0;
  CHECK(nexa_executor_add_subscription(
      &executor, &subscription, &message, on_message, NEXA_INVOKE_ON_NEW_DATA) == NEX_RET_OK);
  CHECK(nexa_executor_handle_get_ptr(&executor.handles[0]) == &subscription);
  CHECK(!_nexa_check_handle_data_available(&executor.handles[0]));
  CHECK(nexa_executor_remove_subscription(&executor, &subscription) == NEX_RET_OK);
  CHECK(nexa_executor_set_trigger(&executor, nexa_executor_trigger_always, NULL) == NEX_RET_OK);
  CHECK(nexa_executor_spin_some(&executor, 0) == NEX_RET_OK);
  CHECK(nexa_executor_fini(&executor) == NEX_RET_OK);

  nexa_executor_handle_counters_t counters;
  CHECK(nexa_executor_handle_counters_zero_init(&counters) == NEX_RET_OK);
  CHECK(nexa_sleep_ms(0u) == 0);
  CHECK(nexa_support_fini(&support) == NEX_RET_OK);

  if (failures != 0) {
    return 1;
  }
  printf("nexa C API: all checks passed\n");
  return 0;
}
