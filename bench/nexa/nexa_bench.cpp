// One executor pass beside the same work written by hand with the client
// library, over 1 and 16 subscriptions that each hold one sample.
//
// The stack runs against an in-process agent. Before each timed pass one
// message goes out on the topic and the samples it brings are waited for
// (not timed), so that every subscription holds exactly one:
// - ExecutorPass/<n>: nexa_executor_spin_some with a time-out of 0, which
//   clears and fills the wait set, waits, takes each sample and runs each
//   callback.
// - ByHand/<n>: nex_wait_set_clear, n nex_wait_set_add_subscription, nex_wait
//   with a time-out of 0, then nex_take and the same callback for every
//   subscription the wait left standing.
// Ratio: ExecutorPass/<n> / ByHand/<n> (target at most 1.2).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "daxwire_agent/agent.h"
#include "example_interfaces/msg/float64.h"
#include "example_interfaces/msg/float64__type_support_daxwire.h"
#include "nex/subscription.h"
#include "nex/wait_set.h"
#include "nexa/entities.h"
#include "nexa/executor.h"
#include "nexa/support.h"
#include "tela/tela.h"

namespace
{

constexpr int64_t kRefillTimeoutNs = 100000000;
int64_t g_callbacks = 0;

void on_message(const void *)
{
  ++g_callbacks;
}

// An agent, a support record, one publisher and `n` subscriptions on one
// topic, an executor over the subscriptions, and two wait sets: one for the
// pass by hand and one that waits (untimed) for the samples.
class Rig
{
public:
  explicit Rig(size_t n)
  : n_(n), subscriptions_(n), messages_(n)
  {
    daxwire_agent_options_t agent_options;
    daxwire_agent_options_init(&agent_options);
    agent_ = daxwire_agent_create(&agent_options);
    if (agent_ == nullptr || !daxwire_agent_start(agent_)) {
      return;
    }
    const std::string port = std::to_string(daxwire_agent_port(agent_));
    nex_init_options_t options = nex_get_zero_initialized_init_options();
    if (nex_init_options_init(&options, allocator_) != NEX_RET_OK) {
      return;
    }
    bool up = tela_pixo_options_set_udp_address(
      "127.0.0.1", port.c_str(), nex_init_options_get_tela_init_options(&options)) == TELA_RET_OK &&
      nexa_support_init_with_options(&support_, 0, nullptr, &options, &allocator_) == NEX_RET_OK;
    (void)nex_init_options_fini(&options);
    if (!up) {
      return;
    }
    supported_ = true;
    const zalidl_message_type_support_t * type =
      zalidl_typesupport_daxwire_c__get_message_type_support_handle__example_interfaces__msg__Float64();
    up = nexa_node_init_default(&node_, "nexa_bench", "", &support_) == NEX_RET_OK &&
      nexa_publisher_init_default(&publisher_, &node_, type, "bench") == NEX_RET_OK &&
      nexa_executor_init(&executor_, &support_.context, n, &allocator_) == NEX_RET_OK &&
      nex_wait_set_init(&by_hand_, n, 0, 0, 0, 0, 0, &support_.context, allocator_) == NEX_RET_OK &&
      nex_wait_set_init(&probe_, n, 0, 0, 0, 0, 0, &support_.context, allocator_) == NEX_RET_OK;
    const nex_subscription_options_t subscription_options = nex_subscription_get_default_options();
    for (size_t i = 0; up && i < n; ++i) {
      subscriptions_[i] = nex_get_zero_initialized_subscription();
      up = nex_subscription_init(
        &subscriptions_[i], &node_, type, "bench", &subscription_options) == NEX_RET_OK &&
        nexa_executor_add_subscription(&executor_, &subscriptions_[i], &messages_[i], on_message,
          NEXA_INVOKE_ON_NEW_DATA) == NEX_RET_OK;
    }
    ready_ = up && nexa_executor_prepare(&executor_) == NEX_RET_OK;
  }

  ~Rig()
  {
    (void)nexa_executor_fini(&executor_);
    (void)nex_wait_set_fini(&by_hand_);
    (void)nex_wait_set_fini(&probe_);
    for (nex_subscription_t & s : subscriptions_) {
      (void)nex_subscription_fini(&s, &node_);
    }
    (void)nex_publisher_fini(&publisher_, &node_);
    (void)nex_node_fini(&node_);
    if (supported_) {
      (void)nexa_support_fini(&support_);
    }
    daxwire_agent_destroy(agent_);
  }

