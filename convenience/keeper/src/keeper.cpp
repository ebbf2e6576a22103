// The session keeper: a support record started against one agent, watched
// through pings, and started anew when the agent comes back.

#include "nexa_keeper/keeper.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "nex/context.h"
#include "nex/init_options.h"
#include "nexa/support.h"
#include "platform.hpp"
#include "tela/tela.h"
#include "tela_daxwire/tela_daxwire.h"

using nexa_keeper_detail::resolve_ipv4;
using nexa_keeper_detail::stop_requested;

namespace
{

// The agent's default place, as the middleware has it.
constexpr char kDefaultAddress[] = "127.0.0.1";
constexpr char kDefaultPort[] = "8888";

// The first start pings a few times, about a second and a half in all when
// nothing answers: a start without this would try to open a session for ten
// seconds and then say only that it failed.
constexpr int kStartPingTimeoutMs = 500;
constexpr unsigned kStartPingAttempts = 3u;
// While the application works the agent is pinged this often through the
// session and counts as lost after this many unanswered pings in a row: a
// stall of a second or so is lived through, a lost agent is told within
// about two seconds, a restarted one (which answers that it does not know
// the session) within one.
constexpr corva_duration_t kWatchPeriod = 1000000000;
constexpr int kWatchPingTimeoutMs = 250;
constexpr unsigned kWatchMissedPings = 2u;
// On a stop, one short ping tells whether finalising may wait for the agent.
constexpr int kStopPingTimeoutMs = 200;
// While waiting for a lost agent to come back.
constexpr int kWaitPingTimeoutMs = 250;
constexpr uint32_t kWaitPeriodMs = 500u;

static_assert(sizeof(kDefaultPort) <= sizeof(nexa_keeper_t::agent_port), "port field");

// The agent's address for the notices and the application: the resolved one
// once a start resolved it, else as the options give it.
const char * address_of(const nexa_keeper_t & keeper)
{
  if (keeper.agent_address[0] != '\0') {
    return keeper.agent_address;
  }
  return keeper.options.agent_address != nullptr ? keeper.options.agent_address : kDefaultAddress;
}

// Hands one line to the application's notice callback, if it has one.
__attribute__((format(printf, 3, 4)))
void say(const nexa_keeper_t & keeper, nexa_keeper_event_t event, const char * format, ...)
{
  if (keeper.options.notice == nullptr) {
    return;
  }
  char text[384];
  va_list arguments;
  va_start(arguments, format);
  (void)std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  keeper.options.notice(event, text, keeper.options.notice_context);
}

// ": <the middleware's failure report>", or nothing when it has none.
void append_failure_report(char * text, size_t capacity)
{
  const size_t used = std::strlen(text);
  if (used + 2u < capacity && tela_daxce_get_failure_report(text + used + 2u, capacity - used - 2u)) {
    text[used] = ':';
    text[used + 1u] = ' ';
  }
}

// What became of making init options pointed at the agent.
enum class Opened
{
  kOk,
  // The agent's name does not resolve (now: it may later).
  kNotResolved,
  // The options could not be made (their pool is full, the allocator
  // failed): waiting does not mend that.
  kFailed,
};

// Init options pointed at the agent, its address resolved now. Anything but
// kOk leaves nothing to finalise; the cause is said (that of kNotResolved
// unless `quiet`).
Opened open_options(nexa_keeper_t & keeper, nex_init_options_t & options, bool quiet)
{
  const char * address = keeper.options.agent_address != nullptr ?
    keeper.options.agent_address : kDefaultAddress;
  char why[128] = "";
  if (!resolve_ipv4(address, keeper.agent_address, why, sizeof why)) {
    if (!quiet) {
      say(keeper, NEXA_KEEPER_FAILED, "cannot resolve the agent address '%s': %s", address,
        why);
    }
    return Opened::kNotResolved;
  }
  options = nex_get_zero_initialized_init_options();
  nex_ret_t ret = nex_init_options_init(&options, keeper.allocator);
  if (ret == NEX_RET_OK &&
    tela_pixo_options_set_udp_address(keeper.agent_address, keeper.agent_port,
    nex_init_options_get_tela_init_options(&options)) != TELA_RET_OK)
  {
    (void)nex_init_options_fini(&options);
    ret = NEX_RET_ERROR;
  }
  if (ret != NEX_RET_OK) {
    char text[320];
    (void)std::snprintf(text, sizeof text,
      "making init options for the agent at %s port %s failed (code %d)", keeper.agent_address,
      keeper.agent_port, static_cast<int>(ret));
    append_failure_report(text, sizeof text);
    say(keeper, NEXA_KEEPER_FAILED, "%s", text);
  }
  return ret == NEX_RET_OK ? Opened::kOk : Opened::kFailed;
}

// Pings the agent that the options name, one attempt at a time so that a
// stop is seen between them.
bool agent_answers(nex_init_options_t & options, int timeout_ms, unsigned attempts)
{
  tela_init_options_t * tela_options = nex_init_options_get_tela_init_options(&options);
  for (unsigned attempt = 0u; attempt < attempts && !stop_requested(); ++attempt) {
    if (tela_pixo_ping_agent_options(timeout_ms, 1u, tela_options) == TELA_RET_OK) {
      return true;
    }
  }
  return false;
}

// Closes the support record when it is running; a support record whose
// start failed holds at most a context that never came up, which is only
// freed.
bool stop_support(const nexa_keeper_t & keeper, nexa_support_t & support)
{
  const bool valid = nex_context_is_valid(&support.context);
  const nex_ret_t ret = valid ? nexa_support_fini(&support) : nex_context_fini(&support.context);
  if (ret != NEX_RET_OK) {
    say(keeper, NEXA_KEEPER_FAILED, "closing the session failed (%s: code %d)",
      valid ? "nexa_support_fini" : "nex_context_fini", static_cast<int>(ret));
  }
  return ret == NEX_RET_OK;
}

// Starts the support record with the options; says why and leaves nothing
// to stop when that fails.
bool start_support(nexa_keeper_t & keeper, nex_init_options_t & options, nexa_support_t & support)
{
  support.context = nex_get_zero_initialized_context();
  const nex_ret_t ret = nexa_support_init_with_options(
    &support, keeper.options.argc, keeper.options.argv, &options, &keeper.allocator);
  if (ret != NEX_RET_OK) {
    char text[320];
    (void)std::snprintf(text, sizeof text,
      "the agent answers but opening a session failed (nexa_support_init_with_options: code %d)",
      static_cast<int>(ret));
    append_failure_report(text, sizeof text);
    say(keeper, NEXA_KEEPER_FAILED, "%s", text);
    (void)stop_support(keeper, support);
    return false;
  }
  return true;
}

// Finalises the options; the context keeps its own copy.
bool close_options(const nexa_keeper_t & keeper, nex_init_options_t & options)
{
  const nex_ret_t ret = nex_init_options_fini(&options);
  if (ret != NEX_RET_OK) {
    say(keeper, NEXA_KEEPER_FAILED, "nex_init_options_fini failed (code %d)",
      static_cast<int>(ret));
  }
  return ret == NEX_RET_OK;
}

// The first start: the agent must answer first.
bool first_start(nexa_keeper_t & keeper, nexa_support_t & support)
{
  nex_init_options_t options;
  if (open_options(keeper, options, false) != Opened::kOk) {
    return false;
  }
  bool started = agent_answers(options, kStartPingTimeoutMs, kStartPingAttempts);
  if (!started && !stop_requested()) {
    say(keeper, NEXA_KEEPER_NO_AGENT, "no agent answers at %s port %s", keeper.agent_address,
      keeper.agent_port);
  }
  started = started && start_support(keeper, options, support);
  if (!close_options(keeper, options) && started) {
    (void)stop_support(keeper, support);
    started = false;
  }
  return started;
}

// From here on every deletion goes out without waiting for the agent's
// confirmation, and closing the session sends one request and waits for
// none: with no agent each of them would wait out its whole time-out.
void stop_waiting_for_agent(nexa_support_t & support)
{
  tela_context_t * context = nex_context_get_tela_context(&support.context);
  if (context != nullptr) {
    (void)tela_pixo_set_context_entity_destroy_session_timeout(context, 0);
  }
}

void watch_from_now(nexa_keeper_t & keeper)
{
  keeper.agent_lost = false;
  keeper.missed_pings = 0u;
  keeper.next_ping = corva_steady_time_add(corva_steady_time_read(), kWatchPeriod);
}

void lose_agent(nexa_keeper_t & keeper, nexa_support_t & support)
{
  say(keeper, NEXA_KEEPER_AGENT_LOST,
    "the agent at %s port %s stopped answering; closing this session without waiting for it",
    keeper.agent_address, keeper.agent_port);
  keeper.agent_lost = true;
  stop_waiting_for_agent(support);
}

// Waits until the agent answers again, then starts a new session. A name
// that does not resolve for a while counts as an agent that does not answer;
// options that cannot be made end the wait, failed.
bool resume(nexa_keeper_t & keeper, nexa_support_t & support)
{
  say(keeper, NEXA_KEEPER_WAITING, "waiting for the agent at %s port %s to answer again",
    keeper.agent_address, keeper.agent_port);
  while (!stop_requested()) {
    nex_init_options_t options;
    const Opened opened = open_options(keeper, options, true);
    if (opened == Opened::kFailed) {
      keeper.failed = true;
      return false;
    }
    if (opened == Opened::kNotResolved) {
      (void)nexa_sleep_ms(kWaitPeriodMs);
      continue;
    }
    const bool answered = agent_answers(options, kWaitPingTimeoutMs, 1u);
    const bool started = answered && start_support(keeper, options, support);
    // A start that failed may have met an agent that went away again.
    const bool still_there = started ||
      (answered && agent_answers(options, kWaitPingTimeoutMs, 2u));
    if (!close_options(keeper, options) && started) {
      (void)stop_support(keeper, support);
      keeper.failed = true;
      return false;
    }
    if (started) {
      say(keeper, NEXA_KEEPER_AGENT_BACK,
        "the agent at %s port %s answers again; started a new session", keeper.agent_address,
        keeper.agent_port);
      return true;
    }
    if (still_there) {
      keeper.failed = true;
      return false;
    }
    if (!answered) {
      (void)nexa_sleep_ms(kWaitPeriodMs);
    }
  }
  return false;
}

}  // namespace

