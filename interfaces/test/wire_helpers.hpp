// Writing and reading generated records through their XRCE CDR callbacks, for
// the tests of exact wire bytes.
#ifndef INTERFACES_TEST__WIRE_HELPERS_HPP_
#define INTERFACES_TEST__WIRE_HELPERS_HPP_

#include <gtest/gtest.h>

#include <stdint.h>

#include <vector>

#include "marl/marl.h"
#include "zalidl_typesupport_daxwire_c/message_type_support.h"

namespace wire_helpers
{

using Bytes = std::vector<uint8_t>;

inline const zalidl_daxwire_message_callbacks_t * cb(const zalidl_message_type_support_t * handle)
{
  return zalidl_daxwire_message_callbacks_of(handle);
}

// Serializes into a buffer of exactly the computed size; returns the bytes
// written.
inline Bytes write(const zalidl_daxwire_message_callbacks_t * callbacks, const void * msg)
{
  const size_t size = callbacks->get_serialized_size(msg);
  Bytes out(size, 0);
  marl_buffer_t cdr;
  marl_init_buffer(&cdr, out.data(), out.size());
  EXPECT_TRUE(callbacks->cdr_serialize(msg, &cdr));
  out.resize(cdr.offset);
  return out;
}

inline bool read(const zalidl_daxwire_message_callbacks_t * callbacks, Bytes bytes, void * msg)
{
  marl_buffer_t cdr;
  marl_init_buffer(&cdr, bytes.data(), bytes.size());
  return callbacks->cdr_deserialize(&cdr, msg);
}

}  // namespace wire_helpers

#endif  // INTERFACES_TEST__WIRE_HELPERS_HPP_
