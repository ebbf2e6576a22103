/* add_two_ints_server: answers example_interfaces/AddTwoInts requests on the
 * service add_two_ints with the sum of the two numbers.
 *
 * The service sits in an executor, which sleeps until a request is there,
 * takes it, runs the callback that fills the response and sends the response
 * back with the request's id, which routes it to its client. */

#include <inttypes.h>
#include <stdio.h>

#include "example_common.h"
#include "example_interfaces/srv/add_two_ints.h"
#include "example_interfaces/srv/add_two_ints__type_support_daxwire.h"
#include "nexa/entities.h"
#include "nexa/executor.h"
#include "nexa/support.h"
#include "tela/qos_profiles.h"

/* How long one spin may wait: short, so that Ctrl-C ends the server soon. */
#define SPIN_TIMEOUT_NS (100LL * 1000LL * 1000LL)

static uint64_t answered = 0u;

/* The sum wraps around on overflow (two's complement) rather than being
 * undefined: the response has no room to report an overflow. */
static int64_t wrapping_sum(int64_t a, int64_t b)
{
  return (int64_t)((uint64_t)a + (uint64_t)b);
}

static void on_request(const void * received, void * answer)
{
  const example_interfaces__srv__AddTwoInts_Request * request = received;
  example_interfaces__srv__AddTwoInts_Response * response = answer;
  response->int64_value = wrapping_sum(request->int64_value_1, request->int64_value_2);
  printf("Incoming request: a: %" PRId64 " b: %" PRId64 ", sending back %" PRId64 "\n",
    request->int64_value_1, request->int64_value_2, response->int64_value);
  ++answered;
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
    nex_service_t service = nex_get_zero_initialized_service();
    nexa_executor_t executor = nexa_executor_get_zero_initialized_executor();
    example_interfaces__srv__AddTwoInts_Request request;
    example_interfaces__srv__AddTwoInts_Response response;
    bool worked = false;

    if (!example_ok(nexa_node_init_default(&node, "add_two_ints_server", "", &support),
      "nexa_node_init_default"))
    {
      goto session_done;
    }
    const zalidl_service_type_support_t * type =
      zalidl_typesupport_daxwire_c__get_service_type_support_handle__example_interfaces__srv__AddTwoInts();
    if (!example_ok(nexa_service_init(&service, &node, type, "add_two_ints",
      &tela_qos_profile_services_default), "nexa_service_init"))
    {
      goto node_done;
    }
    if (!example_interfaces__srv__AddTwoInts_Request__init(&request)) {
      fprintf(stderr, "add_two_ints_server: initialising the request record failed\n");
      goto service_done;
    }
    if (!example_interfaces__srv__AddTwoInts_Response__init(&response)) {
      fprintf(stderr, "add_two_ints_server: initialising the response record failed\n");
      goto request_done;
    }

    /* One slot: the service, whose callback answers each request. */
    if (!example_ok(nexa_executor_init(&executor, &support.context, 1, support.allocator),
      "nexa_executor_init") ||
      !example_ok(nexa_executor_add_service(&executor, &service, &request, &response, on_request),
      "nexa_executor_add_service"))
    {
      goto executor_done;
    }

    printf("add_two_ints_server: serving /add_two_ints\n");
    worked = true;
    while (nexa_keeper_running(&keeper, &support) &&
      (args.count == 0u || answered < args.count))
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
    example_interfaces__srv__AddTwoInts_Response__fini(&response);
request_done:
    example_interfaces__srv__AddTwoInts_Request__fini(&request);
service_done:
    if (!example_ok(nex_service_fini(&service, &node), "nex_service_fini")) {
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
