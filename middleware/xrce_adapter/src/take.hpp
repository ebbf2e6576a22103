// Taking buffered payloads: the checks every take and send makes on its
// handle, and the deserialisation of one buffered payload.
#ifndef TELA_DAXWIRE__SRC__TAKE_HPP_
#define TELA_DAXWIRE__SRC__TAKE_HPP_

#include "entities.hpp"
#include "identifier.hpp"

namespace tela_daxwire_detail
{

// 0 with the live record in `*record`; 11 for a null or zero handle or one
// whose entity was destroyed; 12 for a handle of another implementation.
template<typename Record, typename Handle>
tela_ret_t check_handle(const Handle * handle, const tela_daxce_mempool_t & pool, Record ** record)
{
  *record = nullptr;
  if (handle == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  if (!null_or_same_identifier(handle->implementation_identifier)) {
    return TELA_RET_INCORRECT_TELA_IMPLEMENTATION;
  }
  *record = live_record<Record>(handle, pool);
  return *record != nullptr && context_of(*record) != nullptr ? TELA_RET_OK :
         TELA_RET_INVALID_ARGUMENT;
}

// Deserialises the payload into `message` with `callbacks` and gives the
// buffer back to the pool whatever the result; true when the message was
// read.
bool consume_buffer(
  tela_daxce_static_input_buffer_t * buffer, const zalidl_daxwire_message_callbacks_t * callbacks,
  void * message);

// How an entity's history keeps received samples (sample_buffers.cpp): keep
// all, keep last (so do the system default and an unknown kind), or not at
// all (any other value).
enum class HistoryKeeping { kNone, kAll, kLast };
HistoryKeeping history_keeping(const tela_qos_profile_t & qos);

// Payloads dropped on their way in (dropped_payloads.cpp).
// Notes one of `length` bytes, dropped for `cause` (a TELA_DAXCE_DROPPED_*
// bit), that arrived at `arrival` (agent time, ns).
void note_dropped(tela_daxce_dropped_t & dropped, uint8_t cause, size_t length, int64_t arrival);
// Now on the clock that tells how long an entity was left untaken (ns): the
// steady one, so that a time synchronisation or a step of the system time
// neither hastens a give-up nor holds it off by the size of the step.
int64_t untaken_clock_now();
// A buffer for a payload that found none free: the oldest sample of the
// entity that has left its samples untaken longest, once that is longer than
// TELA_DAXCE_UNTAKEN_LIMIT (sample_buffers.cpp). Its loss is noted for that
// entity's next take. With `own_only` only `owner`'s samples count. Null
// when no entity is over the limit.
tela_daxce_static_input_buffer_t * give_up_untaken(const void * owner, bool own_only);
// Notes that the application takes from an entity now: an entity that is
// taken from is not left untaken, whatever it holds.
void note_take(tela_daxce_dropped_t & dropped);
// Whether a take meets the report before `oldest`, the owner's oldest
// buffered payload (null when there is none): in order of arrival.
bool report_due(const tela_daxce_dropped_t & dropped, const tela_daxce_static_input_buffer_t * oldest);
// Gives the report to the application (tela_daxce_get_take_report) and
// clears it; the take returns what this returns, TELA_RET_ERROR.
tela_ret_t report_dropped(tela_daxce_dropped_t & dropped, int32_t entity_type);

// The XRCE CDR callbacks of a service's request or response type, or null.
const zalidl_daxwire_message_callbacks_t * request_callbacks(
  const zalidl_daxwire_service_callbacks_t * service);
const zalidl_daxwire_message_callbacks_t * response_callbacks(
  const zalidl_daxwire_service_callbacks_t * service);

}  // namespace tela_daxwire_detail

#endif  // TELA_DAXWIRE__SRC__TAKE_HPP_
