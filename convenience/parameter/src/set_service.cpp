// The set-parameters service: one result per request parameter.

#include <stdint.h>
#include <string.h>

#include "nexa_parameter/parameters.h"
#include "nexa_parameter/server.h"
#include "nexa_parameter/utilities.h"
#include "set_replies.hpp"
#include "store.hpp"

namespace
{

using namespace nexa_parameter_detail;

void answer(nex_interfaces__msg__SetParametersResult & result, bool successful, const char * reason)
{
  result.successful = successful;
  // Every reply text fits the reason buffers the server prepared.
  nexa_parameter_detail::write_text(result.reason, reason);
}

// A change or deletion of stored entry `index`.
void change_stored(
  nexa_parameter_server_t & server, size_t index, const nex_interfaces__msg__Parameter & requested,
  nex_interfaces__msg__SetParametersResult & result)
{
  if (server.descriptors.data[index].read_only) {
    answer(result, false, kReadOnly);
    return;
  }
  nex_ret_t ret = NEX_RET_OK;
  switch (requested.value.type) {
    case NEXA_PARAMETER_BOOL:
    case NEXA_PARAMETER_INT:
    case NEXA_PARAMETER_DOUBLE:
      ret = nexa_parameter_detail::change_value(server, index, requested.value);
      break;
    case NEXA_PARAMETER_NOT_SET:
      // A deletion asked for from inside the on-change callback is refused
      // like any other change there.
      ret = server.in_callback ?
        NEXA_RET_PARAMETER_IN_CALLBACK :
        nexa_parameter_execute_callback(&server, &server.parameters.data[index], nullptr);
      if (ret == NEX_RET_OK) {
        ret = nexa_parameter_detail::delete_entry(server, index);
      }
      break;
    default:
      answer(result, false, kTypeNotSupported);
      return;
  }
  switch (ret) {
    case NEX_RET_OK:
      answer(result, true, "");
      break;
    case NEXA_RET_PARAMETER_REJECTED:
    case NEXA_RET_PARAMETER_IN_CALLBACK:
      answer(result, false, kRejected);
      break;
    case NEXA_RET_PARAMETER_TYPE_MISMATCH:
      answer(result, false, kTypeMismatch);
      break;
    default:
      answer(result, false, kSetError);
      break;
  }
}

// An addition of a parameter that is not stored.
void add_undeclared(
  nexa_parameter_server_t & server, const char * name,
  const nex_interfaces__msg__Parameter & requested, nex_interfaces__msg__SetParametersResult & result)
{
  if (!server.allow_undeclared || requested.value.type == NEXA_PARAMETER_NOT_SET) {
    answer(result, false, kNotFound);
    return;
  }
  if (nexa_parameter_detail::store_full(server)) {
    answer(result, false, kServerFull);
    return;
  }
  // A name too long for the request record arrives empty or cut; it is not
  // the name that was sent, so it is never added (nor shown to the callback).
  if (name == nullptr || name[0] == '\0') {
    answer(result, false, kAddFailed);
    return;
  }
  if (server.in_callback ||
    nexa_parameter_execute_callback(&server, nullptr, &requested) != NEX_RET_OK)
  {
    answer(result, false, kNewRejected);
    return;
  }
  // An event that could not be sent does not undo the addition, so the peer
  // is not told it failed.
  const AddResult added = add_entry(server, name, requested.value, true);
  if (added.addition == Addition::kAdded) {
    answer(result, true, kNewAdded);
  } else {
    answer(result, false, kAddFailed);
  }
}

}  // namespace

extern "C" void nexa_parameter_server_set_service_callback(
  const void * request, void * response, void * server)
{
  if (request == nullptr || response == nullptr || server == nullptr) {
    return;
  }
  auto & self = *static_cast<nexa_parameter_server_t *>(server);
  const auto & set_request = *static_cast<const nex_interfaces__srv__SetParameters_Request *>(request);
  auto & results = static_cast<nex_interfaces__srv__SetParameters_Response *>(response)->results;
  const nex_interfaces__msg__Parameter__Sequence & requested = set_request.parameters;
  if (requested.size > results.capacity || (requested.size > 0u && requested.data == nullptr)) {
    results.size = 0u;
    return;
  }
  results.size = requested.size;
  for (size_t i = 0; i < requested.size; ++i) {
    const nex_interfaces__msg__Parameter & parameter = requested.data[i];
    nex_interfaces__msg__SetParametersResult & result = results.data[i];
    answer(result, false, "");
    const char * name = counted_name(parameter.name);
    const size_t index = nexa_parameter_search_index(&self.parameters, name);
    if (index != SIZE_MAX) {
      change_stored(self, index, parameter, result);
    } else {
      add_undeclared(self, name, parameter, result);
    }
  }
}
