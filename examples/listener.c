/* listener: prints every example_interfaces/String that arrives on the topic
 * chatter.
 *
 * The subscription sits in an executor, which sleeps until a message is
 * there, takes it and hands it to the callback that prints it. A message
 * larger than the middleware's sample buffers cannot be kept: its take fails
 * in its place, and the executor logs the middleware's report of it. When
 * the agent is lost the listener makes its session and subscription again
 * once the agent answers. */

#include <stdio.h>

#include "example_common.h"
#include "example_interfaces/msg/string.h"
#include "example_interfaces/msg/string__type_support_daxwire.h"
#include "nex/subscription.h"
#include "nexa/entities.h"
#include "nexa/executor.h"
#include "nexa/support.h"

/* How long one spin may wait: short, so that Ctrl-C ends the listener soon. */
#define SPIN_TIMEOUT_NS (100LL * 1000LL * 1000LL)
/* Bytes for a received text, its terminator included. */
#define TEXT_CAPACITY 256u

static uint64_t heard = 0u;

static void on_message(const void * received)
{
  const example_interfaces__msg__String * message = received;
  ++heard;
  printf("I heard: [%s]\n", message->string_value.data);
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
   * once it answers. */
  while (nexa_keeper_begin(&keeper, &support)) {
    nex_node_t node = nex_get_zero_initialized_node();
    nex_subscription_t subscription = nex_get_zero_initialized_subscription();
    nexa_executor_t executor = nexa_executor_get_zero_initialized_executor();
    example_interfaces__msg__String message;
    bool worked = false;

    if (!example_ok(nexa_node_init_default(&node, "listener", "", &support),
      "nexa_node_init_default"))
    {
      goto session_done;
    }
    const nex_subscription_options_t subscription_options = nex_subscription_get_default_options();
    const zalidl_message_type_support_t * type =
      zalidl_typesupport_daxwire_c__get_message_type_support_handle__example_interfaces__msg__String();
    if (!example_ok(nex_subscription_init(&subscription, &node, type, "chatter",
      &subscription_options), "nex_subscription_init"))
    {
      goto node_done;
    }
    /* A take reads the text into the room the record already has and never
     * allocates: give it room for texts of up to TEXT_CAPACITY - 1 characters.
     * The executor drops a longer text and goes on with the next message. */
    if (!example_interfaces__msg__String__init(&message)) {
      fprintf(stderr, "listener: example_interfaces__msg__String__init failed\n");
      goto subscription_done;
    }
    char * room = corva_reallocf(message.string_value.data, TEXT_CAPACITY, support.allocator);
    if (room == NULL) {
      fprintf(stderr, "listener: out of memory for the message text\n");
      message.string_value.data = NULL;
      message.string_value.capacity = 0u;
      goto message_done;
    }
    message.string_value.data = room;
    message.string_value.capacity = TEXT_CAPACITY;

    /* One slot: the subscription, whose callback runs for each new message. */
    if (!example_ok(nexa_executor_init(&executor, &support.context, 1, support.allocator),
      "nexa_executor_init") ||
      !example_ok(nexa_executor_add_subscription(&executor, &subscription, &message, on_message,
        NEXA_INVOKE_ON_NEW_DATA), "nexa_executor_add_subscription"))
    {
      goto executor_done;
    }

    printf("listener: listening on /chatter\n");
    worked = true;
    while (nexa_keeper_running(&keeper, &support) && (args.count == 0u || heard < args.count)) {
      if (!example_ok(nexa_executor_spin_some(&executor, SPIN_TIMEOUT_NS),
        "nexa_executor_spin_some"))
      {
        worked = false;
        break;
      }
    }

executor_done:
    (void)nexa_executor_fini(&executor);
message_done:
    example_interfaces__msg__String__fini(&message);
subscription_done:
    if (!example_ok(nex_subscription_fini(&subscription, &node), "nex_subscription_fini")) {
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
