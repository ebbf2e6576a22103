/* Command line, agent address, start, stop and Ctrl-C handling shared by the
 * examples.
 * The POSIX calls of the examples (getopt, getenv, getaddrinfo, sigaction)
 * live here. */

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

/* Points the init options at the agent and makes sure it answers there. */
static bool reach_agent(const example_args_t * args, nex_init_options_t * options)
{
  const char * address = args->agent_address != NULL ? args->agent_address : DEFAULT_AGENT_ADDRESS;
  const char * port = args->agent_port != NULL ? args->agent_port : DEFAULT_AGENT_PORT;
  char numeric[INET_ADDRSTRLEN];
  if (!resolve_agent(address, numeric)) {
    return false;
  }
  tela_init_options_t * tela_options = nex_init_options_get_tela_init_options(options);
  const tela_ret_t set = tela_pixo_options_set_udp_address(numeric, port, tela_options);
  if (set != TELA_RET_OK) {
    fprintf(stderr, "%s: setting the agent %s port %s failed (code %d)\n", program_name, numeric,
      port, (int)set);
    return false;
  }
  /* Without this the start would try to open a session for ten seconds and
   * then say only that it failed. */
  if (tela_pixo_ping_agent_options(START_PING_TIMEOUT_MS, START_PING_ATTEMPTS, tela_options) !=
    TELA_RET_OK)
  {
    fprintf(stderr,
      "%s: no agent answers at %s port %s; start one there (daxwire_agent udp --address %s "
      "--port %s) or name another with -a and -p\n",
      program_name, numeric, port, numeric, port);
    return false;
  }
  return true;
}

bool example_start(const example_args_t * args, int argc, char ** argv, nexa_support_t * support)
{
  allocator = corva_get_default_allocator();
  support->context = nex_get_zero_initialized_context();
  nex_init_options_t options = nex_get_zero_initialized_init_options();
  if (!example_ok(nex_init_options_init(&options, allocator), "nex_init_options_init")) {
    return false;
  }
  bool started = reach_agent(args, &options);
  if (started) {
    const nex_ret_t ret = nexa_support_init_with_options(
      support, argc, (const char * const *)argv, &options, &allocator);
    if (ret != NEX_RET_OK) {
      fprintf(stderr,
        "%s: the agent answers but opening a session failed (nexa_support_init_with_options: "
        "code %d)\n", program_name, (int)ret);
      started = false;
    }
  }
  /* The context keeps its own copy of the options. */
  if (!example_ok(nex_init_options_fini(&options), "nex_init_options_fini")) {
    started = false;
  }
  if (!started) {
    (void)example_stop(support);
  }
  return started;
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
