/* fibonacci_action_server: serves example_interfaces/Fibonacci goals on the
 * action fibonacci. Each accepted goal of order N is computed one number per
 * tick of a timer; after every number the sequence so far goes out as
 * feedback, and once it holds N + 1 numbers it is the goal's result. A goal
 * canceled on the way ends with the numbers it had.
 *
 * The action server and the timer sit in one executor. The server takes
 * each goal into a goal handle of its own pool and asks on_goal whether to
 * accept it, and on_cancel whether a cancel may go ahead; on_tick works
 * through the goals in use. A result goes out once the goal's client has
 * asked for it (which the convenience client does as soon as its goal is
 * accepted), so a tick whose result is not yet asked for tries again at the
 * next tick. One number per tick also keeps the feedback at a pace the
 * client takes in, so it never crowds out an answer. */

#include <inttypes.h>
#include <stdio.h>

#include "example_common.h"
#include "example_interfaces/action/fibonacci.h"
#include "example_interfaces/action/fibonacci__type_support.h"
#include "nex/timer.h"
#include "nex_action/goal_state_machine.h"
#include "nexa/action_server.h"
#include "nexa/entities.h"
#include "nexa/executor.h"
#include "nexa/support.h"

/* How long one spin may wait: short, so that Ctrl-C ends the server soon. */
#define SPIN_TIMEOUT_NS (100LL * 1000LL * 1000LL)
#define TICK_NS (100LL * 1000LL * 1000LL)
/* Goals served at once. */
#define GOALS 2
/* The 47th Fibonacci number is the last that an int32 holds. */
#define MAX_ORDER 46

static nexa_action_server_t server;
static example_interfaces__action__Fibonacci_SendGoal_Request goal_requests[GOALS];
/* The numbers each goal has so far, and how many. */
static int32_t numbers[GOALS][MAX_ORDER + 1];
static size_t computed[GOALS];
static uint64_t finished = 0u;

static size_t slot_of(const nexa_action_goal_handle_t * handle)
{
  return (size_t)(handle - server.pool.goal_handles);
}

static int32_t order_of(const nexa_action_goal_handle_t * handle)
{
  const example_interfaces__action__Fibonacci_SendGoal_Request * request = handle->goal_request;
  return request->goal.order;
}

static void print_numbers(const char * what, const int32_t * sequence, size_t count)
{
  printf("%s:", what);
  for (size_t i = 0; i < count; ++i) {
    printf(" %" PRId32, sequence[i]);
  }
  printf("\n");
}

static nex_ret_t on_goal(nexa_action_goal_handle_t * handle, void * context)
{
  (void)context;
  const int32_t order = order_of(handle);
  if (order < 1 || order > MAX_ORDER) {
    printf("Rejecting a goal of order %" PRId32 " (1 to %d are served)\n", order, MAX_ORDER);
    return NEX_RET_OK;
  }
  printf("Accepting a goal of order %" PRId32 "\n", order);
  const size_t slot = slot_of(handle);
  numbers[slot][0] = 0;
  numbers[slot][1] = 1;
  computed[slot] = 1u;
  return NEX_RET_ACTION_GOAL_ACCEPTED;
}

static bool on_cancel(nexa_action_goal_handle_t * handle, void * context)
{
  (void)context;
  printf("Canceling the goal of order %" PRId32 "\n", order_of(handle));
  return true;
}

/* Sends the goal's result with the numbers it has; false while its client has
 * not asked for it yet. */
static bool send_result(nexa_action_goal_handle_t * handle, int8_t status)
{
  const size_t slot = slot_of(handle);
  example_interfaces__action__Fibonacci_GetResult_Response result;
  result.status = status;
  result.result.sequence.data = numbers[slot];
  result.result.sequence.size = computed[slot] + 1u;
  result.result.sequence.capacity = MAX_ORDER + 1;
  const nex_ret_t ret = nexa_action_send_result(handle, status, &result);
  if (ret == NEXA_RET_ACTION_GOAL_NOT_RUNNING) {
    return false;
  }
  if (example_ok(ret, "nexa_action_send_result")) {
    print_numbers(status == NEX_ACTION_GOAL_STATE_SUCCEEDED ? "Goal succeeded" : "Goal canceled",
      numbers[slot], computed[slot] + 1u);
  }
  ++finished;
  return true;
}

