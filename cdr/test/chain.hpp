// Test helpers: a stream over several blocks, chained through the full-buffer
// callback the way the XRCE streams chain theirs (the new block continues the
// old stream position and byte order), and one operation through a cursor.
#ifndef MARL__TEST__CHAIN_HPP_
#define MARL__TEST__CHAIN_HPP_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "marl/buffer.h"
#include "marl/cursor.h"

namespace marl_test
{

struct Chain
{
  std::vector<std::vector<uint8_t>> blocks;
  size_t next = 1;
  int calls = 0;

  // Blocks of the given sizes, every byte preset to `fill`.
  explicit Chain(std::vector<size_t> sizes, uint8_t fill = 0xEE)
  {
    for (size_t size : sizes) {
      blocks.emplace_back(size, fill);
    }
  }

  static bool on_full(marl_buffer_t * mb, void * args)
  {
    Chain * chain = static_cast<Chain *>(args);
    ++chain->calls;
    if (chain->next >= chain->blocks.size()) {
      return true;
    }
    std::vector<uint8_t> & block = chain->blocks[chain->next++];
    marl_init_buffer_origin_offset_endian(
      mb, block.data(), block.size(), mb->offset, 0U, mb->endianness);
    marl_set_on_full_buffer_callback(mb, &Chain::on_full, chain);
    return false;
  }

  void start(marl_buffer_t * mb, marl_endianness_t endianness = MARL_LITTLE_ENDIANNESS)
  {
    next = 1;
    calls = 0;
    marl_init_buffer_origin_offset_endian(
      mb, blocks[0].data(), blocks[0].size(), 0U, 0U, endianness);
    marl_set_on_full_buffer_callback(mb, &Chain::on_full, this);
  }

  std::vector<uint8_t> joined() const
  {
    std::vector<uint8_t> all;
    for (const auto & block : blocks) {
      all.insert(all.end(), block.begin(), block.end());
    }
    return all;
  }
};

// The bytes written so far into a single block.
inline std::vector<uint8_t> written(const marl_buffer_t & mb)
{
  return std::vector<uint8_t>(mb.init, mb.iterator);
}

// One operation through a cursor over `mb`, ended before the record is
// looked at.
template <typename Op>
bool through_cursor(marl_buffer_t * mb, Op op)
{
  marl_cursor_t cursor;
  marl_cursor_begin(&cursor, mb);
  const bool ok = op(&cursor);
  marl_cursor_end(&cursor);
  return ok;
}

}  // namespace marl_test

#endif  // MARL__TEST__CHAIN_HPP_
