/* Compiled as C: proves that tela's public headers are valid C and usable from
 * a C application. */
#include <stdio.h>
#include <string.h>

#include "tela/allocators.h"
#include "tela/init_options.h"
#include "tela/message_sequence.h"
#include "tela/names_and_types.h"
#include "tela/network_flow_endpoint.h"
#include "tela/network_flow_endpoint_array.h"
#include "tela/qos_profile.h"
#include "tela/qos_profiles.h"
#include "tela/qos_string_conversions.h"
#include "tela/ret_types.h"
#include "tela/sanity_checks.h"
#include "tela/security_options.h"
#include "tela/subscription_content_filter_options.h"
#include "tela/time.h"
#include "tela/topic_endpoint_info.h"
#include "tela/topic_endpoint_info_array.h"
#include "tela/types.h"
#include "tela/validate_full_topic_name.h"
#include "tela/validate_namespace.h"
#include "tela/validate_node_name.h"

/* Prints the failed condition with its place and makes the enclosing function return 1, so it fits
   only in functions that return int. The do-while wrapper makes it one statement, which keeps it
   usable in an if without braces. The condition is evaluated once, so calls with side effects may
   stand in it. */
#define CHECK(condition) \
  do { \
    if (!(condition)) { \
      fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition); \
      return 1; \
    } \
  } while (0)

/* Runs one short round trip per header and stops at the first failed check. Exit code 0 means that
   all of them passed; records still held at a failure are left to the end of the process. */
int main(void)
{
  int result = -1;
  size_t index = 0;
  /* The same result and index variables serve all three validators, so each verdict has to be
     checked before the next call. */
  CHECK(tela_validate_namespace("/robot/arm", &result, &index) == TELA_RET_OK);
  CHECK(result == TELA_NAMESPACE_VALID);
  CHECK(tela_validate_node_name("9abc", &result, &index) == TELA_RET_OK);
  CHECK(result == TELA_NODE_NAME_INVALID_STARTS_WITH_NUMBER && index == 0);
  CHECK(tela_validate_full_topic_name("/a/1b", &result, &index) == TELA_RET_OK);
  /* Index 3 is the digit after the second slash. */
  CHECK(result == TELA_TOPIC_INVALID_NAME_TOKEN_STARTS_WITH_NUMBER && index == 3);
  /* The verdict is given as the plain number 1, which pins the value of the empty-string code as
     well as its text. */
  CHECK(strcmp(tela_namespace_validation_result_string(1), "namespace must not be empty") == 0);

  tela_time_t infinite = TELA_DURATION_INFINITE;
  /* A negative nanosecond count has to convert to the infinite duration. */
  CHECK(tela_time_equal(tela_time_from_nsec(-1), infinite));
  CHECK(tela_qos_profile_sensor_data.depth == 5);
  CHECK(tela_qos_policy_kind_from_str("depth") == TELA_QOS_POLICY_DEPTH);
  /* Plain numbers are used here and in the next check, so the numeric values are tested too: 2
     must name best effort, and corva code 12 must become the general error. */
  CHECK(strcmp(tela_qos_reliability_policy_to_str(2), "best_effort") == 0);
  CHECK(tela_convert_corva_ret_to_tela_ret(12) == TELA_RET_ERROR);

  tela_init_options_t options = tela_get_zero_initialized_init_options();
  CHECK(options.domain_id == TELA_DEFAULT_DOMAIN_ID);
  tela_context_t context = tela_get_zero_initialized_context();
  CHECK(context.impl == NULL);
  tela_event_t event = tela_get_zero_initialized_event();
  CHECK(event.event_type == TELA_EVENT_INVALID && tela_event_fini(&event) == TELA_RET_OK);

  tela_node_t * node = tela_node_allocate();
  CHECK(node != NULL && node->data == NULL);
  /* The node comes from the library's own allocation function, so it is released with its partner
     and not with free. */
  tela_node_free(node);

  corva_allocator_t allocator = corva_get_default_allocator();
  tela_names_and_types_t names_and_types = tela_get_zero_initialized_names_and_types();
  CHECK(tela_names_and_types_check_zero(&names_and_types) == TELA_RET_OK);
  CHECK(tela_names_and_types_init(&names_and_types, 2, &allocator) == TELA_RET_OK);
  /* No allocator is passed because this record keeps the one given to init. The endpoint info
     array below does not, and needs it again. */
  CHECK(tela_names_and_types_fini(&names_and_types) == TELA_RET_OK);

  tela_topic_endpoint_info_array_t infos = tela_get_zero_initialized_topic_endpoint_info_array();
  CHECK(tela_topic_endpoint_info_array_init_with_size(&infos, 1, &allocator) == TELA_RET_OK);
  CHECK(
    tela_topic_endpoint_info_set_node_name(&infos.info_array[0], "talker", &allocator) ==
    TELA_RET_OK);
  /* The node name set above is owned by the info inside the array, so this one call releases both
     the text and the block. */
  CHECK(tela_topic_endpoint_info_array_fini(&infos, &allocator) == TELA_RET_OK);

  tela_network_flow_endpoint_array_t endpoints =
    tela_get_zero_initialized_network_flow_endpoint_array();
  CHECK(tela_network_flow_endpoint_array_init(&endpoints, 1, &allocator) == TELA_RET_OK);
  /* The last argument is the text's length without its NUL, here 9 characters. */
  CHECK(
    tela_network_flow_endpoint_set_internet_address(
      &endpoints.network_flow_endpoint[0], "127.0.0.1", 9) == TELA_RET_OK);
  CHECK(strcmp(endpoints.network_flow_endpoint[0].internet_address, "127.0.0.1") == 0);
  CHECK(tela_network_flow_endpoint_array_fini(&endpoints) == TELA_RET_OK);

  tela_subscription_content_filter_options_t filter =
    tela_get_zero_initialized_content_filter_options();
  const char * parameters[] = {"1"};
  CHECK(
    tela_subscription_content_filter_options_init("x > %0", 1, parameters, &allocator, &filter) ==
    TELA_RET_OK);
  /* The options hold their own copies of the expression and the parameter, so the local array is
     not freed or changed by this call. */
  CHECK(tela_subscription_content_filter_options_fini(&filter, &allocator) == TELA_RET_OK);

  tela_message_sequence_t sequence = tela_get_zero_initialized_message_sequence();
  CHECK(tela_message_sequence_init(&sequence, 4, &allocator) == TELA_RET_OK);
  /* Room for four messages is made and released without any message being added, and the sequence
     needs no allocator for it. */
  CHECK(tela_message_sequence_fini(&sequence) == TELA_RET_OK);

  tela_security_options_t security = tela_get_default_security_options();
  CHECK(tela_security_options_set_root_path("/keys", &allocator, &security) == TELA_RET_OK);
  /* Releases the copy of the path made by the setter, with the same allocator. */
  CHECK(tela_security_options_fini(&security, &allocator) == TELA_RET_OK);

  corva_string_array_t array = corva_get_zero_initialized_string_array();
  CHECK(tela_check_zero_tela_string_array(&array) == TELA_RET_OK);
  return 0;
}
