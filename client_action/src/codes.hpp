#ifndef NEX_ACTION__SRC__CODES_HPP_
#define NEX_ACTION__SRC__CODES_HPP_

// How the action server and client turn the client library's codes into
// their own: what a caller can act on passes, everything else is an error.

#include "nex/types.h"

namespace nex_action_detail
{

// A take: `empty` is the client library's nothing-was-waiting code, which
// becomes the action's own `action_empty`.
constexpr nex_ret_t take_code(nex_ret_t ret, nex_ret_t empty, nex_ret_t action_empty)
{
  if (ret == NEX_RET_OK || ret == NEX_RET_BAD_ALLOC) {
    return ret;
  }
  return ret == empty ? action_empty : NEX_RET_ERROR;
}

// A response send: a time-out tells the caller it may try again.
constexpr nex_ret_t send_response_code(nex_ret_t ret)
{
  return ret == NEX_RET_OK || ret == NEX_RET_TIMEOUT ? ret : NEX_RET_ERROR;
}

// Forming an entity name for the server.
constexpr nex_ret_t server_name_code(nex_ret_t ret)
{
  return ret == NEX_RET_BAD_ALLOC || ret == NEX_RET_ACTION_NAME_INVALID ? ret : NEX_RET_ERROR;
}

// Forming an entity name for the client, where an empty name is an error
// like any other.
constexpr nex_ret_t client_name_code(nex_ret_t ret)
{
  return ret == NEX_RET_BAD_ALLOC ? ret : NEX_RET_ERROR;
}

// Creating an entity: the client library's refusal of the name
// (`name_invalid`: the service or topic name code) is the action name's.
constexpr nex_ret_t creation_code(nex_ret_t ret, nex_ret_t name_invalid)
{
  if (ret == NEX_RET_BAD_ALLOC) {
    return ret;
  }
  return ret == name_invalid ? NEX_RET_ACTION_NAME_INVALID : NEX_RET_ERROR;
}

}  // namespace nex_action_detail

#endif  // NEX_ACTION__SRC__CODES_HPP_
