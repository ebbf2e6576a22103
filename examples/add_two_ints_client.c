/* add_two_ints_client: asks the service add_two_ints for the sum of two
 * numbers (2 and 3 unless given) and prints the answer.
 *
 * The agent keeps no requests for servers that are not there yet, so a
 * request that got no reply within a second is sent again, a few times. */

#include <errno.h>
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>

#include "corva/allocator.h"
#include "example_common.h"
#include "example_interfaces/srv/add_two_ints.h"
#include "example_interfaces/srv/add_two_ints__type_support_daxwire.h"
#include "nex/client.h"
#include "nex/context.h"
#include "nex/node.h"
#include "nex/wait_set.h"

#define ATTEMPTS 5
#define REPLY_TIMEOUT_NS (1000LL * 1000LL * 1000LL)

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
  if (!example_parse_args(argc, argv, "[-a ADDRESS] [-p PORT] [A B]", &args) ||
    !example_install_stop_handler())
  {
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

  corva_allocator_t allocator = corva_get_default_allocator();
  nex_context_t context = nex_get_zero_initialized_context();
  nex_node_t node = nex_get_zero_initialized_node();
  nex_client_t client = nex_get_zero_initialized_client();
  nex_wait_set_t wait_set = nex_get_zero_initialized_wait_set();
  example_interfaces__srv__AddTwoInts_Request request;
  example_interfaces__srv__AddTwoInts_Response response;
  int status = 1;

  /* Start the client library, pointed at the agent. */
  if (!example_start(&args, argc, argv, &context)) {
    return 1;
  }

  const nex_node_options_t node_options = nex_node_get_default_options();
  if (!example_ok(nex_node_init(&node, "add_two_ints_client", "", &context, &node_options),
    "nex_node_init"))
  {
    goto context_done;
  }

  const nex_client_options_t client_options = nex_client_get_default_options();
  const zalidl_service_type_support_t * type =
    zalidl_typesupport_daxwire_c__get_service_type_support_handle__example_interfaces__srv__AddTwoInts();
  if (!example_ok(nex_client_init(&client, &node, type, "add_two_ints", &client_options),
    "nex_client_init"))
  {
    goto node_done;
  }
  if (!example_interfaces__srv__AddTwoInts_Request__init(&request) ||
    !example_interfaces__srv__AddTwoInts_Response__init(&response))
  {
    fprintf(stderr, "initialising the request and response records failed\n");
    goto client_done;
  }

  /* One client slot and nothing else. */
  if (!example_ok(nex_wait_set_init(&wait_set, 0, 0, 0, 1, 0, 0, &context, allocator),
    "nex_wait_set_init"))
  {
    goto records_done;
  }

  request.int64_value_1 = a;
  request.int64_value_2 = b;
  bool answered = false;
  for (int attempt = 0; attempt < ATTEMPTS && !answered && !example_stop_requested(); ++attempt) {
    int64_t sequence_number = 0;
    if (!example_ok(nex_send_request(&client, &request, &sequence_number), "nex_send_request")) {
      goto wait_set_done;
    }
    if (!example_ok(nex_wait_set_clear(&wait_set), "nex_wait_set_clear") ||
      !example_ok(nex_wait_set_add_client(&wait_set, &client, NULL), "nex_wait_set_add_client"))
    {
      goto wait_set_done;
    }
    const nex_ret_t ret = nex_wait(&wait_set, REPLY_TIMEOUT_NS);
    if (ret == NEX_RET_TIMEOUT) {
      printf("no reply yet, asking again\n");
      continue;
    }
    if (!example_ok(ret, "nex_wait")) {
      goto wait_set_done;
    }
    /* Every attempt asks the same question, so a late reply to an earlier
     * one answers it as well as the reply to this one. */
    tela_request_id_t request_id = {{0}, 0};
    const nex_ret_t taken = nex_take_response(&client, &request_id, &response);
    if (taken != NEX_RET_CLIENT_TAKE_FAILED && !example_ok(taken, "nex_take_response")) {
      goto wait_set_done;
    }
    answered = taken == NEX_RET_OK;
  }
  if (answered) {
    printf("Result of add_two_ints: %" PRId64 " + %" PRId64 " = %" PRId64 "\n", a, b,
      response.int64_value);
    status = 0;
  } else {
    fprintf(stderr, "add_two_ints: no reply after %d attempts\n", ATTEMPTS);
  }

wait_set_done:
  if (!example_ok(nex_wait_set_fini(&wait_set), "nex_wait_set_fini")) {
    status = 1;
  }
records_done:
  example_interfaces__srv__AddTwoInts_Request__fini(&request);
  example_interfaces__srv__AddTwoInts_Response__fini(&response);
client_done:
  if (!example_ok(nex_client_fini(&client, &node), "nex_client_fini")) {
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
