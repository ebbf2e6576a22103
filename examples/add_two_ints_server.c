/* add_two_ints_server: answers example_interfaces/AddTwoInts requests on the
 * service add_two_ints with the sum of the two numbers.
 *
 * A wait set sleeps until a request is there; every waiting request is taken
 * and answered with its request id, which routes the reply to its client. */

#include <inttypes.h>
#include <stdio.h>

#include "corva/allocator.h"
#include "example_common.h"
#include "example_interfaces/srv/add_two_ints.h"
#include "example_interfaces/srv/add_two_ints__type_support_daxwire.h"
#include "nex/context.h"
#include "nex/node.h"
#include "nex/service.h"
#include "nex/wait_set.h"

/* How long one wait may sleep: short, so that Ctrl-C ends the server soon. */
#define WAIT_TIMEOUT_NS (100LL * 1000LL * 1000LL)

/* The sum wraps around on overflow (two's complement) rather than being
 * undefined: the response has no room to report an overflow. */
static int64_t wrapping_sum(int64_t a, int64_t b)
{
  return (int64_t)((uint64_t)a + (uint64_t)b);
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
  nex_service_t service = nex_get_zero_initialized_service();
  nex_wait_set_t wait_set = nex_get_zero_initialized_wait_set();
  example_interfaces__srv__AddTwoInts_Request request;
  example_interfaces__srv__AddTwoInts_Response response;
  uint64_t answered = 0u;
  int status = 1;

  /* Start the client library, pointed at the agent. */
  if (!example_start(&args, argc, argv, &context)) {
    return 1;
  }

  const nex_node_options_t node_options = nex_node_get_default_options();
  if (!example_ok(nex_node_init(&node, "add_two_ints_server", "", &context, &node_options),
    "nex_node_init"))
  {
    goto context_done;
  }

  const nex_service_options_t service_options = nex_service_get_default_options();
  const zalidl_service_type_support_t * type =
    zalidl_typesupport_daxwire_c__get_service_type_support_handle__example_interfaces__srv__AddTwoInts();
  if (!example_ok(nex_service_init(&service, &node, type, "add_two_ints", &service_options),
    "nex_service_init"))
  {
    goto node_done;
  }
  if (!example_interfaces__srv__AddTwoInts_Request__init(&request) ||
    !example_interfaces__srv__AddTwoInts_Response__init(&response))
  {
    fprintf(stderr, "initialising the request and response records failed\n");
    goto service_done;
  }

  /* One service slot and nothing else. */
  if (!example_ok(nex_wait_set_init(&wait_set, 0, 0, 0, 0, 1, 0, &context, allocator),
    "nex_wait_set_init"))
  {
    goto records_done;
  }

  printf("add_two_ints_server: serving /add_two_ints\n");
  while (!example_stop_requested() && (args.count == 0u || answered < args.count)) {
    /* A wait set forgets its entities after every wait: add them again. */
    if (!example_ok(nex_wait_set_clear(&wait_set), "nex_wait_set_clear") ||
      !example_ok(nex_wait_set_add_service(&wait_set, &service, NULL), "nex_wait_set_add_service"))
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
    /* Answer everything that waits; an empty take ends the round. */
    for (;;) {
      tela_request_id_t request_id = {{0}, 0};
      const nex_ret_t taken = nex_take_request(&service, &request_id, &request);
      if (taken == NEX_RET_SERVICE_TAKE_FAILED) {
        break;
      }
      if (!example_ok(taken, "nex_take_request")) {
        goto wait_set_done;
      }
      response.int64_value = wrapping_sum(request.int64_value_1, request.int64_value_2);
      printf("Incoming request: a: %" PRId64 " b: %" PRId64 ", sending back %" PRId64 "\n",
        request.int64_value_1, request.int64_value_2, response.int64_value);
      if (!example_ok(nex_send_response(&service, &request_id, &response), "nex_send_response")) {
        goto wait_set_done;
      }
      ++answered;
    }
  }
  status = 0;

wait_set_done:
  if (!example_ok(nex_wait_set_fini(&wait_set), "nex_wait_set_fini")) {
    status = 1;
  }
records_done:
  example_interfaces__srv__AddTwoInts_Request__fini(&request);
  example_interfaces__srv__AddTwoInts_Response__fini(&response);
service_done:
  if (!example_ok(nex_service_fini(&service, &node), "nex_service_fini")) {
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