  bool ready() const { return ready_; }

  // Publishes one message and runs the session until every subscription
  // holds its sample.
  bool refill()
  {
    const example_interfaces__msg__Float64 sent{1.5};
    if (nex_publish(&publisher_, &sent, nullptr) != NEX_RET_OK) {
      return false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
      (void)nex_wait_set_clear(&probe_);
      for (nex_subscription_t & s : subscriptions_) {
        (void)nex_wait_set_add_subscription(&probe_, &s, nullptr);
      }
      (void)nex_wait(&probe_, kRefillTimeoutNs);
      size_t standing = 0;
      for (size_t i = 0; i < n_; ++i) {
        standing += probe_.subscriptions[i] != nullptr ? 1u : 0u;
      }
      if (standing == n_) {
        return true;
      }
    }
    return false;
  }

  nex_ret_t executor_pass() { return nexa_executor_spin_some(&executor_, 0); }

  nex_ret_t pass_by_hand()
  {
    nex_ret_t ret = nex_wait_set_clear(&by_hand_);
    for (size_t i = 0; ret == NEX_RET_OK && i < n_; ++i) {
      ret = nex_wait_set_add_subscription(&by_hand_, &subscriptions_[i], nullptr);
    }
    if (ret != NEX_RET_OK) {
      return ret;
    }
    (void)nex_wait(&by_hand_, 0);
    for (size_t i = 0; i < n_; ++i) {
      if (by_hand_.subscriptions[i] == nullptr) {
        continue;
      }
      tela_message_info_t info;
      ret = nex_take(&subscriptions_[i], &messages_[i], &info, nullptr);
      if (ret == NEX_RET_OK) {
        on_message(&messages_[i]);
      } else if (ret != NEX_RET_SUBSCRIPTION_TAKE_FAILED) {
        return ret;
      }
    }
    return NEX_RET_OK;
  }

private:
  size_t n_;
  daxwire_agent_t * agent_ = nullptr;
  corva_allocator_t allocator_ = corva_get_default_allocator();
  nexa_support_t support_{};
  bool supported_ = false;
  nex_node_t node_ = nex_get_zero_initialized_node();
  nex_publisher_t publisher_ = nex_get_zero_initialized_publisher();
  std::vector<nex_subscription_t> subscriptions_;
  std::vector<example_interfaces__msg__Float64> messages_;
  nexa_executor_t executor_ = nexa_executor_get_zero_initialized_executor();
  nex_wait_set_t by_hand_ = nex_get_zero_initialized_wait_set();
  nex_wait_set_t probe_ = nex_get_zero_initialized_wait_set();
  bool ready_ = false;
};

template<nex_ret_t (Rig::*Pass)()>
void run_passes(benchmark::State & state)
{
  const size_t n = static_cast<size_t>(state.range(0));
  Rig rig(n);
  if (!rig.ready()) {
    state.SkipWithError("the stack did not come up");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    const bool refilled = rig.refill();
    g_callbacks = 0;
    state.ResumeTiming();
    const nex_ret_t ret = (rig.*Pass)();
    if (!refilled || ret != NEX_RET_OK || g_callbacks != static_cast<int64_t>(n)) {
      state.SkipWithError("a pass did not take every sample");
      return;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void ExecutorPass(benchmark::State & state)
{
  run_passes<&Rig::executor_pass>(state);
}

void ByHand(benchmark::State & state)
{
  run_passes<&Rig::pass_by_hand>(state);
}

// A fixed number of passes: each costs a few microseconds timed but tens of
// microseconds of untimed refill, so a minimum timed duration (2 s each, as
// before) kept one case running for about 90 s. 20000 passes take about 1 s
// of refill each; repetitions (--benchmark_repetitions) give the spread.
constexpr int64_t kPasses = 20000;

BENCHMARK(ExecutorPass)->Arg(1)->Arg(16)->Iterations(kPasses);
BENCHMARK(ByHand)->Arg(1)->Arg(16)->Iterations(kPasses);

}  // namespace
