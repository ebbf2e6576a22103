/* The keeper's public header compiles as C, and the calls that need no agent
 * work from C. */

#include <stdio.h>
#include <string.h>

#include "nexa_keeper/keeper.h"

static int failures = 0;

#define CHECK(condition)                                                  \
  do {                                                                    \
    if (!(condition)) {                                                   \
      fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition);     \
      ++failures;                                                         \
    }                                                                     \
  } while (0)

int main(void)
{
  nexa_keeper_options_t options = nexa_keeper_get_default_options();
  CHECK(options.agent_address == NULL && options.agent_port == NULL && options.notice == NULL);
  nexa_keeper_t keeper;
  CHECK(nexa_keeper_init(&keeper, &options) == NEX_RET_OK);
  CHECK(strcmp(nexa_keeper_agent_address(&keeper), "127.0.0.1") == 0);
  CHECK(strcmp(nexa_keeper_agent_port(&keeper), "8888") == 0);
  CHECK(!nexa_keeper_failed(&keeper) && !nexa_keeper_agent_lost(&keeper));
  CHECK(nexa_keeper_is_port("65535") && !nexa_keeper_is_port("0"));

  /* A stop requested before the first start ends it before anything runs. */
  nexa_keeper_request_stop();
  CHECK(nexa_keeper_stop_requested());
  nexa_support_t support;
  CHECK(!nexa_keeper_begin(&keeper, &support));
  CHECK(!nexa_keeper_failed(&keeper));
  nexa_keeper_clear_stop_request();
  CHECK(!nexa_keeper_stop_requested());
  CHECK(nexa_keeper_stop_on_signals());
  return failures == 0 ? 0 : 1;
}
