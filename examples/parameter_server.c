/* parameter_server: serves three parameters of the node parameter_server to
 * the rest of the data space and prints every change the moment it is made:
 *
 *   enabled  bool    true, read-only: the services may read it, not set it
 *   count    int64   10, from 0 to 100
 *   gain     double  1.5, from 0.0 to 10.0
 *
 * Other nodes list, read, describe and set them through
 * /parameter_server/list_parameters, get_parameters, get_parameter_types,
 * describe_parameters and set_parameters; every change is also announced on
 * /parameter_events. The five services sit in one executor, which takes each
 * request into the server's own records and sends the answer back. -n COUNT
 * ends the server after COUNT changes. */

#include <inttypes.h>
#include <stdio.h>

#include "example_common.h"
#include "nexa/entities.h"
#include "nexa/executor.h"
#include "nexa/support.h"
#include "nexa_parameter/parameters.h"
#include "nexa_parameter/server.h"

/* How long one spin may wait: short, so that Ctrl-C ends the server soon. */
#define SPIN_TIMEOUT_NS (100LL * 1000LL * 1000LL)

static uint64_t changes = 0u;

static void print_value(const nex_interfaces__msg__ParameterValue * value)
{
  switch (value->type) {
    case NEXA_PARAMETER_BOOL:
      printf("%s", value->bool_value ? "true" : "false");
      break;
    case NEXA_PARAMETER_INT:
      printf("%" PRId64, value->integer_value);
      break;
    case NEXA_PARAMETER_DOUBLE:
      printf("%g", value->double_value);
      break;
    default:
      printf("(type %u)", (unsigned)value->type);
      break;
  }
}

/* Runs before every change and accepts it; the change is made once it
 * returns. */
static bool on_change(
  const nex_interfaces__msg__Parameter * old_parameter,
  const nex_interfaces__msg__Parameter * new_parameter, void * context)
{
  (void)context;
  if (old_parameter != NULL && new_parameter != NULL) {
    printf("Parameter %s changed: ", new_parameter->name.data);
    print_value(&old_parameter->value);
    printf(" -> ");
    print_value(&new_parameter->value);
    printf("\n");
  } else if (new_parameter != NULL) {
    printf("Parameter %s added\n", new_parameter->name.data);
  } else if (old_parameter != NULL) {
    printf("Parameter %s deleted\n", old_parameter->name.data);
  }
  ++changes;
  return true;
}

/* The three parameters, their first values, descriptions and ranges. */
static bool declare_parameters(nexa_parameter_server_t * server)
{
  return example_ok(nexa_add_parameter(server, "enabled", NEXA_PARAMETER_BOOL),
           "nexa_add_parameter") &&
         example_ok(nexa_add_parameter(server, "count", NEXA_PARAMETER_INT),
           "nexa_add_parameter") &&
         example_ok(nexa_add_parameter(server, "gain", NEXA_PARAMETER_DOUBLE),
           "nexa_add_parameter") &&
         example_ok(nexa_parameter_set_bool(server, "enabled", true), "nexa_parameter_set_bool") &&
         example_ok(nexa_parameter_set_int(server, "count", 10), "nexa_parameter_set_int") &&
         example_ok(nexa_parameter_set_double(server, "gain", 1.5), "nexa_parameter_set_double") &&
         example_ok(nexa_set_parameter_read_only(server, "enabled", true),
           "nexa_set_parameter_read_only") &&
         example_ok(nexa_add_parameter_description(server, "enabled", "whether the node works",
           "fixed at start"), "nexa_add_parameter_description") &&
         example_ok(nexa_add_parameter_description(server, "count", "items per batch",
           "0 to 100"), "nexa_add_parameter_description") &&
         example_ok(nexa_add_parameter_description(server, "gain", "output amplification",
           "0.0 to 10.0"), "nexa_add_parameter_description") &&
         example_ok(nexa_add_parameter_constraint_integer(server, "count", 0, 100, 1u),
           "nexa_add_parameter_constraint_integer") &&
         example_ok(nexa_add_parameter_constraint_double(server, "gain", 0.0, 10.0, 0.0),
           "nexa_add_parameter_constraint_double");
}

int main(int argc, char ** argv)
{
  example_args_t args;
  if (!example_parse_args(argc, argv, "[-a ADDRESS] [-p PORT] [-n COUNT]", &args)) {
    return 2;
  }
  nexa_support_t support;
  nexa_keeper_t keeper;
  if (!example_keeper_init(&keeper, &args, argc, argv)) {
    return 2;
  }

  /* One session per agent: when the agent is lost, everything is made again
   * once it answers. */
  while (nexa_keeper_begin(&keeper, &support)) {
    nex_node_t node = nex_get_zero_initialized_node();
    nexa_parameter_server_t server = {0};
    nexa_executor_t executor = nexa_executor_get_zero_initialized_executor();
    bool worked = false;

    if (!example_ok(nexa_node_init_default(&node, "parameter_server", "", &support),
      "nexa_node_init_default"))
    {
      goto session_done;
    }
    /* Four parameters' room, events on, no parameters added from outside. */
    if (!example_ok(nexa_parameter_server_init_default(&server, &node),
      "nexa_parameter_server_init_default") ||
      !declare_parameters(&server))
    {
      goto server_done;
    }

    /* Five slots: the parameter services. */
    if (!example_ok(nexa_executor_init(&executor, &support.context, 5, support.allocator),
      "nexa_executor_init") ||
      !example_ok(nexa_executor_add_parameter_server(&executor, &server, on_change),
      "nexa_executor_add_parameter_server"))
    {
      goto executor_done;
    }

    printf("parameter_server: serving /parameter_server\n");
    worked = true;
    while (nexa_keeper_running(&keeper, &support) &&
      (args.count == 0u || changes < args.count))
    {
      if (!example_ok(nexa_executor_spin_some(&executor, SPIN_TIMEOUT_NS),
        "nexa_executor_spin_some"))
      {
        worked = false;
        break;
      }
    }

executor_done:
    (void)nexa_executor_fini(&executor);
server_done:
    if (!example_ok(nexa_parameter_server_fini(&server, &node), "nexa_parameter_server_fini")) {
      worked = false;
    }
    if (!example_ok(nex_node_fini(&node), "nex_node_fini")) {
      worked = false;
    }
session_done:
    if (!nexa_keeper_end(&keeper, &support, worked)) {
      break;
    }
  }
  return nexa_keeper_failed(&keeper) ? 1 : 0;
}
