#ifndef NEX_ACTION__NAMES_H_
#define NEX_ACTION__NAMES_H_

/* The names of an action's five entities: the action name followed by
 * "/_action/send_goal", "/_action/cancel_goal", "/_action/get_result",
 * "/_action/feedback" or "/_action/status". The names are not expanded or
 * validated here; that happens when the server or client creates the
 * entities. */

#include "corva/allocator.h"
#include "nex/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Each writes a new text, allocated with `allocator`, through `name_out`,
 * which must point to null; the caller frees the text with the allocator's
 * deallocate function.
 * NEX_RET_INVALID_ARGUMENT for an invalid allocator or a null action name;
 * NEX_RET_ACTION_NAME_INVALID for an empty action name (tested before
 * name_out); NEX_RET_INVALID_ARGUMENT for a null name_out or one that already
 * points to a text (which is left alone); NEX_RET_BAD_ALLOC when memory runs
 * out or the name would need more than 2048 bytes. */
nex_ret_t nex_action_get_goal_service_name(
  const char * action_name, corva_allocator_t allocator, char ** name_out);
nex_ret_t nex_action_get_cancel_service_name(
  const char * action_name, corva_allocator_t allocator, char ** name_out);
nex_ret_t nex_action_get_result_service_name(
  const char * action_name, corva_allocator_t allocator, char ** name_out);
nex_ret_t nex_action_get_feedback_topic_name(
  const char * action_name, corva_allocator_t allocator, char ** name_out);
nex_ret_t nex_action_get_status_topic_name(
  const char * action_name, corva_allocator_t allocator, char ** name_out);

#ifdef __cplusplus
}
#endif

#endif /* NEX_ACTION__NAMES_H_ */
