/* Compiled as C: proves that nex's public headers are valid C and usable from
 * a C application. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "nex/client.h"
#include "nex/context.h"
#include "nex/expand_topic_name.h"
#include "nex/guard_condition.h"
#include "nex/init_options.h"
#include "nex/lexer.h"
#include "nex/lexer_lookahead.h"
#include "nex/logging_directory.h"
#include "nex/node.h"
#include "nex/node_options.h"
#include "nex/publisher.h"
#include "nex/remap.h"
#include "nex/security.h"
#include "nex/service.h"
#include "nex/subscription.h"
#include "nex/tela_implementation_check.h"
#include "nex/types.h"
#include "nex/validate_enclave_name.h"
#include "nex/validate_topic_name.h"

/* Returns 1 from the enclosing function, so it works only where an int return fits, and the first
   failed check ends the run with whatever is still held. The condition stays compiled in under
   NDEBUG, unlike assert, which matters because the calls being tested sit inside it. The do/while
   wrapper makes it one statement, so it can follow an if without braces. */
#define CHECK(condition) \
  do { \
    if (!(condition)) { \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      return 1; \
    } \
  } while (0)

int main(void)
{
  corva_allocator_t allocator = corva_get_default_allocator();

  /* This general conversion has no separate result for a timeout; it becomes the plain error. */
  CHECK(nex_convert_tela_ret_to_nex_ret(TELA_RET_TIMEOUT) == NEX_RET_ERROR);

  int result = -1;
  size_t index = 0;
  /* The return code only says that the check ran; the verdict is in result. In "a/{1b}" the index
     counts from zero to the offending digit: a is 0, the slash 1, the brace 2, the digit 3. */
  CHECK(nex_validate_topic_name("a/{1b}", &result, &index) == NEX_RET_OK);
  CHECK(result == NEX_TOPIC_NAME_SUBSTITUTION_STARTS_WITH_DIGIT && index == 3);
  /* The index pointer is optional here, and NULL is accepted. */
  CHECK(nex_validate_enclave_name("/robot", &result, NULL) == NEX_RET_OK);
  CHECK(result == NEX_ENCLAVE_NAME_VALID);

  corva_string_map_t map = corva_get_zero_initialized_string_map();
  CHECK(corva_string_map_init(&map, 0, allocator) == CORVA_RET_OK);
  CHECK(nex_get_default_topic_name_substitutions(&map) == NEX_RET_OK);
  char * expanded = NULL;
  /* "~" becomes the namespace plus the node name, so "/robot", "talker" and "/status" join into
     "/robot/talker/status". The result is allocated with the given allocator and belongs to the
     caller, so it must go back to that same allocator with its state. */
  CHECK(nex_expand_topic_name("~/status", "talker", "/robot", &map, allocator, &expanded) ==
    NEX_RET_OK);
  CHECK(strcmp(expanded, "/robot/talker/status") == 0);
  allocator.deallocate(expanded, allocator.state);
  CHECK(corva_string_map_fini(&map) == CORVA_RET_OK);

  nex_node_t node = {NULL, NULL};
  char * resolved = NULL;
  /* A node without an implementation gives the plain error here, not NEX_RET_NODE_INVALID. */
  CHECK(nex_node_resolve_name(&node, "x", allocator, false, &resolved) == NEX_RET_ERROR);

  nex_lexeme_t lexeme = NEX_LEXEME_NONE;
  size_t length = 0;
  /* length covers just the matched prefix: "zaltopic" is 8 characters and "://" is 3, so 11, with
     the "x" left for the next call. */
  CHECK(nex_lexer_analyze("zaltopic://x", &lexeme, &length) == NEX_RET_OK);
  CHECK(lexeme == NEX_LEXEME_URL_TOPIC && length == 11);

  nex_lexer_lookahead2_t buffer = nex_get_zero_initialized_lexer_lookahead2();
  CHECK(nex_lexer_lookahead2_init(&buffer, "a:=b", allocator) == NEX_RET_OK);
  CHECK(nex_lexer_lookahead2_expect(&buffer, NEX_LEXEME_TOKEN, NULL, NULL) == NEX_RET_OK);
  /* A matching expect consumes its lexeme, but a mismatch consumes nothing. After "a" is accepted,
     the second token is refused at ":=", and the text still starts there. */
  CHECK(nex_lexer_lookahead2_expect(&buffer, NEX_LEXEME_TOKEN, NULL, NULL) ==
    NEX_RET_WRONG_LEXEME);
  CHECK(strcmp(nex_lexer_lookahead2_get_text(&buffer), ":=b") == 0);
  CHECK(nex_lexer_lookahead2_fini(&buffer) == NEX_RET_OK);

  nex_remap_t rule = nex_get_zero_initialized_remap();
  /* Finalising a zero-initialized rule is an error, unlike the context, node and guard condition
     further down, where it succeeds. */
  CHECK(nex_remap_fini(&rule) == NEX_RET_ERROR);
  nex_arguments_impl_t rules = {&rule, 0};
  nex_arguments_t arguments = {&rules};
  char * remapped = NULL;
  /* With no rule applied the call still succeeds and leaves the output NULL. A caller must test
     the pointer, not only the return code, before using the remapped name. */
  CHECK(nex_remap_topic_name(&arguments, NULL, "/a", "n", "/", allocator, &remapped) ==
    NEX_RET_OK);
  CHECK(remapped == NULL);

  bool enabled = true;
  CHECK(nex_security_enabled(&enabled) == NEX_RET_OK);
  CHECK(nex_get_secure_root(NULL, &allocator) == NULL);

  char * directory = NULL;
  CHECK(nex_logging_get_logging_directory(allocator, &directory) == NEX_LOGGING_RET_ERROR);

  /* Records and checks that need no agent. */
  nex_init_options_t init_options = nex_get_zero_initialized_init_options();
  CHECK(nex_init_options_fini(&init_options) == NEX_RET_INVALID_ARGUMENT);
  nex_context_t context = nex_get_zero_initialized_context();
  CHECK(!nex_context_is_valid(&context));
  CHECK(nex_shutdown(&context) == NEX_RET_INVALID_ARGUMENT);
  /* Shutdown needs an initialised context, but finalising a zero-initialized one is allowed, so
     cleanup code may call it without checking first. */
  CHECK(nex_context_fini(&context) == NEX_RET_OK);
  CHECK(nex_tela_implementation_identifier_check() == NEX_RET_OK);

  nex_node_options_t node_options = nex_node_get_default_options();
  /* The two defaults differ, so a zero-filled options struct is not equal to the default one. */
  CHECK(node_options.reserved_setting_a && !node_options.reserved_setting_b);
  nex_node_t zero_node = nex_get_zero_initialized_node();
  /* The context was not initialised, and the node reports that instead of a bad argument. The
     failed init leaves nothing that stops the following fini from succeeding. */
  CHECK(nex_node_init(&zero_node, "talker", "/", &context, &node_options) == NEX_RET_NOT_INIT);
  CHECK(nex_node_fini(&zero_node) == NEX_RET_OK);

  nex_guard_condition_t guard = nex_get_zero_initialized_guard_condition();
  CHECK(nex_trigger_guard_condition(&guard) == NEX_RET_INVALID_ARGUMENT);
  CHECK(nex_guard_condition_fini(&guard) == NEX_RET_OK);

  nex_publisher_t publisher = nex_get_zero_initialized_publisher();
  nex_publisher_options_t publisher_options = nex_publisher_get_default_options();
  CHECK(publisher_options.qos.depth == 10u);
  /* The address of enabled merely supplies a non-null message, so the code returned is about the
     publisher itself. */
  CHECK(nex_publish(&publisher, &enabled, NULL) == NEX_RET_PUBLISHER_INVALID);
  nex_subscription_t subscription = nex_get_zero_initialized_subscription();
  CHECK(nex_take(&subscription, &enabled, NULL, NULL) == NEX_RET_SUBSCRIPTION_INVALID);
  nex_client_t client = nex_get_zero_initialized_client();
  CHECK(nex_client_fini(NULL, &zero_node) == NEX_RET_INVALID_ARGUMENT);
  CHECK(!nex_client_is_valid(&client));
  nex_service_t service = nex_get_zero_initialized_service();
  /* The missing node is reported even though the service is zero-initialized and holds nothing to
     release. */
  CHECK(nex_service_fini(&service, NULL) == NEX_RET_NODE_INVALID);

  puts("nex C API: ok");
  return 0;
}
