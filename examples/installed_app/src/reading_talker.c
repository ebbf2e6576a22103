/* reading_talker: publishes a my_robot_msgs/Reading on the topic readings
 * twice a second, through the agent named on the command line
 * ([-a ADDRESS] [-p PORT]), until Ctrl-C.
 *
 * The session keeper (nexa_keeper) keeps it going across the loss of its
 * agent: when the agent stops answering it says so, waits for it and makes
 * its node and publisher again; Ctrl-C ends it at once, agent or none. */

#include <stdio.h>

#include "agent_options.h"
#include "my_robot_msgs/msg/reading.h"
#include "my_robot_msgs/msg/reading__type_support_daxwire.h"
#include "nexa/entities.h"
#include "nexa/executor.h"
#include "nexa_keeper/keeper.h"
#include "zalidl_runtime/string.h"

#define PERIOD_NS (500LL * 1000LL * 1000LL)
/* One spin waits at most this long, so that Ctrl-C is seen soon. */
#define SPIN_TIMEOUT_NS (100LL * 1000LL * 1000LL)

/* The timer callback has no argument of its own. */
static nex_publisher_t publisher;
static my_robot_msgs__msg__Reading reading;
static unsigned published = 0u;

static void on_timer(nex_timer_t * timer, int64_t since_last_call)
{
  (void)timer;
  (void)since_last_call;
  ++published;
  reading.header.stamp.sec = (int32_t)published;
  reading.value = 0.5 * (double)published;
  printf("publishing reading %u\n", published);
  if (nex_publish(&publisher, &reading, NULL) != NEX_RET_OK) {
    fprintf(stderr, "reading_talker: reading %u was not confirmed in time\n", published);
  }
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
  if (!my_robot_msgs__msg__Reading__init(&reading) ||
    !zalidl_runtime_c__String__assign(&reading.header.frame_id, "base_link"))
  {
    fprintf(stderr, "reading_talker: out of memory\n");
    return 1;
  }

  nexa_support_t support;
  while (nexa_keeper_begin(&keeper, &support)) {
    nex_node_t node = nex_get_zero_initialized_node();
    nex_timer_t timer = nex_get_zero_initialized_timer();
    nexa_executor_t executor = nexa_executor_get_zero_initialized_executor();
    publisher = nex_get_zero_initialized_publisher();
    const zalidl_message_type_support_t * type =
      zalidl_typesupport_daxwire_c__get_message_type_support_handle__my_robot_msgs__msg__Reading();
    bool worked = nexa_node_init_default(&node, "reading_talker", "", &support) == NEX_RET_OK &&
      nexa_publisher_init_default(&publisher, &node, type, "readings") == NEX_RET_OK &&
      nexa_timer_init_default(&timer, &support, PERIOD_NS, on_timer) == NEX_RET_OK &&
      nexa_executor_init(&executor, &support.context, 1, support.allocator) == NEX_RET_OK &&
      nexa_executor_add_timer(&executor, &timer) == NEX_RET_OK;
    if (!worked) {
      fprintf(stderr, "reading_talker: making the node, publisher and timer failed\n");
    }
    while (worked && nexa_keeper_running(&keeper, &support)) {
      worked = nexa_executor_spin_some(&executor, SPIN_TIMEOUT_NS) == NEX_RET_OK;
    }
    /* Each fini accepts what was never made; the agent's loss makes them
     * quick. */
    (void)nexa_executor_fini(&executor);
    worked = nex_timer_fini(&timer) == NEX_RET_OK && worked;
    worked = nex_publisher_fini(&publisher, &node) == NEX_RET_OK && worked;
    worked = nex_node_fini(&node) == NEX_RET_OK && worked;
    if (!nexa_keeper_end(&keeper, &support, worked)) {
      break;
    }
  }
  my_robot_msgs__msg__Reading__fini(&reading);
  return nexa_keeper_failed(&keeper) ? 1 : 0;
}
