#include "framed_receive.hpp"

#include "daxwire_client/time.h"

namespace daxwire_client_detail
{

bool receive_framed(
  dax_frame_codec_t * codec, dax_framing_read_fn_t read_fn, void * argument, uint8_t * storage,
  size_t capacity, uint8_t remote_address, int32_t timeout, uint8_t ** buffer, size_t * length,
  uint8_t * kind_error)
{
  const int64_t start = dax_millis();
  int32_t remaining = timeout;
  uint8_t source = 0;
  uint8_t error = 0;
  uint16_t received = 0;
  do {
    error = 0;
    received = dax_read_framed_msg(
      codec, read_fn, argument, storage, capacity, &source, &remaining, &error);
    // The reader only counts the time spent inside its reads; the time spent
    // between them (dropping a flood of bad frames, say) counts too.
    const int64_t left = static_cast<int64_t>(timeout) - (dax_millis() - start);
    if (left < remaining) {
      remaining = left < 0 ? 0 : static_cast<int32_t>(left);
    }
    // A failed read ends the receive: a closed peer makes every later wait
    // return at once, and retrying would only spin until the time-out.
  } while (received == 0 && error == 0 && remaining > 0);

  if (received != 0 && source == remote_address) {
    *buffer = storage;
    *length = received;
    return true;
  }
  *kind_error = error;
  return false;
}

}  // namespace daxwire_client_detail
