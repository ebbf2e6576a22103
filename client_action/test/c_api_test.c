/* Compiled as C: proves that nex_action's public headers are valid C and
 * usable from a C application. */
#include <stdio.h>
#include <string.h>

#include "nex_action/action_client.h"
#include "nex_action/action_server.h"
#include "nex_action/goal_handle.h"
#include "nex_action/goal_state_machine.h"
#include "nex_action/graph.h"
#include "nex_action/names.h"
#include "nex_action/types.h"

/* The do/while wrapper makes the macro a single statement that is usable after an if. A failed
   check returns 1 from the enclosing function, so it fits only where an int is returned. */
#define CHECK(condition) \
  do { \
    if (!(condition)) { \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      return 1; \
    } \
  } while (0)

int main(void)
{
  corva_allocator_t allocator = corva_get_default_allocator();

  CHECK(nex_action_transition_goal_state(NEX_ACTION_GOAL_STATE_ACCEPTED,
    NEX_ACTION_GOAL_EVENT_EXECUTE) == NEX_ACTION_GOAL_STATE_EXECUTING);
  CHECK(strcmp(goal_state_descriptions[NEX_ACTION_GOAL_STATE_CANCELING], "CANCELING") == 0);

  action_msgs__msg__GoalInfo info = nex_action_get_zero_initialized_goal_info();
  info.goal_id.uuid[0] = 1;
  nex_action_goal_handle_t handle = nex_action_get_zero_initialized_goal_handle();
  CHECK(nex_action_goal_handle_init(&handle, &info, allocator) == NEX_RET_OK);
  CHECK(nex_action_goal_handle_is_cancelable(&handle));
  /* A new goal is accepted but not yet executing, so it can be cancelled but cannot succeed; the
     update is refused with an error code. */
  CHECK(nex_action_update_goal_state(&handle, NEX_ACTION_GOAL_EVENT_SUCCEED) ==
    NEX_RET_ACTION_GOAL_EVENT_INVALID);
  CHECK(nex_action_goal_handle_fini(&handle) == NEX_RET_OK);

  char * name = NULL;
  CHECK(nex_action_get_feedback_topic_name("fibonacci", allocator, &name) == NEX_RET_OK);
  CHECK(strcmp(name, "fibonacci/_action/feedback") == 0);
  /* The name was allocated for the caller, who must free it with the same allocator and its state. */
  allocator.deallocate(name, allocator.state);

  nex_action_cancel_response_t response = nex_action_get_zero_initialized_cancel_response();
  CHECK(nex_action_cancel_response_init(&response, 2, allocator) == NEX_RET_OK);
  CHECK(nex_action_cancel_response_fini(&response) == NEX_RET_OK);

  nex_action_server_options_t options = nex_action_server_get_default_options();
  CHECK(options.status_topic_qos.depth == 1);
  nex_action_server_t server = nex_action_get_zero_initialized_server();
  CHECK(!nex_action_server_is_valid(&server));
  /* The node is checked even though the server is zero-initialised and has nothing to release. */
  CHECK(nex_action_server_fini(&server, NULL) == NEX_RET_NODE_INVALID);

  nex_action_client_options_t client_options = nex_action_client_get_default_options();
  CHECK(client_options.result_service_qos.depth == 10);
  nex_action_client_t client = nex_action_get_zero_initialized_client();
  CHECK(!nex_action_client_is_valid(&client));
  /* The client's order is the other way round: a zero client is reported before the null node. */
  CHECK(nex_action_client_fini(&client, NULL) == NEX_RET_ACTION_CLIENT_INVALID);

  nex_node_t node = nex_get_zero_initialized_node();
  /* The node is invalid too, so this code shows that the output argument is checked first; with a
     valid output below, the node is reported. */
  CHECK(nex_action_get_names_and_types(&node, &allocator, NULL) == NEX_RET_INVALID_ARGUMENT);
  tela_names_and_types_t actions = tela_get_zero_initialized_names_and_types();
  CHECK(nex_action_get_names_and_types(&node, &allocator, &actions) == NEX_RET_NODE_INVALID);
  return 0;
}
