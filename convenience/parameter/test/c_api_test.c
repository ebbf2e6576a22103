/* The parameter server's public headers compile as C, and a few calls work
 * from C. */

#include <stdio.h>

#include "nexa_parameter/memory.h"
#include "nexa_parameter/parameters.h"
#include "nexa_parameter/server.h"
#include "nexa_parameter/utilities.h"

/* Drives one server's memory through creation, an addition, typed access, a look-up and release,
   counting failed checks here instead of stopping, so that main can turn the count into the exit
   status. */
static int failures = 0;

/* The do/while makes a use one statement, which needs its own semicolon and can stand in an
   unbraced if. */
#define CHECK(condition)                                                  \
  do {                                                                    \
    if (!(condition)) {                                                   \
      fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition);     \
      ++failures;                                                         \
    }                                                                     \
  } while (0)

int main(void)
{
  CHECK(DEFAULT_PARAMETER_SERVER_OPTIONS.notify_changes);
  CHECK(DEFAULT_PARAMETER_SERVER_OPTIONS.max_parameters == 4u);
  CHECK(!DEFAULT_PARAMETER_SERVER_OPTIONS.allow_undeclared);
  CHECK(!DEFAULT_PARAMETER_SERVER_OPTIONS.low_memory_mode);

  /* A server without services: its memory alone, notification off. */
  nexa_parameter_server_t server = {0};
  /* The node never goes through nex_node_init; the memory step has to accept it like this. */
  nex_node_t node = nex_get_zero_initialized_node();
  nexa_parameter_options_t options = DEFAULT_PARAMETER_SERVER_OPTIONS;
  options.notify_changes = false;
  CHECK(init_parameter_server_memory(&server, &node, &options) == NEX_RET_OK);
  CHECK(nexa_add_parameter(&server, "speed", NEXA_PARAMETER_DOUBLE) == NEX_RET_OK);
  CHECK(nexa_parameter_set_double(&server, "speed", 1.5) == NEX_RET_OK);
  double speed = 0.0;
  /* The value is compared only after a successful read, and 1.5 is exact in binary, so == is
     sound. */
  CHECK(nexa_parameter_get_double(&server, "speed", &speed) == NEX_RET_OK && speed == 1.5);
  /* The stored type decides: an int is not converted to the double that "speed" holds. */
  CHECK(nexa_parameter_set_int(&server, "speed", 2) == NEXA_RET_PARAMETER_TYPE_MISMATCH);
  CHECK(nexa_parameter_search_index(&server.parameters, "speed") == 0u);
  CHECK(nexa_parameter_server_init_default(NULL, &node) == NEX_RET_INVALID_ARGUMENT);
  nexa_parameter_server_fini_memory(&server);
  /* Release must also clear the record, leaving no pointer to freed entries. */
  CHECK(server.parameters.data == NULL && server.parameters.capacity == 0u);

  if (failures != 0) {
    fprintf(stderr, "%d check(s) failed\n", failures);
    return 1;
  }
  printf("all checks passed\n");
  return 0;
}
