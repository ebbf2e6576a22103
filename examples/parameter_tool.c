/* parameter_tool: lists, reads and sets the parameters of any node that
 * serves them (a parameter server of nexa_parameter), from the command line:
 *
 *   parameter_tool [-a ADDRESS] [-p PORT] NODE list
 *   parameter_tool [-a ADDRESS] [-p PORT] NODE get NAME...
 *   parameter_tool [-a ADDRESS] [-p PORT] NODE set NAME VALUE
 *
 * NODE is the node's name with its namespace ("/parameter_server", or
 * "parameter_server" for the root namespace). It asks the node's services
 * NODE/list_parameters, get_parameters, get_parameter_types and
 * set_parameters and prints the answers. A set first asks the parameter's
 * type and reads VALUE as that type (true or false, an integer, a number);
 * for a name the node does not know yet the text decides. Ends with status 0
 * when the node answered and did what was asked, 1 otherwise, 2 for a
 * malformed command line.
 *
 * The answers' strings and sequences get their room from pixo_utilities, from
 * the types' introspection: a take never allocates. */

#include <errno.h>
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "example_common.h"
#include "nex_interfaces/msg/parameter.h"
#include "nex_interfaces/srv/get_parameter_types.h"
#include "nex_interfaces/srv/get_parameter_types__type_support.h"
#include "nex_interfaces/srv/get_parameters.h"
#include "nex_interfaces/srv/get_parameters__type_support.h"
#include "nex_interfaces/srv/list_parameters.h"
#include "nex_interfaces/srv/list_parameters__type_support.h"
#include "nex_interfaces/srv/set_parameters.h"
#include "nex_interfaces/srv/set_parameters__type_support.h"
#include "nexa/support.h"
#include "nexa_parameter/server.h"
#include "pixo_utilities/memory.h"
#include "tela/qos_profiles.h"
#include "zalidl_runtime/string.h"

#define USAGE "[-a ADDRESS] [-p PORT] NODE list | NODE get NAME... | NODE set NAME VALUE"

/* Room for the answers: a server keeps names of up to
 * NEXA_PARAMETER_NAME_MAX_LENGTH characters. */
#define MAX_NAMES 64u
#define TEXT_CAPACITY 64u
_Static_assert(TEXT_CAPACITY > NEXA_PARAMETER_NAME_MAX_LENGTH, "room for any parameter name");

/* The command line after the options. */
typedef struct command_s
{
  char node[128];         /* the node's fully qualified name */
  const char * verb;      /* list, get or set */
  char ** names;          /* get: the names; set: the name */
  int name_count;
  const char * value;     /* set: the value's text */
} command_t;

static bool read_command(int argc, char ** argv, int first, command_t * command)
{
  const int count = argc - first;
  if (count < 2) {
    fprintf(stderr, "parameter_tool: name the node and what to do\nusage: parameter_tool %s\n",
      USAGE);
    return false;
  }
  if (!example_node_name(argv[first], command->node, sizeof command->node)) {
    return false;
  }
  command->verb = argv[first + 1];
  command->names = argv + first + 2;
  command->name_count = count - 2;
  command->value = NULL;
  if (strcmp(command->verb, "list") == 0 && count == 2) {
    return true;
  }
  if (strcmp(command->verb, "get") == 0 && count >= 3 && count - 2 <= (int)MAX_NAMES) {
    return true;
  }
  if (strcmp(command->verb, "set") == 0 && count == 4) {
    command->name_count = 1;
    command->value = argv[first + 3];
    return true;
  }
  fprintf(stderr, "usage: parameter_tool %s\n", USAGE);
  return false;
}

/* Memory for an answer: texts of up to TEXT_CAPACITY - 1 characters, up to
 * MAX_NAMES elements in every sequence. */
static pixo_utilities_memory_conf_t answer_memory(void)
{
  pixo_utilities_memory_conf_t conf;
  memset(&conf, 0, sizeof conf);
  conf.max_string_capacity = TEXT_CAPACITY;
  conf.max_message_sequence_capacity = MAX_NAMES;
  conf.max_basic_type_sequence_capacity = MAX_NAMES;
  return conf;
}

/* Asks the node's parameter service NODE/<suffix>, the answer of type
 * `answer_type` getting its room first; the caller reads the answer, then
 * gives its room back with forget_answer. */
static bool ask(nexa_keeper_t * keeper, nexa_support_t * support, nex_node_t * node,
  const command_t * command, const char * suffix, const zalidl_service_type_support_t * type,
  const zalidl_message_type_support_t * answer_type, const void * request, void * response)
{
  const example_question_t question = {
    command->node, suffix, type, &tela_qos_profile_parameters, request, response};
  if (!pixo_utilities_create_message_memory(answer_type, response, answer_memory())) {
    fprintf(stderr, "parameter_tool: out of memory for the answer\n");
    return false;
  }
  return example_ask(keeper, support, node, &question);
}

static void forget_answer(const zalidl_message_type_support_t * answer_type, void * response)
{
  (void)pixo_utilities_destroy_message_memory(answer_type, response, answer_memory());
}

