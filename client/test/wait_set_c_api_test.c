/* Compiled as C: the wait-set, event, graph and network-flow headers are
 * valid C, and a C application can wait on a guard condition over the
 * stand-in middleware. */
#include <stdio.h>
#include <stdlib.h>

#include "nex/context.h"
#include "nex/event.h"
#include "nex/graph.h"
#include "nex/guard_condition.h"
#include "nex/init_options.h"
#include "nex/network_flow_endpoints.h"
#include "nex/types.h"
#include "nex/wait_set.h"

/* Returns from the enclosing function on failure, so it fits only functions that return int, and
   anything created before it is then left to the process exit. The condition is checked whatever
   NDEBUG says, unlike with assert, so calls with side effects may stand inside it. The do-while
   makes it a single statement that takes a semicolon. */
#define CHECK(condition) \
  do { \
    if (!(condition)) { \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      return EXIT_FAILURE; \
    } \
  } while (0)

int main(void)
{
  corva_allocator_t allocator = corva_get_default_allocator();
  nex_init_options_t options = nex_get_zero_initialized_init_options();
  CHECK(nex_init_options_init(&options, allocator) == NEX_RET_OK);
  nex_context_t context = nex_get_zero_initialized_context();
  CHECK(nex_init(0, NULL, &options, &context) == NEX_RET_OK);
  /* The options are finalised while the context lives on, so the steps below must work without
     them. */
  CHECK(nex_init_options_fini(&options) == NEX_RET_OK);

  nex_guard_condition_t guard_condition = nex_get_zero_initialized_guard_condition();
  CHECK(nex_guard_condition_init(
    &guard_condition, &context, nex_guard_condition_get_default_options()) == NEX_RET_OK);

  nex_wait_set_t wait_set = nex_get_zero_initialized_wait_set();
  CHECK(wait_set.impl == NULL && wait_set.size_of_guard_conditions == 0u);
  CHECK(nex_wait(&wait_set, 0) == NEX_RET_WAIT_SET_INVALID);
  /* The counts run subscriptions, guard conditions, timers, clients, services, events: this set
     has room for one guard condition. */
  CHECK(nex_wait_set_init(&wait_set, 0u, 1u, 0u, 0u, 0u, 0u, &context, allocator) == NEX_RET_OK);
  /* Starts at a value other than the expected 0, so the check below proves that the index was
     written. */
  size_t index = 5u;
  CHECK(nex_wait_set_add_guard_condition(&wait_set, &guard_condition, &index) == NEX_RET_OK);
  CHECK(index == 0u);
  CHECK(nex_trigger_guard_condition(&guard_condition) == NEX_RET_OK);
  /* The time-out is in nanoseconds, here 1 ms. The trigger came before the wait and must still be
     seen. */
  CHECK(nex_wait(&wait_set, 1000000) == NEX_RET_OK);
  CHECK(wait_set.guard_conditions[0] == &guard_condition);
  /* The set is not cleared in between. The first wait used up the trigger, so this poll finds
     nothing ready and empties the slot. */
  CHECK(nex_wait(&wait_set, 0) == NEX_RET_TIMEOUT);
  CHECK(wait_set.guard_conditions[0] == NULL);
  CHECK(nex_wait_set_fini(&wait_set) == NEX_RET_OK);

  nex_event_t event = nex_get_zero_initialized_event();
  CHECK(!nex_event_is_valid(&event));
  /* Finalising a zero event succeeds, whereas taking from one is refused. */
  CHECK(nex_event_fini(&event) == NEX_RET_OK);
  CHECK(nex_take_event(&event, &index) == NEX_RET_EVENT_INVALID);

  size_t count = 0u;
  CHECK(nex_count_publishers(NULL, "/chatter", &count) == NEX_RET_NODE_INVALID);
  tela_network_flow_endpoint_array_t endpoints = tela_get_zero_initialized_network_flow_endpoint_array();
  CHECK(nex_publisher_get_network_flow_endpoints(NULL, &allocator, &endpoints) ==
        NEX_RET_INVALID_ARGUMENT);

  /* The guard condition goes before the context it was made on, and the context is shut down
     before it is finalised. */
  CHECK(nex_guard_condition_fini(&guard_condition) == NEX_RET_OK);
  CHECK(nex_shutdown(&context) == NEX_RET_OK);
  CHECK(nex_context_fini(&context) == NEX_RET_OK);
  puts("nex wait set C API: ok");
  return EXIT_SUCCESS;
}