extern "C" {

nexa_keeper_options_t nexa_keeper_get_default_options(void)
{
  nexa_keeper_options_t options;
  std::memset(&options, 0, sizeof(options));
  return options;
}

bool nexa_keeper_is_port(const char * text)
{
  return tela_daxce_is_agent_port(text);
}

nex_ret_t nexa_keeper_init(nexa_keeper_t * keeper, const nexa_keeper_options_t * options)
{
  if (keeper == nullptr || options == nullptr ||
    (options->agent_address != nullptr && options->agent_address[0] == '\0') ||
    (options->agent_port != nullptr && !tela_daxce_is_agent_port(options->agent_port)) ||
    (options->allocator != nullptr && !corva_allocator_is_valid(options->allocator)))
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  std::memset(keeper, 0, sizeof(*keeper));
  keeper->options = *options;
  keeper->allocator = options->allocator != nullptr ? *options->allocator :
    corva_get_default_allocator();
  (void)std::snprintf(keeper->agent_port, sizeof keeper->agent_port, "%s",
    options->agent_port != nullptr ? options->agent_port : kDefaultPort);
  return NEX_RET_OK;
}

bool nexa_keeper_begin(nexa_keeper_t * keeper, nexa_support_t * support)
{
  if (keeper == nullptr || support == nullptr || stop_requested() || keeper->failed) {
    return false;
  }
  bool started;
  if (!keeper->begun) {
    keeper->begun = true;
    started = first_start(*keeper, *support);
    keeper->failed = !started && !stop_requested();
  } else {
    started = resume(*keeper, *support);
  }
  if (started) {
    watch_from_now(*keeper);
  }
  return started;
}

bool nexa_keeper_running(nexa_keeper_t * keeper, nexa_support_t * support)
{
  if (keeper == nullptr || support == nullptr || keeper->agent_lost) {
    return false;
  }
  if (stop_requested()) {
    if (keeper->missed_pings > 0u ||
      tela_pixo_ping_agent(kStopPingTimeoutMs, 1u) != TELA_RET_OK)
    {
      stop_waiting_for_agent(*support);
    }
    return false;
  }
  // A clock that cannot be read reads as 0, which at worst pings too early.
  const corva_steady_time_t now = corva_steady_time_read();
  if (corva_steady_time_diff(keeper->next_ping, now) > 0) {
    return true;
  }
  keeper->next_ping = corva_steady_time_add(now, kWatchPeriod);
  if (tela_pixo_ping_agent(kWatchPingTimeoutMs, 1u) == TELA_RET_OK) {
    keeper->missed_pings = 0u;
    return true;
  }
  if (++keeper->missed_pings < kWatchMissedPings) {
    return true;
  }
  lose_agent(*keeper, *support);
  return false;
}

bool nexa_keeper_end(nexa_keeper_t * keeper, nexa_support_t * support, bool worked)
{
  if (keeper == nullptr || support == nullptr) {
    return false;
  }
  if (!worked && !keeper->agent_lost && !stop_requested()) {
    // A step that failed because the agent left is the agent's loss.
    if (tela_pixo_ping_agent(kWatchPingTimeoutMs, 2u) != TELA_RET_OK) {
      lose_agent(*keeper, *support);
    } else {
      keeper->failed = true;
    }
  }
  if (!stop_support(*keeper, *support) && !keeper->agent_lost) {
    keeper->failed = true;
  }
  return keeper->agent_lost && !stop_requested() && !keeper->failed;
}

bool nexa_keeper_failed(const nexa_keeper_t * keeper)
{
  return keeper != nullptr && keeper->failed;
}

bool nexa_keeper_agent_lost(const nexa_keeper_t * keeper)
{
  return keeper != nullptr && keeper->agent_lost;
}

const char * nexa_keeper_agent_address(const nexa_keeper_t * keeper)
{
  return keeper != nullptr ? address_of(*keeper) : nullptr;
}

const char * nexa_keeper_agent_port(const nexa_keeper_t * keeper)
{
  return keeper != nullptr ? keeper->agent_port : nullptr;
}

bool nexa_keeper_stop_on_signals(void)
{
  return nexa_keeper_detail::stop_on_signals();
}

void nexa_keeper_request_stop(void)
{
  nexa_keeper_detail::request_stop();
}

bool nexa_keeper_stop_requested(void)
{
  return stop_requested();
}

void nexa_keeper_clear_stop_request(void)
{
  nexa_keeper_detail::clear_stop_request();
}

}  // extern "C"
