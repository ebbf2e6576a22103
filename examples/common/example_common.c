/* Command line, agent address, start, stop, sessions that outlive a lost
 * agent and Ctrl-C handling shared by the examples.
 * The POSIX calls of the examples (getopt, getenv, getaddrinfo, sigaction,
 * clock_gettime, nanosleep) live here. */

#define _POSIX_C_SOURCE 200809L

#include "example_common.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include "corva/allocator.h"
#include "nex/context.h"
#include "nex/init_options.h"
#include "tela/tela.h"

/* The agent's default place, as the middleware has it. */
#define DEFAULT_AGENT_ADDRESS "127.0.0.1"
#define DEFAULT_AGENT_PORT "8888"
/* How long the start waits for the agent to answer: a few pings, about a
 * second and a half in all when none comes. */
#define START_PING_TIMEOUT_MS 500
#define START_PING_ATTEMPTS 3u

static volatile sig_atomic_t stop_requested = 0;
/* The example's name for every message it prints. */
static const char * program_name = "example";

/* The support record keeps a pointer to its allocator, which therefore
 * lives as long as the program. */
static corva_allocator_t allocator;

static void on_stop_signal(int signal_number)
{
  (void)signal_number;
  stop_requested = 1;
}

static bool parse_count(const char * text, uint64_t * count)
{
  char * end = NULL;
  errno = 0;
  const unsigned long long value = strtoull(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || text[0] == '-') {
    return false;
  }
  *count = (uint64_t)value;
  return true;
}

/* A UDP port is 1 to 65535. The resolver would take a larger number and wrap
 * it (70000 reaches port 4464), so the text is checked here. */
static bool is_port(const char * text)
{
  char * end = NULL;
  errno = 0;
  const unsigned long value = strtoul(text, &end, 10);
  return errno == 0 && end != text && *end == '\0' && text[0] >= '0' && text[0] <= '9' &&
         value >= 1ul && value <= 65535ul;
}

static void print_usage(FILE * stream, const char * usage)
{
  fprintf(stream, "usage: %s %s\n", program_name, usage);
}

static void print_help(const char * usage)
{
  print_usage(stdout, usage);
  printf(
    "  -a ADDRESS  the agent's IPv4 address or host name\n"
    "              (else ZAL_AGENT_ADDRESS, else " DEFAULT_AGENT_ADDRESS ")\n"
    "  -p PORT     the agent's UDP port, 1 to 65535 (else ZAL_AGENT_PORT, else "
    DEFAULT_AGENT_PORT ")\n");
  if (strstr(usage, "-n") != NULL) {
    printf("  -n COUNT    end after COUNT messages, requests or replies (0: run until Ctrl-C)\n");
  }
  printf("  -h, --help  print this help\n"
    "Start an agent first, e.g. daxwire_agent udp --port " DEFAULT_AGENT_PORT ".\n");
}

static bool is_help(const char * argument)
{
  return strcmp(argument, "-h") == 0 || strcmp(argument, "--help") == 0;
}

