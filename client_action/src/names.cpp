/*
 * Forms the names of an action's three services and two topics by putting a fixed suffix behind
 * the action name. The public functions differ only in their format string and share one set of
 * checks. The text comes from the caller's allocator and is the caller's to free.
 */
#include "nex_action/names.h"

#include "corva/format_string.h"

namespace
{

// Bounds the formatted name; a longer one is refused, never cut, since a cut
// name could address another entity.
constexpr size_t kNameLimit = 2048u;

nex_ret_t format_entity_name(
  const char * action_name, const corva_allocator_t & allocator, char ** name_out,
  const char * format)
{
  if (!corva_allocator_is_valid(&allocator) || action_name == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // Tested ahead of name_out, so an empty name yields its own code even when the output pointer is
  // unusable too.
  if (action_name[0] == '\0') {
    return NEX_RET_ACTION_NAME_INVALID;
  }
  // The output must hold null on entry, since overwriting it would lose a text it still owns.
  if (name_out == nullptr || *name_out != nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  *name_out = corva_format_string_limit(allocator, kNameLimit, format, action_name);
  // Each null result of the formatting is reported as NEX_RET_BAD_ALLOC.
  return *name_out == nullptr ? NEX_RET_BAD_ALLOC : NEX_RET_OK;
}

}  // namespace

extern "C" {

nex_ret_t nex_action_get_goal_service_name(
  const char * action_name, corva_allocator_t allocator, char ** name_out)
{
  // For example, "/dock" becomes "/dock/_action/send_goal".
  return format_entity_name(action_name, allocator, name_out, "%s/_action/send_goal");
}

nex_ret_t nex_action_get_cancel_service_name(
  const char * action_name, corva_allocator_t allocator, char ** name_out)
{
  return format_entity_name(action_name, allocator, name_out, "%s/_action/cancel_goal");
}

nex_ret_t nex_action_get_result_service_name(
  const char * action_name, corva_allocator_t allocator, char ** name_out)
{
  return format_entity_name(action_name, allocator, name_out, "%s/_action/get_result");
}

nex_ret_t nex_action_get_feedback_topic_name(
  const char * action_name, corva_allocator_t allocator, char ** name_out)
{
  // The graph queries recognize an action by this exact suffix, so it must stay equal to
  // kTopicSuffix in graph.cpp.
  return format_entity_name(action_name, allocator, name_out, "%s/_action/feedback");
}

nex_ret_t nex_action_get_status_topic_name(
  const char * action_name, corva_allocator_t allocator, char ** name_out)
{
  return format_entity_name(action_name, allocator, name_out, "%s/_action/status");
}

}  // extern "C"
