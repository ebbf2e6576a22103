/* The lifecycle node's public header compiles as C, and the calls that need
 * no agent work from C. */

#include <stdio.h>

#include "nexa_lifecycle/lifecycle_node.h"

/* Drives the lifecycle C API on one zero-filled node that is not made into a lifecycle node: the
   single creation call is refused. Calls that need a state machine must therefore answer with an
   error or leave their record alone, while the callback table works without one. Each failed check
   is counted here, and the total decides the exit code of main. */
static int failures = 0;

/* A failed check is printed and counted but does not stop the run, so one run shows all failures.
   The do/while (0) makes the macro a single statement that takes its own semicolon. */
#define CHECK(condition)                                                  \
  do {                                                                    \
    if (!(condition)) {                                                   \
      fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition);     \
      ++failures;                                                         \
    }                                                                     \
  } while (0)

/* Raised by on_configure, which is registered for four transitions; a count of 1 after one execute
   shows that a single slot ran. */
static int configured = 0;

static int on_configure(void)
{
  ++configured;
  return 0;
}

int main(void)
{
  /* Zero-filled, as the application hands it in. */
  static nexa_lifecycle_node_t lifecycle_node;
  nexa_lifecycle_service_context_t context = {&lifecycle_node};
  nexa_executor_t executor = nexa_executor_get_zero_initialized_executor();
  nex_node_t node = nex_get_zero_initialized_node();
  corva_allocator_t allocator = corva_get_default_allocator();

  CHECK(nexa_make_node_a_lifecycle_node(NULL, &node, NULL, &allocator, true) ==
    NEX_RET_INVALID_ARGUMENT);
  CHECK(nexa_lifecycle_register_on_configure(&lifecycle_node, on_configure) == NEX_RET_OK);
  CHECK(nexa_lifecycle_register_on_cleanup(&lifecycle_node, on_configure) == NEX_RET_OK);
  CHECK(nexa_lifecycle_register_on_activate(&lifecycle_node, on_configure) == NEX_RET_OK);
  CHECK(nexa_lifecycle_register_on_deactivate(&lifecycle_node, on_configure) == NEX_RET_OK);
  /* The table size is the first index past the end, so it must be refused. */
  CHECK(nexa_lifecycle_register_callback(&lifecycle_node, NEXA_LIFECYCLE_CALLBACK_TABLE_SIZE,
    on_configure) == NEX_RET_INVALID_ARGUMENT);
  CHECK(nexa_lifecycle_execute_callback(&lifecycle_node, 1u) == NEX_RET_OK);
  CHECK(configured == 1);
  CHECK(nexa_lifecycle_change_state(&lifecycle_node, 256u, true) == NEX_RET_INVALID_ARGUMENT);
  /* Never made: no state machine to change or serve. */
  CHECK(nexa_lifecycle_change_state(&lifecycle_node, 1u, true) == NEX_RET_ERROR);
  CHECK(nexa_lifecycle_init_get_state_server(&context, &executor) == NEX_RET_ERROR);
  CHECK(nexa_lifecycle_init_get_available_states_server(&context, NULL) ==
    NEX_RET_INVALID_ARGUMENT);
  CHECK(nexa_lifecycle_init_change_state_server(NULL, &executor) == NEX_RET_INVALID_ARGUMENT);

  lifecycle_msgs__srv__ChangeState_Request request;
  lifecycle_msgs__srv__ChangeState_Response response;
  CHECK(lifecycle_msgs__srv__ChangeState_Request__init(&request));
  CHECK(lifecycle_msgs__srv__ChangeState_Response__init(&response));
  /* Preset to true, so that the false checked below must have been written by the callback. */
  response.success = true;
  nexa_lifecycle_change_state_callback(&request, &response, &context);
  CHECK(!response.success);
  /* Without a machine both callbacks return before they touch their record, which creation has not
     initialised here. */
  nexa_lifecycle_get_state_callback(NULL, &lifecycle_node.get_state_response, &context);
  nexa_lifecycle_get_available_states_callback(
    NULL, &lifecycle_node.get_available_states_response, &context);
  lifecycle_msgs__srv__ChangeState_Request__fini(&request);
  lifecycle_msgs__srv__ChangeState_Response__fini(&response);

  CHECK(nexa_lifecycle_node_fini(&lifecycle_node, NULL) == NEX_RET_INVALID_ARGUMENT);
  CHECK(nexa_lifecycle_node_fini(&lifecycle_node, &node) == NEX_RET_ERROR);
  return failures == 0 ? 0 : 1;
}
