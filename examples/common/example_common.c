/* Command line, the session keeper's set-up and the examples' messages.
 * The POSIX calls of the examples' own (getopt, getenv) live here; the rest
 * of the platform is the session keeper's. */

#define _POSIX_C_SOURCE 200809L

#include "example_common.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "nex/client.h"
#include "nexa/entities.h"
#include "nexa/executor.h"
#include "tela_daxwire/tela_daxwire.h"

/* The agent's default place, as the middleware has it. */
#define DEFAULT_AGENT_ADDRESS "127.0.0.1"
/* Only the help text uses this, pasted between string literals, so it has to be a string. With
   neither option nor variable the port stays null, so a change here alone does not change the port
   in use. */
#define DEFAULT_AGENT_PORT "8888"

/* The example's name for every message it prints. */
static const char * program_name = "example";

/* strtoull alone is too lenient: it stops quietly at the first odd character, so "10x" needs the
   test of *end, and it wraps "-1" to the largest value, so a leading '-' is refused here. On
   failure *count is left as it was. */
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
  /* The usage text decides: an example whose usage does not name -n does not list it here, though
     the getopt call still accepts it. */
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
  /* C allows setvbuf only before the first output on the stream, and the help below may already be
     that output. */
  setvbuf(stdout, NULL, _IOLBF, 0);
  if (argc > 0 && argv[0] != NULL) {
    const char * slash = strrchr(argv[0], '/');
    program_name = slash != NULL ? slash + 1 : argv[0];
  }
  /* The environment is read first so that the options below overwrite it. Only pointers are kept,
     into the environment or argv, so both must outlast args. */
  args->agent_address = getenv("ZAL_AGENT_ADDRESS");
  args->agent_port = getenv("ZAL_AGENT_PORT");
  args->count = 0u;
  args->first_argument = argc;

  /* Help is asked for in many ways; getopt knows no long options. */
  for (int i = 1; i < argc && strcmp(argv[i], "--") != 0; ++i) {
    /* This scan runs before the checks, so help shows even with a malformed environment. It does
       not know which words are option values, so "-a -h" prints the help too. */
    if (is_help(argv[i])) {
      print_help(usage);
      exit(0);
    }
  }
  /* Checked before the options are read, so a malformed variable ends the parse even when -p names
     a good port. */
  if (args->agent_port != NULL && !nexa_keeper_is_port(args->agent_port)) {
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
  /* The leading ':' makes getopt return ':' for a missing value and '?' for an unknown option, so
     each gets its own message below. */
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
        if (!nexa_keeper_is_port(optarg)) {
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
  /* optind equals argc when no plain argument follows the options. */
  args->first_argument = optind;
  return true;
}

/* Prints the keeper's notices as the example's own. */
static void print_notice(nexa_keeper_event_t event, const char * text, void * context)
{
  const nexa_keeper_t * keeper = context;
  if (event == NEXA_KEEPER_NO_AGENT) {
    fprintf(stderr, "%s: %s; start one there (daxwire_agent udp --address %s --port %s) or "
      "name another with -a and -p\n", program_name, text, nexa_keeper_agent_address(keeper),
      nexa_keeper_agent_port(keeper));
  } else {
    fprintf(stderr, "%s: %s\n", program_name, text);
  }
}

bool example_keeper_init(
  nexa_keeper_t * keeper, const example_args_t * args, int argc, char ** argv)
{
  nexa_keeper_options_t options = nexa_keeper_get_default_options();
  options.agent_address = args->agent_address;
  options.agent_port = args->agent_port;
  options.argc = argc;
  options.argv = (const char * const *)argv;
  options.notice = print_notice;
  /* print_notice gets the keeper back through this pointer and reads the address and port from it,
     so the keeper must stay at the same place in memory while it is in use. */
  options.notice_context = keeper;
  if (!example_ok(nexa_keeper_init(keeper, &options), "nexa_keeper_init")) {
    return false;
  }
  if (!nexa_keeper_stop_on_signals()) {
    fprintf(stderr, "%s: cannot handle Ctrl-C: %s\n", program_name, strerror(errno));
    return false;
  }
  return true;
}

/* The response example_ask waits for, and whether it came; the executor's
 * client callbacks carry no context. */
static const void * awaited_response = NULL;
static bool response_came = false;

/* The response buffer's address tells whose answer came. The flag is only ever raised here; call()
   lowers it before the next request. */
static void on_response(const void * response)
{
  response_came = response_came || response == awaited_response;
}

static int64_t now_ms(nexa_support_t * support)
{
  corva_time_point_value_t now = 0;
  (void)nex_clock_get_now(&support->clock, &now);
  return now / 1000000;
}

/* How long one spin may wait: short, so that Ctrl-C is seen soon. */
#define ASK_SPIN_TIMEOUT_NS (100LL * 1000LL * 1000LL)

/* Sends the request through `client` and spins until the answer came. */
static bool call(nexa_keeper_t * keeper, nexa_support_t * support, nex_client_t * client,
  const example_question_t * question, const char * service)
{
  nexa_executor_t executor = nexa_executor_get_zero_initialized_executor();
  awaited_response = question->response;
  response_came = false;
  /* The && chain skips each step after a failed one, while the executor is finalised below in
     every case. */
  bool ok = example_ok(nexa_executor_init(&executor, &support->context, 1, support->allocator),
    "nexa_executor_init") &&
    example_ok(nexa_executor_add_client(&executor, client, question->response, on_response),
    "nexa_executor_add_client");
  int64_t sequence_number = 0;
  ok = ok && example_ok(nex_send_request(client, question->request, &sequence_number),
    "nex_send_request");
  const int64_t deadline = now_ms(support) + EXAMPLE_ASK_TIMEOUT_MS;
  /* The deadline is tested between spins, and each spin waits up to 100 ms, so the wait may run
     past 3000 ms by about one spin. */
  while (ok && !response_came && nexa_keeper_running(keeper, support) &&
    now_ms(support) < deadline)
  {
    ok = example_ok(nexa_executor_spin_some(&executor, ASK_SPIN_TIMEOUT_NS),
      "nexa_executor_spin_some");
  }
  /* Only a plain timeout is reported here: a failed step was already printed by example_ok, and a
     stop or a lost agent is no fault of the asked service. */
  if (ok && !response_came && !nexa_keeper_stop_requested() && !nexa_keeper_agent_lost(keeper)) {
    fprintf(stderr, "%s: no answer from %s within %d s: is its node running?\n", program_name,
      service, EXAMPLE_ASK_TIMEOUT_MS / 1000);
  }
  (void)nexa_executor_fini(&executor);
  awaited_response = NULL;
  return ok && response_came;
}

bool example_ask(nexa_keeper_t * keeper, nexa_support_t * support, nex_node_t * node,
  const example_question_t * question)
{
  char service[256];
  const int written = snprintf(service, sizeof service, "%s/%s", question->node,
    question->suffix);
  /* snprintf returns the full length without the terminator, so 255 characters still fit and 256
     count as cut off. */
  if (written < 0 || (size_t)written >= sizeof service) {
    fprintf(stderr, "%s: the service name %s/%s is too long\n", program_name, question->node,
      question->suffix);
    return false;
  }
  nex_client_t client = nex_get_zero_initialized_client();
  const nex_ret_t made = question->qos != NULL ?
    nexa_client_init(&client, node, question->type, service, question->qos) :
    nexa_client_init_default(&client, node, question->type, service);
  if (!example_ok(made, "nexa_client_init")) {
    return false;
  }
  const bool answered = call(keeper, support, &client, question, service);
  /* The client is finalised first, whether or not an answer came; if that fails, the result is
     false even with an answer. */
  return example_ok(nex_client_fini(&client, node), "nex_client_fini") && answered;
}

/* `work` may run more than once with the same context, since each session that loses its agent is
   followed by another try. It must therefore cope with what an earlier run left in the context. */
int example_run_once(
  nexa_keeper_t * keeper, const char * node_name, example_work_t work, void * context)
{
  bool done = false;
  bool succeeded = false;
  nexa_support_t support;
  while (!done && nexa_keeper_begin(keeper, &support)) {
    nex_node_t node = nex_get_zero_initialized_node();
    bool worked = example_ok(nexa_node_init_default(&node, node_name, "", &support),
      "nexa_node_init_default");
    if (worked) {
      succeeded = work(keeper, &support, &node, context);
      /* Work cut short because the agent left is done again; any other
       * outcome is the answer. */
      done = !nexa_keeper_agent_lost(keeper);
      worked = example_ok(nex_node_fini(&node), "nex_node_fini");
    }
    /* `worked` speaks of the node's set-up and removal, not of the answer from `work`, which is
       kept in `succeeded`. */
    if (!nexa_keeper_end(keeper, &support, worked)) {
      break;
    }
  }
  /* The ?: binds last, so either condition gives 1; a stop before `work` ever ran does too. */
  return nexa_keeper_failed(keeper) || !succeeded ? 1 : 0;
}

bool example_node_name(const char * given, char * name, size_t size)
{
  /* "talker" becomes "/talker" and "/ns/talker" stays. An empty name would become "/", which fits,
     hence its own test below. `name` may already be written when false is returned. */
  const int written = snprintf(name, size, "%s%s", given[0] == '/' ? "" : "/", given);
  if (given[0] == '\0' || written < 0 || (size_t)written >= size) {
    fprintf(stderr, "%s: '%s' is not a node name\n", program_name, given);
    return false;
  }
  return true;
}

/* Returning the verdict lets callers chain steps with &&, and since the failure is printed here
   they need no message of their own. */
bool example_ok(nex_ret_t ret, const char * what)
{
  if (ret != NEX_RET_OK) {
    char report[256];
    if (tela_daxce_get_failure_report(report, sizeof report)) {
      fprintf(stderr, "%s: %s failed (code %d): %s\n", program_name, what, (int)ret, report);
    } else {
      fprintf(stderr, "%s: %s failed (code %d)\n", program_name, what, (int)ret);
    }
    return false;
  }
  return true;
}
