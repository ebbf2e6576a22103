// Test support for the XRCE record tests: writing a record into a buffer
// whose memory starts out as 0xCC (so padding left unwritten shows up), and a
// table entry that pins a record's exact bytes in both directions.

#ifndef DAXWIRE_CLIENT__TEST__WIRE_SUPPORT_HPP_
#define DAXWIRE_CLIENT__TEST__WIRE_SUPPORT_HPP_

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <marl/marl.h>

#include "daxwire_client/xrce_serialization.h"

namespace daxwire_test
{

using Bytes = std::vector<uint8_t>;

template<typename R>
struct Pair
{
  bool (* write)(marl_buffer_t *, const R *);
  bool (* read)(marl_buffer_t *, R *);
};

#define DAX_PAIR(Name) ::daxwire_test::Pair<Name>{dax_serialize_ ## Name, dax_deserialize_ ## Name}

struct Written
{
  bool ok;
  Bytes bytes;
};

template<typename R>
Written write_record(
  bool (* write)(marl_buffer_t *, const R *), const R & record,
  marl_endianness_t order = MARL_LITTLE_ENDIANNESS)
{
  Bytes memory(8192, 0xCC);
  marl_buffer_t mb;
  marl_init_buffer_origin_offset_endian(&mb, memory.data(), memory.size(), 0, 0, order);
  const bool ok = write(&mb, &record);
  memory.resize(marl_buffer_length(&mb));
  return {ok, memory};
}

// Reads `bytes` into `record`; returns the result and the bytes left over.
template<typename R>
bool read_record(
  bool (* read)(marl_buffer_t *, R *), const Bytes & bytes, R & record, size_t * left = nullptr,
  marl_endianness_t order = MARL_LITTLE_ENDIANNESS)
{
  Bytes memory = bytes;
  marl_buffer_t mb;
  marl_init_buffer_origin_offset_endian(&mb, memory.data(), memory.size(), 0, 0, order);
  const bool ok = read(&mb, &record);
  if (left != nullptr) {
    *left = marl_buffer_remaining(&mb);
  }
  return ok;
}

// Eight 512-byte destinations for received strings.
inline char * scratch(size_t i)
{
  static char buffers[8][DAX_STRING_CAPACITY];
  return buffers[i];
}

// One row of a wire table: a record (built by `fill` over a zero record) must
// be written as `expected`; reading `expected` into a zero record prepared by
// `prepare` (string destinations) must consume it all and write it back the
// same.
struct WireCase
{
  std::string name;
  std::function<void()> check;
};

template<typename R>
WireCase wire(
  std::string name, Pair<R> pair, std::function<void(R &)> fill, Bytes expected,
  std::function<void(R &)> prepare = nullptr)
{
  return {name, [ = ]() {
        auto record = std::make_unique<R>();
        fill(*record);
        const Written written = write_record(pair.write, *record);
        EXPECT_TRUE(written.ok);
        EXPECT_EQ(written.bytes, expected);

        auto back = std::make_unique<R>();
        if (prepare) {
          prepare(*back);
        }
        size_t left = 1;
        EXPECT_TRUE(read_record(pair.read, expected, *back, &left));
        EXPECT_EQ(left, 0u);
        EXPECT_EQ(write_record(pair.write, *back).bytes, expected);
      }};
}

inline void run_table(const std::vector<WireCase> & table)
{
  for (const WireCase & c : table) {
    SCOPED_TRACE(c.name);
    c.check();
  }
}

// Repeats byte b n times.
inline Bytes fill_bytes(size_t n, uint8_t b) {return Bytes(n, b);}

inline Bytes cat(std::initializer_list<Bytes> parts)
{
  Bytes out;
  for (const Bytes & p : parts) {
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

}  // namespace daxwire_test

#endif  // DAXWIRE_CLIENT__TEST__WIRE_SUPPORT_HPP_
