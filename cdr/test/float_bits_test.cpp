// Floating-point values travel as their bits: a signalling NaN keeps its
// quiet bit clear through every read and write, in both byte orders, within
// a block and across a block end, through the buffer and through a cursor.
// On i386 a float or double that passes the x87 stack (a value returned or
// passed by value) comes out with its quiet bit set, so the paths must move
// the bits without ever holding a float value.
//
// The single-value writes of basic_types.h take the value by value: on i386
// the caller's own call already moves it through the x87 stack, so they are
// not among the paths tested here (a cursor writes from the value's address).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "marl/array.h"
#include "marl/basic_types.h"
#include "marl/buffer.h"
#include "marl/cursor.h"

#include "chain.hpp"

using marl_test::Chain;
using marl_test::through_cursor;

namespace
{

// The exported and cursor operations of one floating-point type, on two values.
template <typename T> struct Ops;
#define MARL_TEST_FLOAT_OPS(T) \
  template <> struct Ops<T> \
  { \
    static bool get(marl_buffer_t * mb, T * v) { return marl_deserialize_##T(mb, v); } \
    static bool get_endian(marl_buffer_t * mb, marl_endianness_t e, T * v) \
    { \
      return marl_deserialize_endian_##T(mb, e, v); \
    } \
    static bool get_array(marl_buffer_t * mb, T * a, size_t n) \
    { \
      return marl_deserialize_array_##T(mb, a, n); \
    } \
    static bool put_array(marl_buffer_t * mb, const T * a, size_t n) \
    { \
      return marl_serialize_array_##T(mb, a, n); \
    } \
    static bool put_array_endian(marl_buffer_t * mb, marl_endianness_t e, const T * a, size_t n) \
    { \
      return marl_serialize_endian_array_##T(mb, e, a, n); \
    } \
    static bool cursor_get(marl_cursor_t * c, T * v) { return marl_cursor_deserialize_##T(c, v); } \
    static bool cursor_put(marl_cursor_t * c, const T * v) { return marl_cursor_serialize_##T(c, v); } \
    static bool cursor_get_array(marl_cursor_t * c, T * a, size_t n) \
    { \
      return marl_cursor_deserialize_array_##T(c, a, n); \
    } \
    static bool cursor_put_array(marl_cursor_t * c, const T * a, size_t n) \
    { \
      return marl_cursor_serialize_array_##T(c, a, n); \
    } \
    static void run_get(const uint8_t * run, size_t at, T * v) { marl_run_get_##T(run, at, v); } \
    static void run_put(uint8_t * run, size_t at, const T * v) { marl_run_put_##T(run, at, v); } \
  };
MARL_TEST_FLOAT_OPS(float)
MARL_TEST_FLOAT_OPS(double)
#undef MARL_TEST_FLOAT_OPS

template <typename T>
using Read = std::function<bool(marl_buffer_t *, T *)>;
template <typename T>
using Write = std::function<bool(marl_buffer_t *, const T *)>;

template <typename T>
struct NamedRead
{
  const char * what;
  Read<T> read;
};

template <typename T>
struct NamedWrite
{
  const char * what;
  Write<T> write;
};

// Every way to read or write the two values, each ending where the second
// value ends.
template <typename T>
std::vector<NamedRead<T>> reads(marl_endianness_t order)
{
  using O = Ops<T>;
  return {
    {"one by one", [](marl_buffer_t * mb, T * v) { return O::get(mb, &v[0]) && O::get(mb, &v[1]); }},
    {"one by one in a given order",
      [order](marl_buffer_t * mb, T * v) {
        return O::get_endian(mb, order, &v[0]) && O::get_endian(mb, order, &v[1]);
      }},
    {"as an array", [](marl_buffer_t * mb, T * v) { return O::get_array(mb, v, 2); }},
    {"one by one through a cursor",
      [](marl_buffer_t * mb, T * v) {
        return through_cursor(mb, [&](marl_cursor_t * c) {
            return O::cursor_get(c, &v[0]) && O::cursor_get(c, &v[1]);
          });
      }},
    {"as an array through a cursor",
      [](marl_buffer_t * mb, T * v) {
        return through_cursor(mb, [&](marl_cursor_t * c) { return O::cursor_get_array(c, v, 2); });
      }},
    {"as a run, else one by one, through a cursor",
      [](marl_buffer_t * mb, T * v) {
        return through_cursor(mb, [&](marl_cursor_t * c) {
            const uint8_t * run = marl_cursor_run_read(c, sizeof(T), 2 * sizeof(T));
            if (run == nullptr) {
              return O::cursor_get(c, &v[0]) && O::cursor_get(c, &v[1]);
            }
            O::run_get(run, 0, &v[0]);
            O::run_get(run, sizeof(T), &v[1]);
            marl_cursor_run_end(c, run, 2 * sizeof(T), sizeof(T));
            return true;
          });
      }},
  };
}

template <typename T>
std::vector<NamedWrite<T>> writes(marl_endianness_t order)
{
  using O = Ops<T>;
  return {
    {"as an array", [](marl_buffer_t * mb, const T * v) { return O::put_array(mb, v, 2); }},
    {"as an array in a given order",
      [order](marl_buffer_t * mb, const T * v) { return O::put_array_endian(mb, order, v, 2); }},
    {"one by one through a cursor",
      [](marl_buffer_t * mb, const T * v) {
        return through_cursor(mb, [&](marl_cursor_t * c) {
            return O::cursor_put(c, &v[0]) && O::cursor_put(c, &v[1]);
          });
      }},
    {"as an array through a cursor",
      [](marl_buffer_t * mb, const T * v) {
        return through_cursor(mb, [&](marl_cursor_t * c) { return O::cursor_put_array(c, v, 2); });
      }},
    {"as a run, else one by one, through a cursor",
      [](marl_buffer_t * mb, const T * v) {
        return through_cursor(mb, [&](marl_cursor_t * c) {
            uint8_t * run = marl_cursor_run_write(c, sizeof(T), 2 * sizeof(T));
            if (run == nullptr) {
              return O::cursor_put(c, &v[0]) && O::cursor_put(c, &v[1]);
            }
            O::run_put(run, 0, &v[0]);
            O::run_put(run, sizeof(T), &v[1]);
            marl_cursor_run_end(c, run, 2 * sizeof(T), sizeof(T));
            return true;
          });
      }},
  };
}

// The two values' bytes on the wire in `order`.
template <typename U>
std::vector<uint8_t> wire_of(const U (&bits)[2], marl_endianness_t order)
{
  std::vector<uint8_t> wire;
  for (U value : bits) {
    for (size_t i = 0; i < sizeof(U); ++i) {
      const size_t shift = 8 * (order == MARL_LITTLE_ENDIANNESS ? i : sizeof(U) - 1 - i);
      wire.push_back(static_cast<uint8_t>(value >> shift));
    }
  }
  return wire;
}

// Reads the wire form of `bits` and writes `bits` in every way, in both
// orders, in one block and split at every byte across two, and compares the
// bits read and the bytes written with the expected ones.
template <typename T, typename U>
void check_bits_survive(const U (&bits)[2])
{
  static_assert(sizeof(T) == sizeof(U), "the bits of one value");
  T values[2];
  std::memcpy(values, bits, sizeof values);
  for (marl_endianness_t order : {MARL_LITTLE_ENDIANNESS, MARL_BIG_ENDIANNESS}) {
    const std::vector<uint8_t> wire = wire_of(bits, order);
    for (size_t first = 1; first <= wire.size(); ++first) {
      SCOPED_TRACE(testing::Message() << "size " << sizeof(T) << " order " << order << " first block of "
                                      << first << " of " << wire.size() << " bytes");
      for (const NamedRead<T> & r : reads<T>(order)) {
        SCOPED_TRACE(r.what);
        Chain chain({first, wire.size() - first + 8});
        std::memcpy(chain.blocks[0].data(), wire.data(), first);
        std::memcpy(chain.blocks[1].data(), wire.data() + first, wire.size() - first);
        marl_buffer_t mb;
        chain.start(&mb, order);
        T got[2] = {};
        ASSERT_TRUE(r.read(&mb, got));
        U got_bits[2];
        std::memcpy(got_bits, got, sizeof got);
        EXPECT_EQ(got_bits[0], bits[0]);
        EXPECT_EQ(got_bits[1], bits[1]);
        EXPECT_EQ(mb.offset, wire.size());
      }
      for (const NamedWrite<T> & w : writes<T>(order)) {
        SCOPED_TRACE(w.what);
        Chain chain({first, wire.size() - first + 8});
        marl_buffer_t mb;
        chain.start(&mb, order);
        ASSERT_TRUE(w.write(&mb, values));
        std::vector<uint8_t> expected = wire;
        expected.resize(wire.size() + 8, 0xEE);  // the chain's fill, untouched
        EXPECT_EQ(chain.joined(), expected);
        EXPECT_EQ(mb.offset, wire.size());
      }
    }
  }
}

TEST(FloatBits, SignallingNaNsKeepTheirBitsThroughEveryReadAndWrite)
{
  // Signalling NaNs (quiet bit clear), positive and negative, with payloads.
  const uint32_t float_bits[2] = {0x7FA00000U, 0xFF800001U};
  const uint64_t double_bits[2] = {0x7FF4000000000000ULL, 0xFFF0000000000001ULL};
  check_bits_survive<float>(float_bits);
  check_bits_survive<double>(double_bits);
}

}  // namespace
