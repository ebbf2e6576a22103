/* lifecycle_tool: reads and changes the lifecycle state of any managed node
 * (a lifecycle node of nexa_lifecycle), from the command line:
 *
 *   lifecycle_tool [-a ADDRESS] [-p PORT] NODE get
 *   lifecycle_tool [-a ADDRESS] [-p PORT] NODE set TRANSITION
 *
 * NODE is the node's name with its namespace ("/lifecycle_talker", or
 * "lifecycle_talker" for the root namespace). TRANSITION is configure,
 * cleanup, activate, deactivate, shutdown (whichever of the three shutdown
 * transitions leaves the node's state) or a transition id. It asks the
 * node's services NODE/get_state and NODE/change_state and prints the state,
 * or the transition and the state it led to. Ends with status 0 when the node
 * answered and made the transition, 1 otherwise, 2 for a malformed command
 * line. */

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "example_common.h"
#include "lifecycle_msgs/srv/change_state.h"
#include "lifecycle_msgs/srv/change_state__type_support.h"
#include "lifecycle_msgs/srv/get_state.h"
#include "lifecycle_msgs/srv/get_state__type_support.h"
#include "nex_lifecycle/default_state_machine.h"
#include "nexa/support.h"

#define USAGE "[-a ADDRESS] [-p PORT] NODE get | NODE set TRANSITION"

/* Room for a state's label in the answer, its terminator included. */
#define LABEL_CAPACITY 64u

/* The transitions of the default lifecycle by name; a shutdown has one id
 * per state it leaves. */
typedef struct transition_name_s
{
  const char * name;
  uint8_t id;
} transition_name_t;

static const transition_name_t kTransitions[] = {
  {"configure", NEX_LIFECYCLE_TRANSITION_CONFIGURE},
  {"cleanup", NEX_LIFECYCLE_TRANSITION_CLEANUP},
  {"activate", NEX_LIFECYCLE_TRANSITION_ACTIVATE},
  {"deactivate", NEX_LIFECYCLE_TRANSITION_DEACTIVATE},
};

typedef struct command_s
{
  char node[128];              /* the node's fully qualified name */
  bool set;                    /* set, else get */
  const char * transition;     /* set: the transition as given */
  bool shutdown;               /* set: the id depends on the state */
  uint8_t transition_id;
} command_t;

static bool read_transition(const char * text, command_t * command)
{
  command->transition = text;
  command->shutdown = strcmp(text, "shutdown") == 0;
  if (command->shutdown) {
    return true;
  }
  for (size_t i = 0; i < sizeof kTransitions / sizeof kTransitions[0]; ++i) {
    if (strcmp(text, kTransitions[i].name) == 0) {
      command->transition_id = kTransitions[i].id;
      return true;
    }
  }
  char * end = NULL;
  errno = 0;
  const unsigned long id = strtoul(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || text[0] < '0' || text[0] > '9' || id > 255u) {
    fprintf(stderr, "lifecycle_tool: '%s' is not a transition: configure, cleanup, activate, "
      "deactivate, shutdown or an id from 0 to 255\n", text);
    return false;
  }
  command->transition_id = (uint8_t)id;
  for (size_t i = 0; i < sizeof kTransitions / sizeof kTransitions[0]; ++i) {
    if (kTransitions[i].id == id) {
      command->transition = kTransitions[i].name;
    }
  }
  return true;
}

static bool read_command(int argc, char ** argv, int first, command_t * command)
{
  const int count = argc - first;
  memset(command, 0, sizeof *command);
  if (count < 2) {
    fprintf(stderr, "lifecycle_tool: name the node and what to do\nusage: lifecycle_tool %s\n",
      USAGE);
    return false;
  }
  if (!example_node_name(argv[first], command->node, sizeof command->node)) {
    return false;
  }
  const char * verb = argv[first + 1];
  if (strcmp(verb, "get") == 0 && count == 2) {
    return true;
  }
  if (strcmp(verb, "set") == 0 && count == 3) {
    command->set = true;
    return read_transition(argv[first + 2], command);
  }
  fprintf(stderr, "usage: lifecycle_tool %s\n", USAGE);
  return false;
}