/* One number more for every goal that runs, sent as feedback. */
static void on_tick(nex_timer_t * timer, int64_t since_last_call)
{
  (void)timer;
  (void)since_last_call;
  for (nexa_action_goal_handle_t * h = server.pool.used_goal_handles; h != NULL; h = h->next) {
    if (h->status == NEX_ACTION_GOAL_STATE_CANCELING) {
      (void)send_result(h, NEX_ACTION_GOAL_STATE_CANCELED);
      continue;
    }
    if (h->status != NEX_ACTION_GOAL_STATE_ACCEPTED &&
      h->status != NEX_ACTION_GOAL_STATE_EXECUTING)
    {
      continue;
    }
    const size_t slot = slot_of(h);
    if (computed[slot] == (size_t)order_of(h)) {
      (void)send_result(h, NEX_ACTION_GOAL_STATE_SUCCEEDED);
      continue;
    }
    numbers[slot][computed[slot] + 1u] = numbers[slot][computed[slot]] +
      numbers[slot][computed[slot] - 1u];
    ++computed[slot];
    example_interfaces__action__Fibonacci_FeedbackMessage feedback;
    feedback.feedback.sequence.data = numbers[slot];
    feedback.feedback.sequence.size = computed[slot] + 1u;
    feedback.feedback.sequence.capacity = MAX_ORDER + 1;
    print_numbers("Publishing feedback", numbers[slot], computed[slot] + 1u);
    (void)example_ok(nexa_action_publish_feedback(h, &feedback), "nexa_action_publish_feedback");
  }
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
    nex_timer_t timer = nex_get_zero_initialized_timer();
    nexa_executor_t executor = nexa_executor_get_zero_initialized_executor();
    bool worked = false;

    if (!example_ok(nexa_node_init_default(&node, "fibonacci_action_server", "", &support),
      "nexa_node_init_default"))
    {
      goto session_done;
    }
    const zalidl_action_type_support_t * type =
      zalidl_typesupport_c__get_action_type_support_handle__example_interfaces__action__Fibonacci();
    if (!example_ok(nexa_action_server_init_default(&server, &node, &support, type, "fibonacci"),
      "nexa_action_server_init_default"))
    {
      goto node_done;
    }
    if (!example_ok(nexa_timer_init_default(&timer, &support, TICK_NS, on_tick),
      "nexa_timer_init_default"))
    {
      goto server_done;
    }

    /* Two slots: the action server, with a pool of GOALS goal handles whose
     * requests are read into goal_requests, and the timer. */
    if (!example_ok(nexa_executor_init(&executor, &support.context, 2, support.allocator),
      "nexa_executor_init") ||
      !example_ok(nexa_executor_add_action_server(&executor, &server, GOALS, goal_requests,
      sizeof(goal_requests[0]), on_goal, on_cancel, NULL), "nexa_executor_add_action_server") ||
      !example_ok(nexa_executor_add_timer(&executor, &timer), "nexa_executor_add_timer"))
    {
      goto executor_done;
    }

    printf("fibonacci_action_server: serving /fibonacci\n");
    worked = true;
    while (nexa_keeper_running(&keeper, &support) &&
      (args.count == 0u || finished < args.count))
    {
      if (!example_ok(nexa_executor_spin_some(&executor, SPIN_TIMEOUT_NS),
        "nexa_executor_spin_some"))
      {
        worked = false;
        break;
      }
    }

executor_done:
    (void)nexa_executor_fini(&executor);
    if (!example_ok(nex_timer_fini(&timer), "nex_timer_fini")) {
      worked = false;
    }
server_done:
    if (!example_ok(nexa_action_server_fini(&server, &node), "nexa_action_server_fini")) {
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
