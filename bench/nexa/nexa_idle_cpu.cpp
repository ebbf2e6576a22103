// Measures the processor time of an executor that spins over one 1 Hz timer
// for 5 s: nexa_executor_spin runs until the fifth timer call shuts the
// context down. Only the spinning thread's time counts (the in-process
// agent runs on a thread of its own). Prints the time and its share of one
// core; exits 1 when the stack did not come up or the share is 5 % or more.

#include <cstdio>
#include <ctime>
#include <string>

#include "daxwire_agent/agent.h"
#include "nex/init_options.h"
#include "nexa/entities.h"
#include "nexa/executor.h"
#include "nexa/support.h"
#include "tela/tela.h"

namespace
{

constexpr int kCalls = 5;
constexpr int64_t kPeriodNs = 1000000000;

nexa_support_t g_support;
int g_calls = 0;

void on_timer(nex_timer_t *, int64_t)
{
  if (++g_calls == kCalls) {
    (void)nex_shutdown(&g_support.context);
  }
}

double seconds(clockid_t clock)
{
  timespec t{};
  (void)clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

int main()
{
  daxwire_agent_options_t agent_options;
  daxwire_agent_options_init(&agent_options);
  daxwire_agent_t * agent = daxwire_agent_create(&agent_options);
  if (agent == nullptr || !daxwire_agent_start(agent)) {
    std::fprintf(stderr, "the agent did not start\n");
    return 1;
  }
  const std::string port = std::to_string(daxwire_agent_port(agent));
  corva_allocator_t allocator = corva_get_default_allocator();
  nex_init_options_t options = nex_get_zero_initialized_init_options();
  bool up = nex_init_options_init(&options, allocator) == NEX_RET_OK &&
    tela_pixo_options_set_udp_address(
    "127.0.0.1", port.c_str(), nex_init_options_get_tela_init_options(&options)) == TELA_RET_OK &&
    nexa_support_init_with_options(&g_support, 0, nullptr, &options, &allocator) == NEX_RET_OK;
  (void)nex_init_options_fini(&options);
  nex_timer_t timer = nex_get_zero_initialized_timer();
  nexa_executor_t executor = nexa_executor_get_zero_initialized_executor();
  up = up && nexa_timer_init_default(&timer, &g_support, kPeriodNs, on_timer) == NEX_RET_OK &&
    nexa_executor_init(&executor, &g_support.context, 1, &allocator) == NEX_RET_OK &&
    nexa_executor_add_timer(&executor, &timer) == NEX_RET_OK;
  if (!up) {
    std::fprintf(stderr, "the stack did not come up\n");
    daxwire_agent_destroy(agent);
    return 1;
  }

  const double wall_start = seconds(CLOCK_MONOTONIC);
  const double cpu_start = seconds(CLOCK_THREAD_CPUTIME_ID);
  const nex_ret_t ret = nexa_executor_spin(&executor);
  const double cpu = seconds(CLOCK_THREAD_CPUTIME_ID) - cpu_start;
  const double wall = seconds(CLOCK_MONOTONIC) - wall_start;

  (void)nexa_executor_fini(&executor);
  (void)nex_timer_fini(&timer);
  (void)nexa_support_fini(&g_support);
  daxwire_agent_destroy(agent);

  const double share = 100.0 * cpu / wall;
  std::printf("nexa_executor_spin over a 1 Hz timer: %d calls in %.3f s of wall time, "
    "%.4f s of processor time: %.3f %% of one core (spin returned %d)\n",
    g_calls, wall, cpu, share, static_cast<int>(ret));
  return g_calls == kCalls && share < 5.0 ? 0 : 1;
}
