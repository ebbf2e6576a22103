/* The shared command line and the keeper's notices, printed. */

#define _POSIX_C_SOURCE 200809L

#include "agent_options.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

static const char * program = "my_robot";

static void print_notice(nexa_keeper_event_t event, const char * text, void * context)
{
  (void)event;
  (void)context;
  fprintf(stderr, "%s: %s\n", program, text);
}

bool read_agent_options(int argc, char ** argv, nexa_keeper_options_t * options)
{
  const char * slash = strrchr(argv[0], '/');
  program = slash != NULL ? slash + 1 : argv[0];
  /* Each line shows at once, in a pipe as on a terminal. */
  setvbuf(stdout, NULL, _IOLBF, 0);
  *options = nexa_keeper_get_default_options();
  options->notice = print_notice;
  int option = 0;
  while ((option = getopt(argc, argv, "a:p:")) != -1) {
    if (option == 'a') {
      options->agent_address = optarg;
    } else if (option == 'p' && nexa_keeper_is_port(optarg)) {
      options->agent_port = optarg;
    } else {
      fprintf(stderr, "usage: %s [-a ADDRESS] [-p PORT (1-65535)]\n", program);
      return false;
    }
  }
  return optind == argc;
}
