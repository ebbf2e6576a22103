// Writing one message into an output stream and sending it.

#include "output.hpp"

#include <algorithm>
#include <cstring>

#include <marl/array.h>

#include "entities.hpp"

namespace
{

constexpr uint8_t kZeros[64] = {};

}  // namespace

namespace tela_daxwire_detail
{

bool flush_session(dax_session_t * session, void * args)
{
  const auto * publisher = static_cast<const tela_daxce_publisher_t *>(args);
  if (session == nullptr || publisher == nullptr) {
    return false;
  }
  // Only the oldest slot is awaited: the fragments after it stay in flight
  // while the next ones are written, so the window never runs dry.
  return dax_run_session_until_oldest_confirmed(
    session, publisher->stream_id, publisher->session_timeout);
}

void zero_slack(marl_buffer_t * mb, size_t length)
{
  if (mb->on_full_buffer == nullptr) {
    // One block that ends where the reserved submessage (and its padding)
    // ends.
    if (mb->iterator < mb->final) {
      std::memset(mb->iterator, 0, static_cast<size_t>(mb->final - mb->iterator));
    }
    return;
  }
  // Fragments: the rest of the chain is written through the stream's own
  // callback, which also ends the chain at the announced length. A write
  // that failed has had its chain taken back already.
  bool written = !mb->error;
  while (written && mb->offset < length) {
    const size_t n = std::min(sizeof(kZeros), length - mb->offset);
    written = marl_serialize_array_uint8_t(mb, kZeros, n);
  }
}

bool send_output(tela_context_impl_t * context, dax_stream_id_t stream_id, int32_t timeout)
{
  if (stream_id.type == DAX_STREAM_KIND_BEST_EFFORT) {
    dax_flash_output_streams(&context->session);
    return true;
  }
  return dax_run_session_until_confirm_delivery(&context->session, timeout);
}

}  // namespace tela_daxwire_detail
