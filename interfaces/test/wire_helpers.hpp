// Writing and reading generated records through their XRCE CDR callbacks, for
// the tests of exact wire bytes.
#ifndef INTERFACES_TEST__WIRE_HELPERS_HPP_
#define INTERFACES_TEST__WIRE_HELPERS_HPP_

#include <gtest/gtest.h>

#include <stdint.h>

#include <algorithm>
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

// Hands out consecutive blocks of `block` bytes of one arena, as a stream
// whose output goes out in pieces would; each block keeps the stream's byte
// order.
struct Chain
{
  std::vector<uint8_t> arena;
  size_t block;
  size_t next = 0;

  static bool on_full(marl_buffer_t * cdr, void * args)
  {
    Chain * chain = static_cast<Chain *>(args);
    if (chain->next >= chain->arena.size()) {
      return true;  // no more memory
    }
    const size_t size = std::min(chain->block, chain->arena.size() - chain->next);
    marl_init_buffer_origin_offset_endian(
      cdr, chain->arena.data() + chain->next, size, cdr->offset, 0, cdr->endianness);
    marl_set_on_full_buffer_callback(cdr, &Chain::on_full, chain);
    chain->next += size;
    return false;
  }

  void start(marl_buffer_t * cdr, marl_endianness_t endianness = MARL_LITTLE_ENDIANNESS)
  {
    next = std::min(block, arena.size());
    marl_init_buffer_origin_offset_endian(cdr, arena.data(), next, 0, 0, endianness);
    marl_set_on_full_buffer_callback(cdr, &Chain::on_full, this);
  }
};

}  // namespace wire_helpers

#endif  // INTERFACES_TEST__WIRE_HELPERS_HPP_
