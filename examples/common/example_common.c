/* Command line, agent address, start, stop and Ctrl-C handling shared by the
 * examples.
 * The POSIX calls of the examples (getopt, getenv, sigaction) live here. */

#define _POSIX_C_SOURCE 200809L

#include "example_common.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "corva/allocator.h"
#include "nex/context.h"
#include "nex/init_options.h"
#include "tela/tela.h"

static volatile sig_atomic_t stop_requested = 0;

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

bool example_parse_args(int argc, char ** argv, const char * usage, example_args_t * args)
{
  setvbuf(stdout, NULL, _IOLBF, 0);
  args->agent_address = getenv("ZAL_AGENT_ADDRESS");
  args->agent_port = getenv("ZAL_AGENT_PORT");
  args->count = 0u;
  args->first_argument = argc;

  int option = 0;
  while ((option = getopt(argc, argv, "a:p:n:h")) != -1) {
    switch (option) {
      case 'a':
        args->agent_address = optarg;
        break;
      case 'p':
        args->agent_port = optarg;
        break;
      case 'n':
        if (!parse_count(optarg, &args->count)) {
          fprintf(stderr, "-n takes a count, not '%s'\n", optarg);
          fprintf(stderr, "usage: %s %s\n", argv[0], usage);
          return false;
        }
        break;
      default:
        fprintf(stderr, "usage: %s %s\n", argv[0], usage);
        return false;
    }
  }
  args->first_argument = optind;
  return true;
}

/* Stores the agent's address and port in the init options when the command
 * line or the environment gives them; the middleware's code otherwise. */
static nex_ret_t set_agent(const example_args_t * args, nex_init_options_t * options)
{
  if (args->agent_address == NULL && args->agent_port == NULL) {
    return NEX_RET_OK;
  }
  /* The middleware takes both texts at once; the one not given keeps the
   * default. */
  const char * address = args->agent_address != NULL ? args->agent_address : "127.0.0.1";
  const char * port = args->agent_port != NULL ? args->agent_port : "8888";
  const tela_ret_t ret =
    tela_pixo_options_set_udp_address(address, port, nex_init_options_get_tela_init_options(options));
  if (ret != TELA_RET_OK) {
    fprintf(stderr, "the agent address '%s' port '%s' is not usable\n", address, port);
  }
  return nex_convert_tela_ret_to_nex_ret(ret);
}

bool example_start(const example_args_t * args, int argc, char ** argv, nexa_support_t * support)
{
  allocator = corva_get_default_allocator();
  support->context = nex_get_zero_initialized_context();
  nex_init_options_t options = nex_get_zero_initialized_init_options();
  if (!example_ok(nex_init_options_init(&options, allocator), "nex_init_options_init")) {
    return false;
  }
  bool started = example_ok(set_agent(args, &options), "setting the agent") &&
    example_ok(nexa_support_init_with_options(support, argc, (const char * const *)argv, &options,
      &allocator), "nexa_support_init_with_options");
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
    fprintf(stderr, "%s failed: %d\n", what, (int)ret);
    return false;
  }
  return true;
}
