#ifndef DAXWIRE_CLIENT__TRANSPORT__TEST__LINK_IO_HPP_
#define DAXWIRE_CLIENT__TRANSPORT__TEST__LINK_IO_HPP_

// Whole messages through a transport's link, as a session moves them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "daxwire_client/link.h"

namespace daxwire_test
{

using Bytes = std::vector<uint8_t>;

// Waits up to `timeout` ms for one message and copies it out of the
// transport's buffer.
inline bool receive_message(const dax_link_t & link, Bytes * out, int32_t timeout)
{
  uint8_t * data = nullptr;
  size_t length = 0;
  if (!link.recv_msg(link.instance, &data, &length, timeout)) {
    return false;
  }
  out->assign(data, data + length);
  return true;
}

inline bool send_message(const dax_link_t & link, const Bytes & message)
{
  return link.send_msg(link.instance, message.data(), message.size());
}

}  // namespace daxwire_test

#endif  // DAXWIRE_CLIENT__TRANSPORT__TEST__LINK_IO_HPP_
