/* listener: prints every example_interfaces/String that arrives on the topic
 * chatter.
 *
 * A wait set sleeps until the subscription holds a message; every message
 * waiting then is taken and printed. */

#include <stdio.h>

#include "corva/allocator.h"
#include "example_common.h"
#include "example_interfaces/msg/string.h"
#include "example_interfaces/msg/string__type_support_daxwire.h"
#include "nex/context.h"
#include "nex/node.h"
#include "nex/subscription.h"
#include "nex/wait_set.h"

/* How long one wait may sleep: short, so that Ctrl-C ends the listener soon. */
#define WAIT_TIMEOUT_NS (100LL * 1000LL * 1000LL)
/* Bytes for a received text, its terminator included. */
#define TEXT_CAPACITY 256u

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
  nex_subscription_t subscription = nex_get_zero_initialized_subscription();
  nex_wait_set_t wait_set = nex_get_zero_initialized_wait_set();
  example_interfaces__msg__String message;
  uint64_t heard = 0u;
  int status = 1;

  /* Start the client library, pointed at the agent. */
  if (!example_start(&args, argc, argv, &context)) {
    return 1;
  }

  const nex_node_options_t node_options = nex_node_get_default_options();
  if (!example_ok(nex_node_init(&node, "listener", "", &context, &node_options), "nex_node_init")) {
    goto context_done;
  }

  const nex_subscription_options_t subscription_options = nex_subscription_get_default_options();
  const zalidl_message_type_support_t * type =
    zalidl_typesupport_daxwire_c__get_message_type_support_handle__example_interfaces__msg__String();
  if (!example_ok(nex_subscription_init(&subscription, &node, type, "chatter", &subscription_options),
    "nex_subscription_init"))
  {
    goto node_done;
  }
  /* A take reads the text into the room the record already has and never
   * allocates: give it room for texts of up to TEXT_CAPACITY - 1 characters.
   * A longer text is not taken. */
  if (!example_interfaces__msg__String__init(&message)) {
    fprintf(stderr, "example_interfaces__msg__String__init failed\n");
    goto subscription_done;
  }
  char * room = corva_reallocf(message.string_value.data, TEXT_CAPACITY, &allocator);
  if (room == NULL) {
    fprintf(stderr, "out of memory for the message text\n");
    message.string_value.data = NULL;
    message.string_value.capacity = 0u;
    goto subscription_done;
  }
  message.string_value.data = room;
  message.string_value.capacity = TEXT_CAPACITY;

  /* One subscription slot and nothing else. */
  if (!example_ok(nex_wait_set_init(&wait_set, 1, 0, 0, 0, 0, 0, &context, allocator),
    "nex_wait_set_init"))
  {
    goto message_done;
  }

  printf("listener: listening on /chatter\n");
  while (!example_stop_requested() && (args.count == 0u || heard < args.count)) {
    /* A wait set forgets its entities after every wait: add them again. */
    if (!example_ok(nex_wait_set_clear(&wait_set), "nex_wait_set_clear") ||
      !example_ok(nex_wait_set_add_subscription(&wait_set, &subscription, NULL),
      "nex_wait_set_add_subscription"))
    {
      goto wait_set_done;
    }
    const nex_ret_t ret = nex_wait(&wait_set, WAIT_TIMEOUT_NS);
    if (ret == NEX_RET_TIMEOUT) {
      continue;
    }
    if (!example_ok(ret, "nex_wait")) {
      goto wait_set_done;
    }
    /* Take everything that waits; an empty take ends the round. */
    for (;;) {
      const nex_ret_t taken = nex_take(&subscription, &message, NULL, NULL);
      if (taken == NEX_RET_SUBSCRIPTION_TAKE_FAILED) {
        break;
      }
      if (taken == NEX_RET_ERROR) {
        /* A message longer than the room made for it is dropped; the
         * listener says so and goes on with the next one. */
        fprintf(stderr, "listener: a message could not be read and was dropped\n");
        continue;
      }
      if (!example_ok(taken, "nex_take")) {
        goto wait_set_done;
      }
      ++heard;
      printf("I heard: [%s]\n", message.string_value.data);
      if (args.count != 0u && heard >= args.count) {
        break;
      }
    }
  }
  status = 0;

wait_set_done:
  if (!example_ok(nex_wait_set_fini(&wait_set), "nex_wait_set_fini")) {
    status = 1;
  }
message_done:
  example_interfaces__msg__String__fini(&message);
subscription_done:
  if (!example_ok(nex_subscription_fini(&subscription, &node), "nex_subscription_fini")) {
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
