/* add_two_ints_client: asks the service add_two_ints for the sum of two
 * numbers (2 and 3 unless given) and prints the answer.
 *
 * The client sits in an executor, whose callback takes the reply. The agent
 * keeps no requests for servers that are not there yet, so a request that
 * got no reply within a second is sent again, a few times. */

#include <errno.h>
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>

#include "example_common.h"
#include "example_interfaces/srv/add_two_ints.h"
#include "example_interfaces/srv/add_two_ints__type_support_daxwire.h"
#include "nexa/entities.h"
#include "nexa/executor.h"
#include "nexa/support.h"

#define ATTEMPTS 5
#define REPLY_TIMEOUT_NS (1000LL * 1000LL * 1000LL)

static bool answered = false;

/* Every attempt asks the same question, so a late reply to an earlier one
 * answers it as well as the reply to this one. */
static void on_reply(const void * response)
{
  (void)response;
  answered = true;
}

static bool parse_int64(const char * text, int64_t * value)
{
  char * end = NULL;
  errno = 0;
  const long long parsed = strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0') {
    fprintf(stderr, "'%s' is not a 64-bit integer\n", text);
    return false;
  }
  *value = (int64_t)parsed;
  return true;
}

int main(int argc, char ** argv)
{
  example_args_t args;
  if (!example_parse_args(argc, argv, "[-a ADDRESS] [-p PORT] [A B]", &args)) {
    return 2;
  }
  int64_t a = 2;
  int64_t b = 3;
  if (argc - args.first_argument == 2) {
    if (!parse_int64(argv[args.first_argument], &a) ||
      !parse_int64(argv[args.first_argument + 1], &b))
    {
      return 2;
    }
  } else if (argc != args.first_argument) {
    fprintf(stderr, "usage: %s [-a ADDRESS] [-p PORT] [A B]\n", argv[0]);
    return 2;
  }

  nexa_support_t support;
  nexa_keeper_t keeper;
  if (!example_keeper_init(&keeper, &args, argc, argv)) {
    return 2;
  }

  /* One session per agent: when the agent is lost, everything is made again
   * once it answers, and the request goes out anew. */
  while (nexa_keeper_begin(&keeper, &support)) {
    nex_node_t node = nex_get_zero_initialized_node();
    nex_client_t client = nex_get_zero_initialized_client();
    nexa_executor_t executor = nexa_executor_get_zero_initialized_executor();
    example_interfaces__srv__AddTwoInts_Request request;
    example_interfaces__srv__AddTwoInts_Response response;
    bool worked = false;

    if (!example_ok(nexa_node_init_default(&node, "add_two_ints_client", "", &support),
      "nexa_node_init_default"))
    {
      goto session_done;
    }
    const zalidl_service_type_support_t * type =
      zalidl_typesupport_daxwire_c__get_service_type_support_handle__example_interfaces__srv__AddTwoInts();
    if (!example_ok(nexa_client_init_default(&client, &node, type, "add_two_ints"),
      "nexa_client_init_default"))
    {
      goto node_done;
    }
    if (!example_interfaces__srv__AddTwoInts_Request__init(&request)) {
      fprintf(stderr, "add_two_ints_client: initialising the request record failed\n");
      goto client_done;
    }
    if (!example_interfaces__srv__AddTwoInts_Response__init(&response)) {
      fprintf(stderr, "add_two_ints_client: initialising the response record failed\n");
      goto request_done;
    }

    /* One slot: the client, whose callback runs when the reply is there. */
    if (!example_ok(nexa_executor_init(&executor, &support.context, 1, support.allocator),
      "nexa_executor_init") ||
      !example_ok(nexa_executor_add_client(&executor, &client, &response, on_reply),
      "nexa_executor_add_client"))
    {
      goto executor_done;
    }

    request.int64_value_1 = a;
    request.int64_value_2 = b;
    worked = true;
    for (int attempt = 0;
      attempt < ATTEMPTS && !answered && nexa_keeper_running(&keeper, &support); ++attempt)
    {
      int64_t sequence_number = 0;
      if (!example_ok(nex_send_request(&client, &request, &sequence_number), "nex_send_request") ||
        !example_ok(nexa_executor_spin_some(&executor, REPLY_TIMEOUT_NS),
        "nexa_executor_spin_some"))
      {
        worked = false;
        break;
      }
      if (!answered) {
        printf("no reply yet, asking again\n");
      }
    }
    if (answered) {
      printf("Result of add_two_ints: %" PRId64 " + %" PRId64 " = %" PRId64 "\n", a, b,
        response.int64_value);
    } else if (worked && !nexa_keeper_stop_requested() && !nexa_keeper_agent_lost(&keeper)) {
      fprintf(stderr, "add_two_ints_client: no reply after %d attempts\n", ATTEMPTS);
      worked = false;
    }

executor_done:
    (void)nexa_executor_fini(&executor);
    example_interfaces__srv__AddTwoInts_Response__fini(&response);
request_done:
    example_interfaces__srv__AddTwoInts_Request__fini(&request);
client_done:
    if (!example_ok(nex_client_fini(&client, &node), "nex_client_fini")) {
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
