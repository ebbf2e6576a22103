/* lifecycle_node: a managed node, lifecycle_talker, whose publisher sends
 * only while the node is active.
 *
 * The node starts unconfigured and waits for another node to drive it
 * through its services /lifecycle_talker/change_state, /get_state and
 * /get_available_states; every transition goes out on
 * /lifecycle_talker/transition_event. Its callbacks print what they do:
 * configure makes the publisher on lifecycle_chatter, activate starts the
 * publishing (a half-second timer publishes only while the node is active),
 * deactivate stops it, cleanup removes the publisher. A shutdown ends the
 * example: the node finalises itself and the program exits; -n COUNT ends it
 * after COUNT messages. When the agent is lost the node is made again,
 * unconfigured, once the agent answers. */

#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include "example_common.h"
#include "example_interfaces/msg/string.h"
#include "example_interfaces/msg/string__type_support_daxwire.h"
#include "nexa/entities.h"
#include "nexa/executor.h"
#include "nexa/support.h"
#include "nexa_lifecycle/lifecycle_node.h"
#include "zalidl_runtime/string.h"

#define PERIOD_NS (500LL * 1000LL * 1000LL)
/* How long one spin may wait: short, so that Ctrl-C ends the example soon. */
#define SPIN_TIMEOUT_NS (100LL * 1000LL * 1000LL)

/* The ids of the lifecycle states and transitions the example looks at. */
#define STATE_SHUTTING_DOWN 12u
#define TRANSITION_SHUTDOWN_SUCCESS 50u

/* The lifecycle and timer callbacks have no user argument: what they need
 * lives here. */
static nex_node_t node;
/* Zero-filled at the start of each session, as the lifecycle node wants it. */
static nexa_lifecycle_node_t lifecycle_node;
static nex_publisher_t publisher;
static example_interfaces__msg__String message;
static bool active = false;
static uint64_t published = 0u;

static int on_configure(void)
{
  const zalidl_message_type_support_t * type =
    zalidl_typesupport_daxwire_c__get_message_type_support_handle__example_interfaces__msg__String();
  if (!example_ok(nexa_publisher_init_default(&publisher, &node, type, "lifecycle_chatter"),
    "nexa_publisher_init_default"))
  {
    return 1;  /* the node goes back to unconfigured */
  }
  printf("on_configure: made the publisher on /lifecycle_chatter\n");
  return 0;
}

static int on_activate(void)
{
  active = true;
  printf("on_activate: publishing every half second\n");
  return 0;
}

static int on_deactivate(void)
{
  active = false;
  printf("on_deactivate: stopped publishing\n");
  return 0;
}

/* Removes the publisher when there is one. */
static bool remove_publisher(void)
{
  if (publisher.impl == NULL) {
    return true;
  }
  return example_ok(nex_publisher_fini(&publisher, &node), "nex_publisher_fini");
}

static int on_cleanup(void)
{
  if (!remove_publisher()) {
    return 1;  /* the node stays inactive */
  }
  printf("on_cleanup: removed the publisher\n");
  return 0;
}

/* A shutdown's result selects nothing: the node stops in "shuttingdown", and
 * the main loop finalises it. */
static int on_shutdown(void)
{
  active = false;
  (void)remove_publisher();
  printf("on_shutdown: shutting down\n");
  return 0;
}

static void on_timer(nex_timer_t * timer, int64_t time_since_last_call)
{
  (void)timer;
  (void)time_since_last_call;
  if (!active) {
    return;
  }
  char text[64];
  snprintf(text, sizeof(text), "Lifecycle Hello: %" PRIu64, published + 1u);
  if (!zalidl_runtime_c__String__assign(&message.string_value, text)) {
    fprintf(stderr, "lifecycle_node: out of memory for the message text\n");
    return;
  }
  printf("Publishing: '%s'\n", message.string_value.data);
  /* A reliable publish fails when the agent did not confirm it in time; the
   * next one may well get through. */
  const nex_ret_t ret = nex_publish(&publisher, &message, NULL);
  if (ret != NEX_RET_OK) {
    fprintf(stderr, "lifecycle_node: publishing '%s' failed (code %d): the agent did not "
      "confirm it in time; going on\n", message.string_value.data, (int)ret);
  }
  ++published;
}

/* The four callbacks, and one for the shutdown from unconfigured, inactive
 * and active. */
static bool register_callbacks(void)
{
  if (!example_ok(nexa_lifecycle_register_on_configure(&lifecycle_node, on_configure),
    "nexa_lifecycle_register_on_configure") ||
    !example_ok(nexa_lifecycle_register_on_activate(&lifecycle_node, on_activate),
    "nexa_lifecycle_register_on_activate") ||
    !example_ok(nexa_lifecycle_register_on_deactivate(&lifecycle_node, on_deactivate),
    "nexa_lifecycle_register_on_deactivate") ||
    !example_ok(nexa_lifecycle_register_on_cleanup(&lifecycle_node, on_cleanup),
    "nexa_lifecycle_register_on_cleanup"))
  {
    return false;
  }
  for (uint32_t id = 5u; id <= 7u; ++id) {
    if (!example_ok(nexa_lifecycle_register_callback(&lifecycle_node, id, on_shutdown),
      "nexa_lifecycle_register_callback"))
    {
      return false;
    }
  }
  return true;
}

