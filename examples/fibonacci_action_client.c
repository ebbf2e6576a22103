/* fibonacci_action_client: sends one example_interfaces/Fibonacci goal (order
 * 10 unless given) to the action fibonacci, prints each feedback sequence and
 * the result. With the word "cancel" after the order it cancels the goal
 * once half of its numbers have come, and prints what the server had by
 * then.
 *
 * The action client sits in an executor, which takes the server's answers
 * and runs the callbacks: on_goal when the goal is accepted or rejected (an
 * accepted goal's result is asked for at once), on_feedback for every
 * feedback, on_cancel for the answer to a cancel and on_result for the
 * result. The agent keeps no goals for servers that are not there yet, so a
 * goal without an answer within a few seconds ends the client. */

#include <errno.h>
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "example_common.h"
#include "example_interfaces/action/fibonacci.h"
#include "example_interfaces/action/fibonacci__type_support.h"
#include "nex_action/goal_state_machine.h"
#include "nexa/action_client.h"
#include "nexa/entities.h"
#include "nexa/executor.h"
#include "nexa/support.h"

#define SPIN_TIMEOUT_NS (100LL * 1000LL * 1000LL)
#define ANSWER_TIMEOUT_NS (5LL * 1000LL * 1000LL * 1000LL)
#define RESULT_TIMEOUT_NS (60LL * 1000LL * 1000LL * 1000LL)
#define MAX_ORDER 46
#define USAGE "[-a ADDRESS] [-p PORT] [ORDER [cancel]]"

static int32_t order = 10;
static bool cancel_half_way = false;

/* Room for every number the server may send, in the feedback and the result
 * the executor reads. */
static int32_t feedback_numbers[MAX_ORDER + 1];
static int32_t result_numbers[MAX_ORDER + 1];

static bool answered = false;
static bool accepted = false;
static bool done = false;
static size_t feedback_count = 0u;

static void print_numbers(const char * what, const zalidl_runtime_c__int32__Sequence * sequence)
{
  printf("%s:", what);
  for (size_t i = 0; i < sequence->size; ++i) {
    printf(" %" PRId32, sequence->data[i]);
  }
  printf("\n");
}

static void on_goal(nexa_action_goal_handle_t * handle, bool is_accepted, void * context)
{
  (void)handle;
  (void)context;
  answered = true;
  accepted = is_accepted;
  printf(is_accepted ? "Goal accepted\n" : "Goal rejected\n");
  done = !is_accepted;
}

static void on_feedback(nexa_action_goal_handle_t * handle, void * message, void * context)
{
  (void)context;
  const example_interfaces__action__Fibonacci_FeedbackMessage * feedback = message;
  print_numbers("Feedback", &feedback->feedback.sequence);
  ++feedback_count;
  if (cancel_half_way && feedback_count == (size_t)(order / 2)) {
    printf("Canceling the goal half way\n");
    (void)example_ok(nexa_action_send_cancel_request(handle), "nexa_action_send_cancel_request");
  }
}

static void on_cancel(nexa_action_goal_handle_t * handle, bool cancelled, void * context)
{
  (void)handle;
  (void)context;
  printf(cancelled ? "The server is canceling the goal\n" : "The server refused the cancel\n");
}

static void on_result(nexa_action_goal_handle_t * handle, void * message, void * context)
{
  (void)handle;
  (void)context;
  const example_interfaces__action__Fibonacci_GetResult_Response * response = message;
  const char * how = response->status == NEX_ACTION_GOAL_STATE_SUCCEEDED ? "Result (succeeded)" :
    response->status == NEX_ACTION_GOAL_STATE_CANCELED ? "Result (canceled)" :
    "Result (aborted)";
  print_numbers(how, &response->result.sequence);
  done = true;
}

static bool parse_arguments(int argc, char ** argv, int first)
{
  if (argc - first > 2) {
    fprintf(stderr, "usage: %s " USAGE "\n", argv[0]);
    return false;
  }
  if (argc - first >= 1) {
    char * end = NULL;
    errno = 0;
    const long parsed = strtol(argv[first], &end, 10);
    if (errno != 0 || end == argv[first] || *end != '\0' || parsed < 1 || parsed > MAX_ORDER) {
      fprintf(stderr, "'%s' is not an order from 1 to %d\n", argv[first], MAX_ORDER);
      return false;
    }
    order = (int32_t)parsed;
  }
  if (argc - first == 2) {
    if (strcmp(argv[first + 1], "cancel") != 0) {
      fprintf(stderr, "usage: %s " USAGE "\n", argv[0]);
      return false;
    }
    cancel_half_way = true;
  }
  return true;
}