bool example_parse_args(int argc, char ** argv, const char * usage, example_args_t * args)
{
  setvbuf(stdout, NULL, _IOLBF, 0);
  if (argc > 0 && argv[0] != NULL) {
    const char * slash = strrchr(argv[0], '/');
    program_name = slash != NULL ? slash + 1 : argv[0];
  }
  args->agent_address = getenv("ZAL_AGENT_ADDRESS");
  args->agent_port = getenv("ZAL_AGENT_PORT");
  args->count = 0u;
  args->first_argument = argc;

  /* Help is asked for in many ways; getopt knows no long options. */
  for (int i = 1; i < argc && strcmp(argv[i], "--") != 0; ++i) {
    if (is_help(argv[i])) {
      print_help(usage);
      exit(0);
    }
  }
  if (args->agent_port != NULL && !is_port(args->agent_port)) {
    fprintf(stderr, "%s: ZAL_AGENT_PORT is '%s', not a port from 1 to 65535\n", program_name,
      args->agent_port);
    return false;
  }
  if (args->agent_address != NULL && args->agent_address[0] == '\0') {
    fprintf(stderr, "%s: ZAL_AGENT_ADDRESS is empty\n", program_name);
    return false;
  }

  int option = 0;
  opterr = 0; /* the messages below name the example */
  while ((option = getopt(argc, argv, ":a:p:n:")) != -1) {
    switch (option) {
      case 'a':
        if (optarg[0] == '\0') {
          fprintf(stderr, "%s: -a takes the agent's address, not an empty text\n", program_name);
          print_usage(stderr, usage);
          return false;
        }
        args->agent_address = optarg;
        break;
      case 'p':
        if (!is_port(optarg)) {
          fprintf(stderr, "%s: -p takes a port from 1 to 65535, not '%s'\n", program_name, optarg);
          print_usage(stderr, usage);
          return false;
        }
        args->agent_port = optarg;
        break;
      case 'n':
        if (!parse_count(optarg, &args->count)) {
          fprintf(stderr, "%s: -n takes a count, not '%s'\n", program_name, optarg);
          print_usage(stderr, usage);
          return false;
        }
        break;
      case ':':
        fprintf(stderr, "%s: -%c needs a value\n", program_name, optopt);
        print_usage(stderr, usage);
        return false;
      default:
        fprintf(stderr, "%s: unknown option -%c\n", program_name, optopt);
        print_usage(stderr, usage);
        return false;
    }
  }
  args->first_argument = optind;
  return true;
}

/* Resolves the agent's address (a host name or an IPv4 address) to the
 * dotted text the middleware takes; prints why when it cannot. */
static bool resolve_agent(const char * address, char numeric[INET_ADDRSTRLEN])
{
  struct addrinfo hints;
  memset(&hints, 0, sizeof(hints));
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  struct addrinfo * results = NULL;
  const int resolved = getaddrinfo(address, NULL, &hints, &results);
  if (resolved != 0) {
    fprintf(stderr, "%s: cannot resolve the agent address '%s': %s\n", program_name, address,
      resolved == EAI_SYSTEM ? strerror(errno) : gai_strerror(resolved));
    return false;
  }
  const struct sockaddr_in * ipv4 = (const struct sockaddr_in *)(const void *)results->ai_addr;
  const bool converted = inet_ntop(AF_INET, &ipv4->sin_addr, numeric, INET_ADDRSTRLEN) != NULL;
  freeaddrinfo(results);
  if (!converted) {
    fprintf(stderr, "%s: cannot use the agent address '%s': %s\n", program_name, address,
      strerror(errno));
  }
  return converted;
}

/* The agent in use, for the messages: its resolved address and its port. */
static char agent_address[INET_ADDRSTRLEN] = DEFAULT_AGENT_ADDRESS;
static const char * agent_port = DEFAULT_AGENT_PORT;

/* Makes init options pointed at the agent that `args` names. False, with the
 * cause printed and nothing left to finalise, when that fails. */
static bool open_options(const example_args_t * args, nex_init_options_t * options)
{
  const char * address = args->agent_address != NULL ? args->agent_address : DEFAULT_AGENT_ADDRESS;
  const char * port = args->agent_port != NULL ? args->agent_port : DEFAULT_AGENT_PORT;
  if (!resolve_agent(address, agent_address)) {
    return false;
  }
  agent_port = port;
  *options = nex_get_zero_initialized_init_options();
  if (!example_ok(nex_init_options_init(options, allocator), "nex_init_options_init")) {
    return false;
  }
  const tela_ret_t set = tela_pixo_options_set_udp_address(
    agent_address, port, nex_init_options_get_tela_init_options(options));
  if (set != TELA_RET_OK) {
    fprintf(stderr, "%s: setting the agent %s port %s failed (code %d)\n", program_name,
      agent_address, port, (int)set);
    (void)nex_init_options_fini(options);
    return false;
  }
  return true;
}

/* Pings the agent that the options name, one attempt at a time so that
 * Ctrl-C is seen between them. */
static bool agent_answers(nex_init_options_t * options, int timeout_ms, unsigned attempts)
{
  tela_init_options_t * tela_options = nex_init_options_get_tela_init_options(options);
  for (unsigned attempt = 0u; attempt < attempts && stop_requested == 0; ++attempt) {
    if (tela_pixo_ping_agent_options(timeout_ms, 1u, tela_options) == TELA_RET_OK) {
      return true;
    }
  }
  return false;
}

