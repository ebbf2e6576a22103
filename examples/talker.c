/* talker: publishes "Hello World: N" on the topic chatter once a second.
 *
 * A timer on the steady clock fires every second; a wait set sleeps until it
 * is due, and the timer's callback publishes one example_interfaces/String.
 * Run the listener beside it to see the messages arrive. */

#include <inttypes.h>
#include <stdio.h>

#include "corva/allocator.h"
#include "example_common.h"
#include "example_interfaces/msg/string.h"
#include "example_interfaces/msg/string__type_support_daxwire.h"
#include "nex/context.h"
#include "nex/node.h"
#include "nex/publisher.h"
#include "nex/time.h"
#include "nex/timer.h"
#include "nex/wait_set.h"
#include "zalidl_runtime/string.h"

#define PERIOD_NS (1000LL * 1000LL * 1000LL)
/* How long one wait may sleep: short, so that Ctrl-C ends the talker soon. */
#define WAIT_TIMEOUT_NS (100LL * 1000LL * 1000LL)

/* The timer callback has no user argument: what it needs lives here. */
static nex_publisher_t publisher;
static example_interfaces__msg__String message;
static uint64_t published = 0u;
static bool publish_failed = false;

static void on_timer(nex_timer_t * timer, int64_t time_since_last_call)
{
  (void)timer;
  (void)time_since_last_call;
  char text[64];
  snprintf(text, sizeof(text), "Hello World: %" PRIu64, published + 1u);
  if (!zalidl_runtime_c__String__assign(&message.string_value, text)) {
    fprintf(stderr, "out of memory for the message text\n");
    publish_failed = true;
    return;
  }
  printf("Publishing: '%s'\n", message.string_value.data);
  if (!example_ok(nex_publish(&publisher, &message, NULL), "nex_publish")) {
    publish_failed = true;
    return;
  }
  ++published;
}

int main(int argc, char ** argv)
{
  example_args_t args;
  if (!example_parse_args(argc, argv, "[-a ADDRESS] [-p PORT] [-n COUNT]", &args) ||
    !example_install_stop_handler())
  {
    return 2;
  }
  corva_allocator_t allocator = corva_get_default_allocator();
  nex_context_t context = nex_get_zero_initialized_context();
  nex_node_t node = nex_get_zero_initialized_node();
  nex_clock_t clock;
  nex_timer_t timer = nex_get_zero_initialized_timer();
  nex_wait_set_t wait_set = nex_get_zero_initialized_wait_set();
  publisher = nex_get_zero_initialized_publisher();
  int status = 1;

  /* Start the client library, pointed at the agent. */
  if (!example_start(&args, argc, argv, &context)) {
    return 1;
  }

  const nex_node_options_t node_options = nex_node_get_default_options();
  if (!example_ok(nex_node_init(&node, "talker", "", &context, &node_options), "nex_node_init")) {
    goto context_done;
  }

  const nex_publisher_options_t publisher_options = nex_publisher_get_default_options();
  const zalidl_message_type_support_t * type =
    zalidl_typesupport_daxwire_c__get_message_type_support_handle__example_interfaces__msg__String();
  if (!example_ok(nex_publisher_init(&publisher, &node, type, "chatter", &publisher_options),
    "nex_publisher_init"))
  {
    goto node_done;
  }
  if (!example_interfaces__msg__String__init(&message)) {
    fprintf(stderr, "example_interfaces__msg__String__init failed\n");
    goto publisher_done;
  }

  /* A one-second timer on the steady clock: wall-clock steps do not move it. */
  if (!example_ok(nex_steady_clock_init(&clock, &allocator), "nex_steady_clock_init")) {
    goto message_done;
  }
  if (!example_ok(nex_timer_init(&timer, &clock, &context, PERIOD_NS, on_timer, allocator),
    "nex_timer_init"))
  {
    goto clock_done;
  }

  /* One timer slot and nothing else. */
  if (!example_ok(nex_wait_set_init(&wait_set, 0, 0, 1, 0, 0, 0, &context, allocator),
    "nex_wait_set_init"))
  {
    goto timer_done;
  }

  printf("talker: publishing on /chatter once a second\n");
  while (!example_stop_requested() && !publish_failed &&
    (args.count == 0u || published < args.count))
  {
    /* A wait set forgets its entities after every wait: add them again. */
    if (!example_ok(nex_wait_set_clear(&wait_set), "nex_wait_set_clear") ||
      !example_ok(nex_wait_set_add_timer(&wait_set, &timer, NULL), "nex_wait_set_add_timer"))
    {
      goto wait_set_done;
    }
    const nex_ret_t ret = nex_wait(&wait_set, WAIT_TIMEOUT_NS);
    if (ret != NEX_RET_TIMEOUT && !example_ok(ret, "nex_wait")) {
      goto wait_set_done;
    }
    /* The slot still holds the timer when it is due. */
    if (ret == NEX_RET_OK && wait_set.timers[0] != NULL) {
      if (!example_ok(nex_timer_call(&timer), "nex_timer_call")) {
        goto wait_set_done;
      }
      continue;
    }
    /* The middleware does not sleep in a wait that watches no subscription,
     * service or client: nothing can arrive for a timer alone, so the wait
     * returns at once. Sleep until the timer is due instead of spinning. */
    int64_t until_due = 0;
    if (!example_ok(nex_timer_get_time_until_next_call(&timer, &until_due),
      "nex_timer_get_time_until_next_call"))
    {
      goto wait_set_done;
    }
    example_sleep(until_due < WAIT_TIMEOUT_NS ? until_due : WAIT_TIMEOUT_NS);
  }
  status = publish_failed ? 1 : 0;

wait_set_done:
  if (!example_ok(nex_wait_set_fini(&wait_set), "nex_wait_set_fini")) {
    status = 1;
  }
timer_done:
  if (!example_ok(nex_timer_fini(&timer), "nex_timer_fini")) {
    status = 1;
  }
clock_done:
  if (!example_ok(nex_steady_clock_fini(&clock), "nex_steady_clock_fini")) {
    status = 1;
  }
message_done:
  example_interfaces__msg__String__fini(&message);
publisher_done:
  if (!example_ok(nex_publisher_fini(&publisher, &node), "nex_publisher_fini")) {
    status = 1;
  }
node_done:
  if (!example_ok(nex_node_fini(&node), "nex_node_fini")) {
    status = 1;
  }
context_done:
  if (!example_stop(&context)) {
    status = 1;
  }
  return status;
}