/* Asks the node's state into `id` and `label` (LABEL_CAPACITY bytes). */
static bool get_state(nexa_keeper_t * keeper, nexa_support_t * support, nex_node_t * node,
  const command_t * command, uint8_t * id, char * label)
{
  lifecycle_msgs__srv__GetState_Request request;
  lifecycle_msgs__srv__GetState_Response response;
  memset(&request, 0, sizeof request);
  memset(&response, 0, sizeof response);
  /* A take reads the label into the room the record has: give it some. */
  response.current_state.label.data = label;
  response.current_state.label.capacity = LABEL_CAPACITY;
  const example_question_t question = {command->node, "get_state",
    zalidl_typesupport_c__get_service_type_support_handle__lifecycle_msgs__srv__GetState(), NULL,
    &request, &response};
  if (!example_ask(keeper, support, node, &question)) {
    return false;
  }
  *id = response.current_state.id;
  return true;
}

static bool change_state(nexa_keeper_t * keeper, nexa_support_t * support, nex_node_t * node,
  command_t * command)
{
  uint8_t state = 0u;
  char label[LABEL_CAPACITY] = "";
  if (command->shutdown) {
    if (!get_state(keeper, support, node, command, &state, label)) {
      return false;
    }
    if (state != NEX_LIFECYCLE_STATE_UNCONFIGURED && state != NEX_LIFECYCLE_STATE_INACTIVE &&
      state != NEX_LIFECYCLE_STATE_ACTIVE)
    {
      fprintf(stderr, "lifecycle_tool: %s is %s, which no shutdown leaves\n", command->node,
        label);
      return false;
    }
    command->transition_id = state == NEX_LIFECYCLE_STATE_UNCONFIGURED ?
      NEX_LIFECYCLE_TRANSITION_UNCONFIGURED_SHUTDOWN :
      state == NEX_LIFECYCLE_STATE_INACTIVE ? NEX_LIFECYCLE_TRANSITION_INACTIVE_SHUTDOWN :
      NEX_LIFECYCLE_TRANSITION_ACTIVE_SHUTDOWN;
  }

  lifecycle_msgs__srv__ChangeState_Request request;
  lifecycle_msgs__srv__ChangeState_Response response;
  memset(&request, 0, sizeof request);
  memset(&response, 0, sizeof response);
  /* The node goes by the id; the label goes out empty. */
  char empty[1] = "";
  request.transition.id = command->transition_id;
  request.transition.label.data = empty;
  request.transition.label.capacity = sizeof empty;
  const example_question_t question = {command->node, "change_state",
    zalidl_typesupport_c__get_service_type_support_handle__lifecycle_msgs__srv__ChangeState(),
    NULL, &request, &response};
  if (!example_ask(keeper, support, node, &question)) {
    return false;
  }
  if (!response.success) {
    fprintf(stderr, "lifecycle_tool: %s refused the transition %s (%u)", command->node,
      command->transition, (unsigned)command->transition_id);
    if (get_state(keeper, support, node, command, &state, label)) {
      fprintf(stderr, " from %s (%u)", label, (unsigned)state);
    }
    fprintf(stderr, "\n");
    return false;
  }
  /* The state it led to; after a shutdown the node may well be gone. */
  if (command->shutdown) {
    printf("%s: %s (%u) done\n", command->node, command->transition,
      (unsigned)command->transition_id);
    return true;
  }
  if (!get_state(keeper, support, node, command, &state, label)) {
    return false;
  }
  printf("%s: %s (%u) done, now %s (%u)\n", command->node, command->transition,
    (unsigned)command->transition_id, label, (unsigned)state);
  return true;
}

static bool work(nexa_keeper_t * keeper, nexa_support_t * support, nex_node_t * node,
  void * context)
{
  command_t * command = context;
  if (command->set) {
    return change_state(keeper, support, node, command);
  }
  uint8_t id = 0u;
  char label[LABEL_CAPACITY] = "";
  if (!get_state(keeper, support, node, command, &id, label)) {
    return false;
  }
  printf("%s is %s (%u)\n", command->node, label, (unsigned)id);
  return true;
}

int main(int argc, char ** argv)
{
  example_args_t args;
  command_t command;
  nexa_keeper_t keeper;
  if (!example_parse_args(argc, argv, USAGE, &args) ||
    !read_command(argc, argv, args.first_argument, &command) ||
    !example_keeper_init(&keeper, &args, argc, argv))
  {
    return 2;
  }
  return example_run_once(&keeper, "lifecycle_tool", work, &command);
}
