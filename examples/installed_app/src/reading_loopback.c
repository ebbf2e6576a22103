/* reading_loopback: publishes my_robot_msgs/Reading samples on the topic
 * readings and reads each one back through the agent, printing it.
 *
 *   reading_loopback [-a ADDRESS] [-p PORT] [-n COUNT]
 *
 * The agent's address and port default to 127.0.0.1 and 8888; COUNT (default
 * 3) readings go out. Exits with 0 when every reading came back unchanged. */

#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "corva/allocator.h"
#include "my_robot_msgs/msg/reading.h"
#include "my_robot_msgs/msg/reading__type_support_daxwire.h"
#include "nex/context.h"
#include "nex/init_options.h"
#include "nex/node.h"
#include "nex/publisher.h"
#include "nex/subscription.h"
#include "nex/wait_set.h"
#include "tela/tela.h"
#include "zalidl_runtime/string.h"

/* Room for a received frame id, its terminator included: a take reads text
 * into the room the record already has and never allocates. */
#define FRAME_ID_CAPACITY 64u
/* How long to wait for a reading to come back. */
#define ECHO_TIMEOUT_NS (2000LL * 1000LL * 1000LL)

/* Hands the result back as a bool and names the failed call on standard error, so calls can be
   chained with &&: the first failure prints its name and code and the rest of the chain is
   skipped. */
static bool ok(nex_ret_t ret, const char * what)
{
  if (ret != NEX_RET_OK) {
    fprintf(stderr, "reading_loopback: %s failed (code %d)\n", what, (int)ret);
  }
  return ret == NEX_RET_OK;
}

/* Accepts a whole decimal number from min to max, both included. The value is written only on
   success, so a rejected text leaves the caller's default in place. */
static bool parse_number(const char * text, unsigned long min, unsigned long max,
  unsigned long * value)
{
  char * end = NULL;
  /* strtoul reports overflow only through errno and does not reset it on success, so it is cleared
     first. */
  errno = 0;
  const unsigned long parsed = strtoul(text, &end, 10);
  /* end == text catches a text without digits and *end catches trailing characters, as in "80x".
     The minus sign needs its own test because strtoul accepts it and wraps the result around
     instead of failing. */
  if (errno != 0 || end == text || *end != '\0' || text[0] == '-' || parsed < min ||
    parsed > max)
  {
    return false;
  }
  *value = parsed;
  return true;
}

/* Waits for the reading to come back and compares it with what was sent. */
static bool read_back(nex_wait_set_t * wait_set, const nex_subscription_t * subscription,
  const my_robot_msgs__msg__Reading * sent, my_robot_msgs__msg__Reading * received)
{
  /* The wait set has a single subscription slot and serves every round, so it is emptied before
     the subscription is added again. */
  if (!ok(nex_wait_set_clear(wait_set), "nex_wait_set_clear") ||
    !ok(nex_wait_set_add_subscription(wait_set, subscription, NULL),
    "nex_wait_set_add_subscription"))
  {
    return false;
  }
  /* A timeout is told apart from other errors to get its own message. The "2 s" in that text is
     written by hand and has to follow ECHO_TIMEOUT_NS. */
  const nex_ret_t waited = nex_wait(wait_set, ECHO_TIMEOUT_NS);
  if (waited == NEX_RET_TIMEOUT) {
    fprintf(stderr, "reading_loopback: the reading did not come back within 2 s\n");
    return false;
  }
  if (!ok(waited, "nex_wait") ||
    !ok(nex_take(subscription, received, NULL, NULL), "nex_take"))
  {
    return false;
  }
  /* The comparison takes in the frame id and stamp as well as the value. It can be exact because
     multiples of 0.25 in the range sent have exact double representations. */
  if (!my_robot_msgs__msg__Reading__are_equal(sent, received)) {
    fprintf(stderr, "reading_loopback: the reading came back changed\n");
    return false;
  }
  printf("heard: frame '%s', stamp %d.%09u, value %.2f\n", received->header.frame_id.data,
    (int)received->header.stamp.sec, (unsigned)received->header.stamp.nanosec,
    received->value);
  return true;
}