/* Starts the support record with the options; prints why and leaves nothing
 * to stop when that fails. */
static bool start_support(
  int argc, char ** argv, nex_init_options_t * options, nexa_support_t * support)
{
  support->context = nex_get_zero_initialized_context();
  const nex_ret_t ret = nexa_support_init_with_options(
    support, argc, (const char * const *)argv, options, &allocator);
  if (ret != NEX_RET_OK) {
    fprintf(stderr,
      "%s: the agent answers but opening a session failed (nexa_support_init_with_options: "
      "code %d)\n", program_name, (int)ret);
    (void)example_stop(support);
    return false;
  }
  return true;
}

bool example_start(const example_args_t * args, int argc, char ** argv, nexa_support_t * support)
{
  allocator = corva_get_default_allocator();
  support->context = nex_get_zero_initialized_context();
  nex_init_options_t options;
  if (!open_options(args, &options)) {
    return false;
  }
  /* Without this the start would try to open a session for ten seconds and
   * then say only that it failed. */
  bool started = agent_answers(&options, START_PING_TIMEOUT_MS, START_PING_ATTEMPTS);
  if (!started && stop_requested == 0) {
    fprintf(stderr,
      "%s: no agent answers at %s port %s; start one there (daxwire_agent udp --address %s "
      "--port %s) or name another with -a and -p\n",
      program_name, agent_address, agent_port, agent_address, agent_port);
  }
  started = started && start_support(argc, argv, &options, support);
  /* The context keeps its own copy of the options. */
  if (!example_ok(nex_init_options_fini(&options), "nex_init_options_fini") && started) {
    (void)example_stop(support);
    started = false;
  }
  return started;
}

/* ---- Sessions across the loss of the agent ----------------------------------- */

/* The agent is pinged through the session this often while the example
 * works, and counts as lost after this many unanswered pings in a row: a
 * stall of a second or so is lived through, a lost agent is noticed within
 * about two seconds, a restarted one (which answers that it does not know the
 * session) within one. */
#define WATCH_PERIOD_MS 1000
#define WATCH_PING_TIMEOUT_MS 250
#define WATCH_MISSED_PINGS 2u
/* On Ctrl-C one short ping tells whether finalising may wait for the agent. */
#define STOP_PING_TIMEOUT_MS 200
/* While waiting for a lost agent to come back. */
#define WAIT_PING_TIMEOUT_MS 250
#define WAIT_PERIOD_MS 500