static const char * type_name(uint8_t type)
{
  switch (type) {
    case NEXA_PARAMETER_BOOL: return "bool";
    case NEXA_PARAMETER_INT: return "integer";
    case NEXA_PARAMETER_DOUBLE: return "double";
    default: return "not set";
  }
}

/* What a value of the type is written as, for the message about one that is
 * not. */
static const char * type_form(uint8_t type)
{
  switch (type) {
    case NEXA_PARAMETER_BOOL: return "true or false";
    case NEXA_PARAMETER_INT: return "an integer";
    default: return "a number";
  }
}

static void print_value(const char * name, const nex_interfaces__msg__ParameterValue * value)
{
  switch (value->type) {
    case NEXA_PARAMETER_BOOL:
      printf("%s = %s (bool)\n", name, value->bool_value ? "true" : "false");
      break;
    case NEXA_PARAMETER_INT:
      printf("%s = %" PRId64 " (integer)\n", name, value->integer_value);
      break;
    case NEXA_PARAMETER_DOUBLE:
      printf("%s = %.17g (double)\n", name, value->double_value);
      break;
    case NEXA_PARAMETER_NOT_SET:
      printf("%s is not set\n", name);
      break;
    default:
      printf("%s has a type this tool does not show (%u)\n", name, (unsigned)value->type);
      break;
  }
}

/* Reads `text` as a value of `type`; for NEXA_PARAMETER_NOT_SET the text decides. */
static bool parse_value(const char * text, uint8_t type, nex_interfaces__msg__ParameterValue * value)
{
  const bool is_bool = strcmp(text, "true") == 0 || strcmp(text, "false") == 0;
  char * end = NULL;
  errno = 0;
  const long long integer = strtoll(text, &end, 10);
  const bool is_integer = errno == 0 && end != text && *end == '\0';
  errno = 0;
  const double number = strtod(text, &end);
  const bool is_number = errno == 0 && end != text && *end == '\0';
  if (type == NEXA_PARAMETER_NOT_SET) {
    type = is_bool ? NEXA_PARAMETER_BOOL : is_integer ? NEXA_PARAMETER_INT : NEXA_PARAMETER_DOUBLE;
  }
  value->type = type;
  value->bool_value = is_bool && text[0] == 't';
  value->integer_value = (int64_t)integer;
  value->double_value = number;
  return (type == NEXA_PARAMETER_BOOL && is_bool) ||
         (type == NEXA_PARAMETER_INT && is_integer) ||
         (type == NEXA_PARAMETER_DOUBLE && is_number);
}

/* Fills a request's names from the command line. */
static bool put_names(zalidl_runtime_c__String__Sequence * names, char ** texts, int count)
{
  if (!zalidl_runtime_c__String__Sequence__init(names, (size_t)count)) {
    return false;
  }
  for (int i = 0; i < count; ++i) {
    if (!zalidl_runtime_c__String__assign(&names->data[i], texts[i])) {
      return false;
    }
  }
  return true;
}

static bool list(nexa_keeper_t * keeper, nexa_support_t * support, nex_node_t * node,
  const command_t * command)
{
  /* Zero first: whatever step fails, the release below is sound. */
  nex_interfaces__srv__ListParameters_Request request;
  nex_interfaces__srv__ListParameters_Response response;
  memset(&request, 0, sizeof request);
  memset(&response, 0, sizeof response);
  const zalidl_message_type_support_t * answer_type =
    zalidl_typesupport_c__get_message_type_support_handle__nex_interfaces__srv__ListParameters_Response();
  const bool ok = nex_interfaces__srv__ListParameters_Request__init(&request) &&
    ask(keeper, support, node, command, "list_parameters",
    zalidl_typesupport_c__get_service_type_support_handle__nex_interfaces__srv__ListParameters(),
    answer_type, &request, &response);
  for (size_t i = 0; ok && i < response.result.names.size; ++i) {
    printf("%s\n", response.result.names.data[i].data);
  }
  forget_answer(answer_type, &response);
  nex_interfaces__srv__ListParameters_Request__fini(&request);
  return ok;
}

static bool get(nexa_keeper_t * keeper, nexa_support_t * support, nex_node_t * node,
  const command_t * command)
{
  nex_interfaces__srv__GetParameters_Request request;
  nex_interfaces__srv__GetParameters_Response response;
  memset(&request, 0, sizeof request);
  memset(&response, 0, sizeof response);
  const zalidl_message_type_support_t * answer_type =
    zalidl_typesupport_c__get_message_type_support_handle__nex_interfaces__srv__GetParameters_Response();
  bool ok = nex_interfaces__srv__GetParameters_Request__init(&request) &&
    put_names(&request.names, command->names, command->name_count) &&
    ask(keeper, support, node, command, "get_parameters",
    zalidl_typesupport_c__get_service_type_support_handle__nex_interfaces__srv__GetParameters(),
    answer_type, &request, &response);
  if (ok && response.values.size != (size_t)command->name_count) {
    fprintf(stderr, "parameter_tool: %s answered %zu values for %d names\n", command->node,
      response.values.size, command->name_count);
    ok = false;
  }
  for (size_t i = 0; ok && i < response.values.size; ++i) {
    print_value(command->names[i], &response.values.data[i]);
  }
  forget_answer(answer_type, &response);
  nex_interfaces__srv__GetParameters_Request__fini(&request);
  return ok;
}

