/* talker: publishes "Hello World: N" on the topic chatter once a second.
 *
 * A one-second timer on the support's steady clock sits in an executor, and
 * its callback publishes one example_interfaces/String; the executor sleeps
 * until the timer is due. Run the listener beside it to see the messages
 * arrive. When the agent is lost the talker makes its session and publisher
 * again once the agent answers. */

#include <inttypes.h>
#include <stdio.h>

#include "example_common.h"
#include "example_interfaces/msg/string.h"
#include "example_interfaces/msg/string__type_support_daxwire.h"
#include "nexa/entities.h"
#include "nexa/executor.h"
#include "nexa/support.h"
#include "zalidl_runtime/string.h"

#define PERIOD_NS (1000LL * 1000LL * 1000LL)
/* How long one spin may wait: short, so that Ctrl-C ends the talker soon. */
#define SPIN_TIMEOUT_NS (100LL * 1000LL * 1000LL)

/* The timer callback has no user argument: what it needs lives here. */
static nex_publisher_t publisher;
static example_interfaces__msg__String message;
static uint64_t published = 0u;
static bool out_of_memory = false;

static void on_timer(nex_timer_t * timer, int64_t time_since_last_call)
{
  (void)timer;
  (void)time_since_last_call;
  char text[64];
  snprintf(text, sizeof(text), "Hello World: %" PRIu64, published + 1u);
  if (!zalidl_runtime_c__String__assign(&message.string_value, text)) {
    fprintf(stderr, "talker: out of memory for the message text\n");
    out_of_memory = true;
    return;
  }
  printf("Publishing: '%s'\n", message.string_value.data);
  /* A reliable publish fails when the agent did not confirm it in time; the
   * message may still arrive, and the next one may well get through: say so
   * and go on. */
  const nex_ret_t ret = nex_publish(&publisher, &message, NULL);
  if (ret != NEX_RET_OK) {
    fprintf(stderr, "talker: publishing '%s' failed (code %d): the agent did not confirm it in "
      "time; going on\n", message.string_value.data, (int)ret);
  }
  ++published;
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

  /* One session per agent: when the agent is lost, everything is made again
   * once it answers, and the count goes on. */
  while (nexa_keeper_begin(&keeper, &support)) {
    nex_node_t node = nex_get_zero_initialized_node();
    nex_timer_t timer = nex_get_zero_initialized_timer();
    nexa_executor_t executor = nexa_executor_get_zero_initialized_executor();
    publisher = nex_get_zero_initialized_publisher();
    bool worked = false;

    if (!example_ok(nexa_node_init_default(&node, "talker", "", &support),
      "nexa_node_init_default"))
    {
      goto session_done;
    }
    const zalidl_message_type_support_t * type =
      zalidl_typesupport_daxwire_c__get_message_type_support_handle__example_interfaces__msg__String();
    if (!example_ok(nexa_publisher_init_default(&publisher, &node, type, "chatter"),
      "nexa_publisher_init_default"))
    {
      goto node_done;
    }
    if (!example_interfaces__msg__String__init(&message)) {
      fprintf(stderr, "talker: example_interfaces__msg__String__init failed\n");
      goto publisher_done;
    }
    /* On the steady clock: wall-clock steps do not move it. */
    if (!example_ok(nexa_timer_init_default(&timer, &support, PERIOD_NS, on_timer),
      "nexa_timer_init_default"))
    {
      goto message_done;
    }
    /* One slot: the timer. */
    if (!example_ok(nexa_executor_init(&executor, &support.context, 1, support.allocator),
      "nexa_executor_init") ||
      !example_ok(nexa_executor_add_timer(&executor, &timer), "nexa_executor_add_timer"))
    {
      goto executor_done;
    }

    printf("talker: publishing on /chatter once a second\n");
    worked = true;
    while (nexa_keeper_running(&keeper, &support) && !out_of_memory &&
      (args.count == 0u || published < args.count))
    {
      if (!example_ok(nexa_executor_spin_some(&executor, SPIN_TIMEOUT_NS),
        "nexa_executor_spin_some"))
      {
        worked = false;
        break;
      }
    }
    if (out_of_memory) {
      worked = false;
    }

executor_done:
    (void)nexa_executor_fini(&executor);
    if (!example_ok(nex_timer_fini(&timer), "nex_timer_fini")) {
      worked = false;
    }
message_done:
    example_interfaces__msg__String__fini(&message);
publisher_done:
    if (!example_ok(nex_publisher_fini(&publisher, &node), "nex_publisher_fini")) {
      worked = false;
    }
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