static int64_t now_ms(void)
{
  struct timespec now;
  (void)clock_gettime(CLOCK_MONOTONIC, &now);
  return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

static void sleep_ms(int64_t duration_ms)
{
  struct timespec duration;
  duration.tv_sec = (time_t)(duration_ms / 1000);
  duration.tv_nsec = (long)(duration_ms % 1000) * 1000000L;
  /* Ctrl-C ends the sleep early, which is what the callers want. */
  (void)nanosleep(&duration, NULL);
}

/* From here on every deletion goes out without waiting for the agent's
 * confirmation, and closing the session sends one request and waits for none:
 * with no agent each of them would wait out its whole time-out. */
static void stop_waiting_for_agent(nexa_support_t * support)
{
  tela_context_t * context = nex_context_get_tela_context(&support->context);
  if (context != NULL) {
    (void)tela_pixo_set_context_entity_destroy_session_timeout(context, 0);
  }
}

static void watch_from_now(example_session_t * session)
{
  session->agent_lost = false;
  session->missed_pings = 0u;
  session->next_ping_ms = now_ms() + WATCH_PERIOD_MS;
}

static void lose_agent(example_session_t * session, nexa_support_t * support)
{
  fprintf(stderr, "%s: the agent at %s port %s stopped answering; closing this session without "
    "waiting for it\n", program_name, agent_address, agent_port);
  session->agent_lost = true;
  stop_waiting_for_agent(support);
}

void example_session_init(
  example_session_t * session, const example_args_t * args, int argc, char ** argv)
{
  memset(session, 0, sizeof(*session));
  session->args = args;
  session->argc = argc;
  session->argv = argv;
}

/* Waits until the agent answers again, then starts a new session. */
static bool resume(example_session_t * session, nexa_support_t * support)
{
  fprintf(stderr, "%s: waiting for the agent at %s port %s to answer again\n", program_name,
    agent_address, agent_port);
  for (;;) {
    nex_init_options_t options;
    if (!open_options(session->args, &options)) {
      session->failed = true;
      return false;
    }
    bool answered = false;
    while (stop_requested == 0 &&
      !(answered = agent_answers(&options, WAIT_PING_TIMEOUT_MS, 1u)))
    {
      sleep_ms(WAIT_PERIOD_MS);
    }
    const bool started = answered && start_support(session->argc, session->argv, &options, support);
    /* A start that failed may have met an agent that went away again. */
    const bool still_there = started || (answered && agent_answers(&options, WAIT_PING_TIMEOUT_MS, 2u));
    if (!example_ok(nex_init_options_fini(&options), "nex_init_options_fini") && started) {
      (void)example_stop(support);
      session->failed = true;
      return false;
    }
    if (started) {
      fprintf(stderr, "%s: the agent at %s port %s answers again; started a new session\n",
        program_name, agent_address, agent_port);
      return true;
    }
    if (stop_requested != 0) {
      return false;
    }
    if (still_there) {
      session->failed = true;
      return false;
    }
  }
}

bool example_session_begin(example_session_t * session, nexa_support_t * support)
{
  if (stop_requested != 0 || session->failed) {
    return false;
  }
  bool started;
  if (!session->begun) {
    session->begun = true;
    started = example_start(session->args, session->argc, session->argv, support);
    session->failed = !started && stop_requested == 0;
  } else {
    started = resume(session, support);
  }
  if (started) {
    watch_from_now(session);
  }
  return started;
}

bool example_session_running(example_session_t * session, nexa_support_t * support)
{
  if (session->agent_lost) {
    return false;
  }
  if (stop_requested != 0) {
    if (session->missed_pings > 0u || tela_pixo_ping_agent(STOP_PING_TIMEOUT_MS, 1u) != TELA_RET_OK) {
      stop_waiting_for_agent(support);
    }
    return false;
  }
  const int64_t now = now_ms();
  if (now < session->next_ping_ms) {
    return true;
  }
  session->next_ping_ms = now + WATCH_PERIOD_MS;
  if (tela_pixo_ping_agent(WATCH_PING_TIMEOUT_MS, 1u) == TELA_RET_OK) {
    session->missed_pings = 0u;
    return true;
  }
  if (++session->missed_pings < WATCH_MISSED_PINGS) {
    return true;
  }
  lose_agent(session, support);
  return false;
}

bool example_session_end(example_session_t * session, nexa_support_t * support, bool worked)
{
  if (!worked && !session->agent_lost && stop_requested == 0) {
    /* A step that failed because the agent left is the agent's loss. */
    if (tela_pixo_ping_agent(WATCH_PING_TIMEOUT_MS, 2u) != TELA_RET_OK) {
      lose_agent(session, support);
    } else {
      session->failed = true;
    }
  }
  if (!example_stop(support) && !session->agent_lost) {
    session->failed = true;
  }
  return session->agent_lost && stop_requested == 0 && !session->failed;
}

int example_session_status(const example_session_t * session)
{
  return session->failed ? 1 : 0;
}

bool example_stop(nexa_support_t * support)
{
  /* A support record whose start failed holds at most a context that never
   * came up: it is only freed. */
  if (!nex_context_is_valid(&support->context)) {
    return example_ok(nex_context_fini(&support->context), "nex_context_fini");
  }
  return example_ok(nexa_support_fini(support), "nexa_support_fini");
}

bool example_install_stop_handler(void)
{
  struct sigaction action;
  memset(&action, 0, sizeof(action));
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  return sigaction(SIGINT, &action, NULL) == 0 && sigaction(SIGTERM, &action, NULL) == 0;
}

bool example_stop_requested(void)
{
  return stop_requested != 0;
}

bool example_ok(nex_ret_t ret, const char * what)
{
  if (ret != NEX_RET_OK) {
    fprintf(stderr, "%s: %s failed (code %d)\n", program_name, what, (int)ret);
    return false;
  }
  return true;
}