int main(int argc, char ** argv)
{
  example_args_t args;
  if (!example_parse_args(argc, argv, "[-a ADDRESS] [-p PORT] [-n COUNT]", &args)) {
    return 2;
  }
  nexa_support_t support;
  nexa_keeper_t keeper;
  if (!example_keeper_init(&keeper, &args, argc, argv)) {
    return 2;
  }
  bool finalized = false;

  /* One session per agent: when the agent is lost, the node is made again
   * once it answers and starts unconfigured; the count goes on. */
  while (!finalized && nexa_keeper_begin(&keeper, &support)) {
    nexa_lifecycle_service_context_t service_context = {&lifecycle_node};
    nex_lifecycle_state_machine_t state_machine =
      nex_lifecycle_get_zero_initialized_state_machine();
    nex_timer_t timer = nex_get_zero_initialized_timer();
    nexa_executor_t executor = nexa_executor_get_zero_initialized_executor();
    node = nex_get_zero_initialized_node();
    publisher = nex_get_zero_initialized_publisher();
    memset(&lifecycle_node, 0, sizeof(lifecycle_node));
    active = false;
    bool worked = false;

    if (!example_ok(nexa_node_init_default(&node, "lifecycle_talker", "", &support),
      "nexa_node_init_default"))
    {
      goto session_done;
    }
    if (!example_interfaces__msg__String__init(&message)) {
      fprintf(stderr, "lifecycle_node: example_interfaces__msg__String__init failed\n");
      goto node_done;
    }
    /* The state machine, the lifecycle services and the transition events. */
    if (!example_ok(nexa_make_node_a_lifecycle_node(
        &lifecycle_node, &node, &state_machine, support.allocator, true),
      "nexa_make_node_a_lifecycle_node"))
    {
      goto message_done;
    }
    if (!register_callbacks() ||
      !example_ok(nexa_timer_init_default(&timer, &support, PERIOD_NS, on_timer),
      "nexa_timer_init_default"))
    {
      goto lifecycle_done;
    }
    /* Four slots: the three lifecycle services and the timer. */
    if (!example_ok(nexa_executor_init(&executor, &support.context, 4, support.allocator),
      "nexa_executor_init") ||
      !example_ok(nexa_lifecycle_init_change_state_server(&service_context, &executor),
      "nexa_lifecycle_init_change_state_server") ||
      !example_ok(nexa_lifecycle_init_get_state_server(&service_context, &executor),
      "nexa_lifecycle_init_get_state_server") ||
      !example_ok(nexa_lifecycle_init_get_available_states_server(&service_context, &executor),
      "nexa_lifecycle_init_get_available_states_server") ||
      !example_ok(nexa_executor_add_timer(&executor, &timer), "nexa_executor_add_timer"))
    {
      goto executor_done;
    }

    printf("lifecycle_node: lifecycle_talker is unconfigured, serving "
      "/lifecycle_talker/change_state\n");
    worked = true;
    while (nexa_keeper_running(&keeper, &support) &&
      (args.count == 0u || published < args.count))
    {
      if (!example_ok(nexa_executor_spin_some(&executor, SPIN_TIMEOUT_NS),
        "nexa_executor_spin_some"))
      {
        worked = false;
        break;
      }
      /* A shutdown stops in "shuttingdown": finish it, and the example. */
      if (state_machine.current_state->id == STATE_SHUTTING_DOWN) {
        if (!example_ok(nexa_lifecycle_change_state(
            &lifecycle_node, TRANSITION_SHUTDOWN_SUCCESS, true), "nexa_lifecycle_change_state"))
        {
          worked = false;
          break;
        }
        printf("lifecycle_node: lifecycle_talker is %s\n", state_machine.current_state->label);
        finalized = true;
        break;
      }
    }

executor_done:
    /* The executor goes before the lifecycle node whose services it holds. */
    (void)nexa_executor_fini(&executor);
    if (!example_ok(nex_timer_fini(&timer), "nex_timer_fini")) {
      worked = false;
    }
lifecycle_done:
    if (!example_ok(nexa_lifecycle_node_fini(&lifecycle_node, &node), "nexa_lifecycle_node_fini") ||
      !remove_publisher())
    {
      worked = false;
    }
message_done:
    example_interfaces__msg__String__fini(&message);
node_done:
    if (!example_ok(nex_node_fini(&node), "nex_node_fini")) {
      worked = false;
    }
session_done:
    if (!nexa_keeper_end(&keeper, &support, worked)) {
      break;
    }
  }
  return nexa_keeper_failed(&keeper) ? 1 : 0;
}
