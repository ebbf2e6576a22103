/* reading_listener: prints every my_robot_msgs/Reading that arrives on the
 * topic readings, through the agent named on the command line
 * ([-a ADDRESS] [-p PORT]), until Ctrl-C.
 *
 * The session keeper (nexa_keeper) keeps it listening across the loss of its
 * agent: when the agent stops answering it says so, waits for it and makes
 * its node and subscription again, so it hears the talker again after the
 * agent restarts; Ctrl-C ends it at once, agent or none. */

#include <stdio.h>

#include "agent_options.h"
#include "corva/allocator.h"
#include "my_robot_msgs/msg/reading.h"
#include "my_robot_msgs/msg/reading__type_support_daxwire.h"
#include "nex/subscription.h"
#include "nexa/entities.h"
#include "nexa/executor.h"
#include "nexa_keeper/keeper.h"

/* One spin waits at most this long, so that Ctrl-C is seen soon. */
#define SPIN_TIMEOUT_NS (100LL * 1000LL * 1000LL)
/* Room for a received frame id, its terminator included: a take reads text
 * into the room the record already has and never allocates. */
#define FRAME_ID_CAPACITY 64u

static void on_reading(const void * message)
{
  const my_robot_msgs__msg__Reading * reading = message;
  printf("heard reading %d: %.2f in %s\n", (int)reading->header.stamp.sec, reading->value,
    reading->header.frame_id.data);
}

int main(int argc, char ** argv)
{
  nexa_keeper_options_t options;
  nexa_keeper_t keeper;
  if (!read_agent_options(argc, argv, &options) ||
    nexa_keeper_init(&keeper, &options) != NEX_RET_OK || !nexa_keeper_stop_on_signals())
  {
    return 2;
  }
  my_robot_msgs__msg__Reading reading;
  corva_allocator_t allocator = corva_get_default_allocator();
  char * room = NULL;
  if (!my_robot_msgs__msg__Reading__init(&reading) ||
    (room = corva_reallocf(reading.header.frame_id.data, FRAME_ID_CAPACITY, &allocator)) == NULL)
  {
    fprintf(stderr, "reading_listener: out of memory\n");
    return 1;
  }
  reading.header.frame_id.data = room;
  reading.header.frame_id.capacity = FRAME_ID_CAPACITY;

  nexa_support_t support;
  while (nexa_keeper_begin(&keeper, &support)) {
    nex_node_t node = nex_get_zero_initialized_node();
    nex_subscription_t subscription = nex_get_zero_initialized_subscription();
    nexa_executor_t executor = nexa_executor_get_zero_initialized_executor();
    const nex_subscription_options_t subscription_options = nex_subscription_get_default_options();
    const zalidl_message_type_support_t * type =
      zalidl_typesupport_daxwire_c__get_message_type_support_handle__my_robot_msgs__msg__Reading();
    bool worked = nexa_node_init_default(&node, "reading_listener", "", &support) == NEX_RET_OK &&
      nex_subscription_init(&subscription, &node, type, "readings", &subscription_options) ==
      NEX_RET_OK &&
      nexa_executor_init(&executor, &support.context, 1, support.allocator) == NEX_RET_OK &&
      nexa_executor_add_subscription(&executor, &subscription, &reading, on_reading,
      NEXA_INVOKE_ON_NEW_DATA) == NEX_RET_OK;
    if (worked) {
      printf("listening on /readings\n");
    } else {
      fprintf(stderr, "reading_listener: making the node and subscription failed\n");
    }
    while (worked && nexa_keeper_running(&keeper, &support)) {
      worked = nexa_executor_spin_some(&executor, SPIN_TIMEOUT_NS) == NEX_RET_OK;
    }
    (void)nexa_executor_fini(&executor);
    worked = nex_subscription_fini(&subscription, &node) == NEX_RET_OK && worked;
    worked = nex_node_fini(&node) == NEX_RET_OK && worked;
    if (!nexa_keeper_end(&keeper, &support, worked)) {
      break;
    }
  }
  my_robot_msgs__msg__Reading__fini(&reading);
  return nexa_keeper_failed(&keeper) ? 1 : 0;
}
