/* The convenience layer's public headers compile as C, and a few calls work
 * from C. */

#include <stdio.h>

#include "nexa/action_client.h"
#include "nexa/action_goal_handle.h"
#include "nexa/action_server.h"
#include "nexa/entities.h"
#include "nexa/executor.h"
#include "nexa/executor_handle.h"
#include "nexa/support.h"

/* Runs the public API from plain C, without a test framework, in one pass through main. A failed
   CHECK is printed and counted and the run goes on; main returns 1 at the end if the count is not
   zero. The support record comes first and goes last, because the executor is built on its
   context. */
static int failures = 0;

/* The do-while makes the macro a single statement, also under an if without braces. The condition
   is evaluated once, so calls with side effects can stand in it. */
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
  /* Needs no zeroing, since init fills in the context and clock. It keeps the allocator's address,
     so allocator must outlive it. */
  nexa_support_t support;
  CHECK(nexa_support_init(&support, 0, NULL, &allocator) == NEX_RET_OK);

  nexa_executor_t executor = nexa_executor_get_zero_initialized_executor();
  CHECK(executor.handles == NULL && executor.trigger == NULL);
  CHECK(nexa_executor_init(&executor, &support.context, 2, &allocator) == NEX_RET_OK);
  CHECK(executor.timeout_ns == 1000000000u);
  CHECK(executor.trigger == nexa_executor_trigger_any);
  CHECK(executor.handles[1].type == NEXA_HANDLE_NONE);
  /* An unused slot's index equals the capacity of 2, one past the valid indexes 0 and 1. */
  CHECK(executor.handles[1].wait_set_index == 2u);

  /* Never created on a node, yet the add accepts it. It is removed before the spin, so the
     executor does not wait on it. */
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

  /* A pool of two goal handles: taken in array order, released to the
   * front of the free list. */
  nexa_action_goal_handle_t handles[2];
  /* The handles are not initialised; init links them and a take resets the one it returns. */
  nexa_action_goal_handle_pool_t pool = {handles, 2u, NULL, NULL};
  nexa_action_init_goal_handle_memory(&pool);
  CHECK(nexa_action_take_goal_handle(&pool) == &handles[0]);
  CHECK(nexa_action_take_goal_handle(&pool) == &handles[1]);
  CHECK(nexa_action_take_goal_handle(&pool) == NULL);
  /* The used list is 1, 0. Handle 1 has status 0 from its take, so the search passes it and finds
     handle 0. */
  handles[0].status = 4;
  CHECK(nexa_action_find_first_terminated_handle(&pool) == &handles[0]);
  nexa_action_remove_used_goal_handle(&pool, &handles[0]);
  CHECK(pool.free_goal_handles == &handles[0]);
  CHECK(nexa_action_send_result(NULL, 4, NULL) == NEX_RET_INVALID_ARGUMENT);
  CHECK(nexa_action_publish_feedback(NULL, NULL) == NEX_RET_INVALID_ARGUMENT);

  /* Left uninitialised, like the server below, so the argument checks have to come before a field
     is read. */
  nexa_action_client_t action_client;
  CHECK(nexa_action_send_goal_request(&action_client, NULL, NULL) == NEX_RET_INVALID_ARGUMENT);
  CHECK(nexa_action_send_cancel_request(NULL) == NEX_RET_INVALID_ARGUMENT);
  nexa_action_server_t action_server;
  CHECK(nexa_executor_add_action_server(&executor, &action_server, 0u, handles, 8u, NULL, NULL,
    NULL) == NEX_RET_INVALID_ARGUMENT);

  CHECK(nexa_support_fini(&support) == NEX_RET_OK);

  if (failures != 0) {
    return 1;
  }
  printf("nexa C API: all checks passed\n");
  return 0;
}
