#ifndef DAXWIRE_CLIENT__TRANSPORT__FRAMED_RECEIVE_HPP_
#define DAXWIRE_CLIENT__TRANSPORT__FRAMED_RECEIVE_HPP_

#include <cstddef>
#include <cstdint>

#include "daxwire_client/framing.h"

namespace daxwire_client_detail
{

// The receive of the framed transports: reads frames while none has come and
// time remains. True with the payload of a frame from `remote_address`; a frame
// from another sender ends the receive with false. A read failure (or end of
// file) ends it at once with false and `*kind_error` set to 1; otherwise
// `*kind_error` takes the last read's flag on false.
bool receive_framed(
  dax_frame_codec_t * codec, dax_framing_read_fn_t read_fn, void * argument, uint8_t * storage,
  size_t capacity, uint8_t remote_address, int32_t timeout, uint8_t ** buffer, size_t * length,
  uint8_t * kind_error);

}  // namespace daxwire_client_detail

#endif  // DAXWIRE_CLIENT__TRANSPORT__FRAMED_RECEIVE_HPP_