int main(int argc, char ** argv)
{
  const char * address = "127.0.0.1";
  const char * port = "8888";
  unsigned long count = 3u;
  unsigned long port_number = 0u;
  int option = 0;
  /* The numbers are parsed inside the conditions, so a bad one falls through to the usage message
     just like an unknown option. That is why the -n branch is empty: count is already set by then. */
  while ((option = getopt(argc, argv, "a:p:n:")) != -1) {
    if (option == 'a') {
      address = optarg;
    } else if (option == 'p' && parse_number(optarg, 1u, 65535u, &port_number)) {
      /* The port is passed on as text; port_number serves only the range check. */
      port = optarg;
    } else if (option == 'n' && parse_number(optarg, 1u, 1000000u, &count)) {
    } else {
      fprintf(stderr, "usage: %s [-a ADDRESS] [-p PORT (1-65535)] [-n COUNT]\n", argv[0]);
      return 2;
    }
  }

  /* Everything is zero-initialised before the first step that can fail, because the closing code
     below runs whichever step was reached. */
  corva_allocator_t allocator = corva_get_default_allocator();
  nex_init_options_t options = nex_get_zero_initialized_init_options();
  nex_context_t context = nex_get_zero_initialized_context();
  nex_node_t node = nex_get_zero_initialized_node();
  nex_publisher_t publisher = nex_get_zero_initialized_publisher();
  nex_subscription_t subscription = nex_get_zero_initialized_subscription();
  nex_wait_set_t wait_set = nex_get_zero_initialized_wait_set();
  my_robot_msgs__msg__Reading * sent = my_robot_msgs__msg__Reading__create();
  my_robot_msgs__msg__Reading * received = my_robot_msgs__msg__Reading__create();
  /* From here on good carries the outcome: once it is false the remaining set-up steps and the
     loop are skipped, but control still reaches the closing code. */
  bool good = sent != NULL && received != NULL;

  good = good && ok(nex_init_options_init(&options, allocator), "nex_init_options_init");
  /* The address goes into the options before nex_init, which connects with them. */
  if (good && tela_pixo_options_set_udp_address(address, port,
    nex_init_options_get_tela_init_options(&options)) != TELA_RET_OK)
  {
    fprintf(stderr, "reading_loopback: the agent address '%s' is not usable\n", address);
    good = false;
  }
  good = good && ok(nex_init(argc, (const char * const *)argv, &options, &context),
    "connecting to the agent");

  const zalidl_message_type_support_t * type =
    zalidl_typesupport_daxwire_c__get_message_type_support_handle__my_robot_msgs__msg__Reading();
  const nex_node_options_t node_options = nex_node_get_default_options();
  const nex_publisher_options_t publisher_options = nex_publisher_get_default_options();
  const nex_subscription_options_t subscription_options = nex_subscription_get_default_options();
  /* Publisher and subscription share node, type and topic, which is what brings each reading back
     here. Both exist before the first publish. */
  good = good && ok(nex_node_init(&node, "my_robot", "", &context, &node_options), "nex_node_init") &&
    ok(nex_subscription_init(&subscription, &node, type, "readings", &subscription_options),
    "nex_subscription_init") &&
    ok(nex_publisher_init(&publisher, &node, type, "readings", &publisher_options),
    "nex_publisher_init") &&
    ok(nex_wait_set_init(&wait_set, 1, 0, 0, 0, 0, 0, &context, allocator), "nex_wait_set_init");

  /* Give the received record room for a frame id. */
  if (good) {
    char * room = corva_reallocf(received->header.frame_id.data, FRAME_ID_CAPACITY, &allocator);
    if (room == NULL) {
      /* The record must not keep its old pointer after a failed reallocation, since it is still
         destroyed at the end. */
      received->header.frame_id.data = NULL;
      received->header.frame_id.capacity = 0u;
      fprintf(stderr, "reading_loopback: out of memory\n");
      good = false;
    } else {
      received->header.frame_id.data = room;
      received->header.frame_id.capacity = FRAME_ID_CAPACITY;
    }
  }
  good = good && zalidl_runtime_c__String__assign(&sent->header.frame_id, "base_link");

  /* Reading 3, for example, carries stamp 3.500000000 and value 0.75. The upper limit on COUNT
     keeps i within int32_t. */
  for (unsigned long i = 1u; good && i <= count; ++i) {
    sent->header.stamp.sec = (int32_t)i;
    sent->header.stamp.nanosec = 500000000u;
    sent->value = 0.25 * (double)i;
    printf("publishing: value %.2f\n", sent->value);
    /* Each reading must be back before the next goes out, and the first failure ends the loop. */
    good = ok(nex_publish(&publisher, sent, NULL), "nex_publish") &&
      read_back(&wait_set, &subscription, sent, received);
  }

  /* Close in reverse order; each fini accepts what was never initialised,
   * while a publisher or subscription needs its node. */
  bool closed = ok(nex_wait_set_fini(&wait_set), "nex_wait_set_fini");
  /* The node is made before the subscription and publisher, so without a valid node neither of
     them exists. */
  if (nex_node_is_valid(&node)) {
    /* ok() stands left of && so that the fini runs even after an earlier one failed; closed only
       remembers the failure. */
    closed = ok(nex_publisher_fini(&publisher, &node), "nex_publisher_fini") && closed;
    closed = ok(nex_subscription_fini(&subscription, &node), "nex_subscription_fini") && closed;
  }
  closed = ok(nex_node_fini(&node), "nex_node_fini") && closed;
  /* Only a context that nex_init brought up is shut down, and that comes before its fini. */
  if (nex_context_is_valid(&context)) {
    closed = ok(nex_shutdown(&context), "nex_shutdown") && closed;
  }
  closed = ok(nex_context_fini(&context), "nex_context_fini") && closed;
  closed = ok(nex_init_options_fini(&options), "nex_init_options_fini") && closed;
  my_robot_msgs__msg__Reading__destroy(sent);
  my_robot_msgs__msg__Reading__destroy(received);
  /* A failure while closing also gives status 1, even if every reading came back. */
  return good && closed ? 0 : 1;
}