/* Nanoseconds of the support record's steady clock. */
static int64_t now_ns(nexa_support_t * support)
{
  int64_t now = 0;
  (void)nex_clock_get_now(&support->clock, &now);
  return now;
}

int main(int argc, char ** argv)
{
  example_args_t args;
  if (!example_parse_args(argc, argv, USAGE, &args) ||
    !parse_arguments(argc, argv, args.first_argument))
  {
    return 2;
  }

  nexa_support_t support;
  nexa_keeper_t keeper;
  if (!example_keeper_init(&keeper, &args, argc, argv)) {
    return 2;
  }

  /* One session per agent: when the agent is lost, everything is made again
   * once it answers, and the goal goes out anew. */
  while (nexa_keeper_begin(&keeper, &support)) {
    nex_node_t node = nex_get_zero_initialized_node();
    nexa_action_client_t client;
    nexa_executor_t executor = nexa_executor_get_zero_initialized_executor();
    example_interfaces__action__Fibonacci_SendGoal_Request goal;
    example_interfaces__action__Fibonacci_FeedbackMessage feedback;
    example_interfaces__action__Fibonacci_GetResult_Response result;
    bool worked = false;
    memset(&feedback, 0, sizeof(feedback));
    memset(&result, 0, sizeof(result));
    feedback.feedback.sequence.data = feedback_numbers;
    feedback.feedback.sequence.capacity = MAX_ORDER + 1;
    result.result.sequence.data = result_numbers;
    result.result.sequence.capacity = MAX_ORDER + 1;
    answered = accepted = done = false;
    feedback_count = 0u;

    if (!example_ok(nexa_node_init_default(&node, "fibonacci_action_client", "", &support),
      "nexa_node_init_default"))
    {
      goto session_done;
    }
    const zalidl_action_type_support_t * type =
      zalidl_typesupport_c__get_action_type_support_handle__example_interfaces__action__Fibonacci();
    if (!example_ok(nexa_action_client_init_default(&client, &node, type, "fibonacci"),
      "nexa_action_client_init_default"))
    {
      goto node_done;
    }

    /* One slot: the action client, with one goal handle. */
    if (!example_ok(nexa_executor_init(&executor, &support.context, 1, support.allocator),
      "nexa_executor_init") ||
      !example_ok(nexa_executor_add_action_client(&executor, &client, 1, &result, &feedback,
      on_goal, on_feedback, on_result, on_cancel, NULL), "nexa_executor_add_action_client"))
    {
      goto executor_done;
    }

    goal.goal.order = order;
    printf("Sending a goal of order %" PRId32 "\n", order);
    if (!example_ok(nexa_action_send_goal_request(&client, &goal, NULL),
      "nexa_action_send_goal_request"))
    {
      goto executor_done;
    }
    worked = true;
    const int64_t sent = now_ns(&support);
    while (!done && nexa_keeper_running(&keeper, &support)) {
      const int64_t waited = now_ns(&support) - sent;
      if ((!answered && waited > ANSWER_TIMEOUT_NS) || waited > RESULT_TIMEOUT_NS) {
        fprintf(stderr, "fibonacci_action_client: %s\n",
          answered ? "no result in time" : "no fibonacci action server answered");
        worked = false;
        break;
      }
      if (!example_ok(nexa_executor_spin_some(&executor, SPIN_TIMEOUT_NS),
        "nexa_executor_spin_some"))
      {
        worked = false;
        break;
      }
    }
    if (done && !accepted) {
      worked = false;
    }

executor_done:
    (void)nexa_executor_fini(&executor);
    if (!example_ok(nexa_action_client_fini(&client, &node), "nexa_action_client_fini")) {
      worked = false;
    }
node_done:
    if (!example_ok(nex_node_fini(&node), "nex_node_fini")) {
      worked = false;
    }
session_done:
    if (!nexa_keeper_end(&keeper, &support, worked) || done) {
      break;
    }
  }
  return nexa_keeper_failed(&keeper) ? 1 : 0;
}
