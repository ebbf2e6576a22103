// The benchmark's second client: takes every example_interfaces/String of
// "ping" and publishes it unchanged on "pong", until SIGTERM or SIGINT.
//   e2e_echo PORT reliable|best_effort
// Prints "ready" on standard output once its entities stand.

#include <csignal>
#include <cstdio>
#include <cstring>

#include "corva/allocator.h"
#include "example_interfaces/msg/string.h"
#include "example_interfaces/msg/string__type_support_daxwire.h"
#include "nex/context.h"
#include "nex/init_options.h"
#include "nex/node.h"
#include "nex/publisher.h"
#include "nex/subscription.h"
#include "nex/wait_set.h"
#include "tela/tela.h"

namespace
{

// The handler writes this flag and the main loop reads it. volatile sig_atomic_t is a type the
// language lets a signal handler set.
volatile std::sig_atomic_t stop = 0;

// Only sets the flag, so the loop ends at its next test and the fini calls after it still run.
void on_signal(int) { stop = 1; }

// Room for the benchmark's largest sample, 1024 bytes.
constexpr size_t kTextCapacity = 1024u;
// 100 ms. A signal that lands after the loop has tested stop but before the wait begins is noticed
// when this wait runs out, at the latest.
constexpr int64_t kWaitNs = 100 * 1000 * 1000;

// Hands the result back as a bool so that calls chain with && and the first failure ends the
// chain. Messages go to stderr because the parent process reads stdout for "ready".
bool ok(nex_ret_t ret, const char * what)
{
  if (ret != NEX_RET_OK) {
    std::fprintf(stderr, "e2e_echo: %s failed: %d\n", what, static_cast<int>(ret));
  }
  return ret == NEX_RET_OK;
}

}  // namespace

int main(int argc, char ** argv)
{
  if (argc != 3) {
    std::fprintf(stderr, "usage: e2e_echo PORT reliable|best_effort\n");
    return 2;
  }
  std::signal(SIGTERM, on_signal);
  std::signal(SIGINT, on_signal);
  // Any word other than "best_effort" selects reliable.
  const bool reliable = std::strcmp(argv[2], "best_effort") != 0;
  corva_allocator_t allocator = corva_get_default_allocator();

  nex_init_options_t options = nex_get_zero_initialized_init_options();
  nex_context_t context = nex_get_zero_initialized_context();
  if (!ok(nex_init_options_init(&options, allocator), "nex_init_options_init")) {
    return 1;
  }
  // The agent's address has to be in the options before nex_init reads them; && keeps that order
  // and skips nex_init if the address is refused.
  const bool started = tela_pixo_options_set_udp_address(
    "127.0.0.1", argv[1], nex_init_options_get_tela_init_options(&options)) == TELA_RET_OK &&
    ok(nex_init(0, nullptr, &options, &context), "nex_init");
  (void)nex_init_options_fini(&options);
  if (!started) {
    return 1;
  }

  // The fini calls at the end run whichever init failed, so every entity needs a defined value
  // from the start.
  nex_node_t node = nex_get_zero_initialized_node();
  nex_publisher_t publisher = nex_get_zero_initialized_publisher();
  nex_subscription_t subscription = nex_get_zero_initialized_subscription();
  nex_wait_set_t wait_set = nex_get_zero_initialized_wait_set();
  const nex_node_options_t node_options = nex_node_get_default_options();
  nex_publisher_options_t publisher_options = nex_publisher_get_default_options();
  nex_subscription_options_t subscription_options = nex_subscription_get_default_options();
  const tela_qos_reliability_policy_t reliability = reliable ?
    TELA_QOS_POLICY_RELIABILITY_RELIABLE : TELA_QOS_POLICY_RELIABILITY_BEST_EFFORT;
  publisher_options.qos.reliability = reliability;
  subscription_options.qos.reliability = reliability;
  const zalidl_message_type_support_t * type =
    zalidl_typesupport_daxwire_c__get_message_type_support_handle__example_interfaces__msg__String();

  example_interfaces__msg__String message;
  // Stays 1 unless the whole chain below succeeds and the text buffer is there.
  int status = 1;
  // The node comes first because the subscription and publisher are built on it. The message comes
  // last, so its fini inside the block only meets an initialized one.
  if (ok(nex_node_init(&node, "e2e_echo", "", &context, &node_options), "nex_node_init") &&
    ok(nex_subscription_init(&subscription, &node, type, "ping", &subscription_options),
    "nex_subscription_init") &&
    ok(nex_publisher_init(&publisher, &node, type, "pong", &publisher_options), "nex_publisher_init") &&
    ok(nex_wait_set_init(&wait_set, 1, 0, 0, 0, 0, 0, &context, allocator), "nex_wait_set_init") &&
    example_interfaces__msg__String__init(&message))
  {
    // A take reads into the room the record has.
    message.string_value.data =
      static_cast<char *>(corva_reallocf(message.string_value.data, kTextCapacity, &allocator));
    message.string_value.capacity = message.string_value.data != nullptr ? kTextCapacity : 0u;
    std::printf("ready\n");
    // Output to a pipe is buffered in full; without the flush the parent would not see the line
    // and would give up after its 10 s poll.
    std::fflush(stdout);
    status = message.string_value.data != nullptr ? 0 : 1;
    while (status == 0 && stop == 0) {
      // The set was made with room for one subscription, so it is emptied before the subscription
      // is added again each round.
      if (!ok(nex_wait_set_clear(&wait_set), "nex_wait_set_clear") ||
        !ok(nex_wait_set_add_subscription(&wait_set, &subscription, nullptr), "add"))
      {
        status = 1;
        break;
      }
      const nex_ret_t ret = nex_wait(&wait_set, kWaitNs);
      // A quiet 100 ms is no error; going round again is what tests stop.
      if (ret == NEX_RET_TIMEOUT) {
        continue;
      }
      if (!ok(ret, "nex_wait")) {
        status = 1;
        break;
      }
      // One wake-up may stand for several samples, so this takes until a take returns something
      // other than OK.
      while (nex_take(&subscription, &message, nullptr, nullptr) == NEX_RET_OK) {
        // A failed publish drops that sample and the echo carries on; the status stays 0.
        if (nex_publish(&publisher, &message, nullptr) != NEX_RET_OK) {
          std::fprintf(stderr, "e2e_echo: a publish failed\n");
        }
      }
    }
    example_interfaces__msg__String__fini(&message);
  }
  (void)nex_wait_set_fini(&wait_set);
  (void)nex_publisher_fini(&publisher, &node);
  (void)nex_subscription_fini(&subscription, &node);
  (void)nex_node_fini(&node);
  (void)nex_shutdown(&context);
  (void)nex_context_fini(&context);
  return status;
}
