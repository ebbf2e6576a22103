/* Compiled as C: proves that tela_daxwire's public headers and tela/tela.h
 * are valid C and usable from a C application. */
#include <stdio.h>
#include <string.h>

#include "corva/allocator.h"
#include "tela/tela.h"
#include "tela_daxwire/config.h"
#include "tela_daxwire/memory.h"
#include "tela_daxwire/tela_daxwire.h"
#include "tela_daxwire/types.h"

/* Runs a fixed series of calls into the middleware from a C main without opening a context, so no
   agent is needed. A failed check is printed and counted in the shared counter and the run goes
   on, so one run can report several failures; the exit status is 1 if the count is not zero. The
   options must be initialised before their impl is read or changed, and they are finalised once
   those checks are done. */
static int failures = 0;

static void check(int condition, const char * what)
{
  if (!condition) {
    fprintf(stderr, "failed: %s\n", what);
    ++failures;
  }
}

int main(void)
{
  tela_init_options_t options = tela_get_zero_initialized_init_options();
  check(tela_init_options_init(&options, corva_get_default_allocator()) == TELA_RET_OK, "init");
  check(strcmp(options.implementation_identifier, tela_get_implementation_identifier()) == 0,
    "identifier");
  check(strcmp(quenta_daxwire_identifier, tela_get_implementation_identifier()) == 0,
    "identifier variable");
  check(strcmp(options.impl->agent_address, "127.0.0.1") == 0, "default address");
  check(tela_pixo_options_set_udp_address("10.0.0.1", "7400", &options) == TELA_RET_OK,
    "set address");
  check(strcmp(options.impl->agent_port, "7400") == 0, "port stored");
  check(tela_pixo_options_set_serial_device("/dev/null", &options) == TELA_RET_INVALID_ARGUMENT,
    "no serial transport");
  check(tela_init_options_fini(&options) == TELA_RET_OK, "fini");
  check(tela_create_node(NULL, "n", "/") == NULL, "null context");
  check(tela_node_assert_liveliness(NULL) == TELA_RET_UNSUPPORTED, "unsupported");
  {
    /* Starts as true so that the check can tell that the refused take cleared the flag. */
    bool taken = true;
    tela_gid_t gid;
    check(tela_take(NULL, NULL, &taken, NULL) == TELA_RET_INVALID_ARGUMENT && !taken, "take");
    check(tela_get_gid_for_publisher(NULL, &gid) == TELA_RET_INVALID_ARGUMENT, "gid");
    check(tela_wait(NULL, NULL, NULL, NULL, NULL, NULL, NULL) == TELA_RET_OK, "empty wait");
    check(tela_pixo_epoch_nanos() == 0 && !tela_pixo_epoch_synchronized(), "no agent time");
    check(tela_daxce_find_static_input_buffer_by_owner(NULL) == NULL, "no buffer");
  }
  /* The operand of sizeof is not evaluated, so the null pointer is never followed. */
  check(sizeof(((tela_context_impl_t *)0)->output_best_effort_stream_buffer) == TELA_DAXCE_MTU,
    "best-effort stream memory");
  return failures == 0 ? 0 : 1;
}