/* The stored type of the parameter, NEXA_PARAMETER_NOT_SET for a name the node does
 * not know; false when the node did not answer. */
static bool get_type(nexa_keeper_t * keeper, nexa_support_t * support, nex_node_t * node,
  const command_t * command, uint8_t * type)
{
  nex_interfaces__srv__GetParameterTypes_Request request;
  nex_interfaces__srv__GetParameterTypes_Response response;
  memset(&request, 0, sizeof request);
  memset(&response, 0, sizeof response);
  const zalidl_message_type_support_t * answer_type =
    zalidl_typesupport_c__get_message_type_support_handle__nex_interfaces__srv__GetParameterTypes_Response();
  bool ok = nex_interfaces__srv__GetParameterTypes_Request__init(&request) &&
    put_names(&request.names, command->names, 1) &&
    ask(keeper, support, node, command, "get_parameter_types",
    zalidl_typesupport_c__get_service_type_support_handle__nex_interfaces__srv__GetParameterTypes(),
    answer_type, &request, &response);
  if (ok && response.types.size != 1u) {
    fprintf(stderr, "parameter_tool: %s answered %zu types for one name\n", command->node,
      response.types.size);
    ok = false;
  }
  if (ok) {
    *type = response.types.data[0];
  }
  forget_answer(answer_type, &response);
  nex_interfaces__srv__GetParameterTypes_Request__fini(&request);
  return ok;
}

static bool set(nexa_keeper_t * keeper, nexa_support_t * support, nex_node_t * node,
  const command_t * command)
{
  const char * name = command->names[0];
  uint8_t type = NEXA_PARAMETER_NOT_SET;
  if (!get_type(keeper, support, node, command, &type)) {
    return false;
  }
  nex_interfaces__msg__ParameterValue value;
  memset(&value, 0, sizeof value);
  if (!parse_value(command->value, type, &value)) {
    if (type == NEXA_PARAMETER_NOT_SET) {
      fprintf(stderr, "parameter_tool: '%s' is neither true, false nor a number\n",
        command->value);
    } else {
      fprintf(stderr, "parameter_tool: %s is %s %s parameter; '%s' is not %s\n", name,
        type == NEXA_PARAMETER_INT ? "an" : "a", type_name(type), command->value, type_form(type));
    }
    return false;
  }

  nex_interfaces__srv__SetParameters_Request request;
  nex_interfaces__srv__SetParameters_Response response;
  memset(&request, 0, sizeof request);
  memset(&response, 0, sizeof response);
  const zalidl_message_type_support_t * answer_type =
    zalidl_typesupport_c__get_message_type_support_handle__nex_interfaces__srv__SetParameters_Response();
  bool ok = nex_interfaces__srv__SetParameters_Request__init(&request) &&
    nex_interfaces__msg__Parameter__Sequence__init(&request.parameters, 1u) &&
    zalidl_runtime_c__String__assign(&request.parameters.data[0].name, name);
  if (ok) {
    nex_interfaces__msg__ParameterValue * sent = &request.parameters.data[0].value;
    sent->type = value.type;
    sent->bool_value = value.bool_value;
    sent->integer_value = value.integer_value;
    sent->double_value = value.double_value;
  }
  ok = ok && ask(keeper, support, node, command, "set_parameters",
    zalidl_typesupport_c__get_service_type_support_handle__nex_interfaces__srv__SetParameters(),
    answer_type, &request, &response);
  if (ok && response.results.size != 1u) {
    fprintf(stderr, "parameter_tool: %s answered %zu results for one parameter\n", command->node,
      response.results.size);
    ok = false;
  }
  if (ok && response.results.data[0].successful) {
    printf("%s set to %s (%s)\n", name, command->value, type_name(value.type));
  } else if (ok) {
    fprintf(stderr, "parameter_tool: %s refused to set %s: %s\n", command->node, name,
      response.results.data[0].reason.data);
    ok = false;
  }
  forget_answer(answer_type, &response);
  nex_interfaces__srv__SetParameters_Request__fini(&request);
  return ok;
}

static bool work(nexa_keeper_t * keeper, nexa_support_t * support, nex_node_t * node,
  void * context)
{
  const command_t * command = context;
  if (strcmp(command->verb, "list") == 0) {
    return list(keeper, support, node, command);
  }
  if (strcmp(command->verb, "get") == 0) {
    return get(keeper, support, node, command);
  }
  return set(keeper, support, node, command);
}

int main(int argc, char ** argv)
{
  example_args_t args;
  command_t command;
  nexa_keeper_t keeper;
  if (!example_parse_args(argc, argv, USAGE, &args) ||
    !read_command(argc, argv, args.first_argument, &command) ||
    !example_keeper_init(&keeper, &args, argc, argv))
  {
    return 2;
  }
  return example_run_once(&keeper, "parameter_tool", work, &command);
}
