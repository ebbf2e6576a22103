// The cursor's operations must be the exported operations made faster: for
// every type, position, block size, byte order and error state, the same
// bytes, the same record once the cursor ends, and the same result.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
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

// The cursor's write of one value takes the value (ARG v) or, for float and
// double, its address (ARG &v).
template <typename T> struct Both;
#define MARL_TEST_BOTH(T, ARG) \
  template <> struct Both<T> \
  { \
    static bool put(marl_buffer_t * mb, T v) { return marl_serialize_##T(mb, v); } \
    static bool put_inline(marl_buffer_t * mb, T v) \
    { \
      return through_cursor(mb, [&](marl_cursor_t * c) { return marl_cursor_serialize_##T(c, ARG); }); \
    } \
    static bool get(marl_buffer_t * mb, T * v) { return marl_deserialize_##T(mb, v); } \
    static bool get_inline(marl_buffer_t * mb, T * v) \
    { \
      return through_cursor(mb, [&](marl_cursor_t * c) { return marl_cursor_deserialize_##T(c, v); }); \
    } \
    static bool put_array(marl_buffer_t * mb, const T * a, size_t n) \
    { \
      return marl_serialize_array_##T(mb, a, n); \
    } \
    static bool put_array_inline(marl_buffer_t * mb, const T * a, size_t n) \
    { \
      return through_cursor(mb, [&](marl_cursor_t * c) { \
          return marl_cursor_serialize_array_##T(c, a, n); \
        }); \
    } \
    static bool get_array(marl_buffer_t * mb, T * a, size_t n) \
    { \
      return marl_deserialize_array_##T(mb, a, n); \
    } \
    static bool get_array_inline(marl_buffer_t * mb, T * a, size_t n) \
    { \
      return through_cursor(mb, [&](marl_cursor_t * c) { \
          return marl_cursor_deserialize_array_##T(c, a, n); \
        }); \
    } \
  };
MARL_TEST_BOTH(char, v)
MARL_TEST_BOTH(bool, v)
MARL_TEST_BOTH(uint8_t, v)
MARL_TEST_BOTH(int8_t, v)
MARL_TEST_BOTH(uint16_t, v)
MARL_TEST_BOTH(int16_t, v)
MARL_TEST_BOTH(uint32_t, v)
MARL_TEST_BOTH(int32_t, v)
MARL_TEST_BOTH(uint64_t, v)
MARL_TEST_BOTH(int64_t, v)
MARL_TEST_BOTH(float, &v)
MARL_TEST_BOTH(double, &v)
#undef MARL_TEST_BOTH

// What a run leaves behind: the bytes of every block and the record's state.
struct Outcome
{
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> values;
  size_t offset;
  size_t used;
  uint8_t last_data_size;
  bool error;
  bool result;
  int calls;

  bool operator==(const Outcome & o) const
  {
    return bytes == o.bytes && values == o.values && offset == o.offset && used == o.used &&
           last_data_size == o.last_data_size && error == o.error && result == o.result &&
           calls == o.calls;
  }
};

std::ostream & operator<<(std::ostream & os, const Outcome & o)
{
  return os << "offset " << o.offset << " used " << o.used << " last " << int(o.last_data_size)
            << " error " << o.error << " result " << o.result << " calls " << o.calls;
}

struct Setting
{
  size_t lead;       // one-byte values written first: the position of the value
  size_t first;      // size of the first block; a second block of 16 follows
  marl_endianness_t order;
  bool flagged;      // the error flag set before the call
};

// Runs `op` on a fresh chain after `lead` one-byte values; writes first when
// `reading` so that there is something to read.
template <typename Op>
Outcome run(const Setting & s, bool reading, const std::vector<uint8_t> & wire, Op op)
{
  Chain chain({s.first, 16U}, 0xEE);
  if (reading) {
    std::vector<uint8_t> all(s.first + 16U, 0xEE);
    std::memcpy(all.data() + s.lead, wire.data(), std::min(wire.size(), all.size() - s.lead));
    std::memcpy(chain.blocks[0].data(), all.data(), s.first);
    std::memcpy(chain.blocks[1].data(), all.data() + s.first, 16U);
  }
  marl_buffer_t mb;
  chain.start(&mb, s.order);
  for (size_t i = 0; i < s.lead; ++i) {
    uint8_t byte = 0;
    EXPECT_TRUE(reading ? marl_deserialize_uint8_t(&mb, &byte) : marl_serialize_uint8_t(&mb, 0x11));
  }
  mb.error = s.flagged;
  Outcome o{};
  o.result = op(&mb, &o.values);
  o.bytes = chain.joined();
  o.offset = mb.offset;
  o.used = static_cast<size_t>(mb.iterator - mb.init);
  o.last_data_size = mb.last_data_size;
  o.error = mb.error;
  o.calls = chain.calls;
  return o;
}

template <typename T>
std::vector<uint8_t> bytes_of(const T * values, size_t count)
{
  std::vector<uint8_t> v(count * sizeof(T));
  std::memcpy(v.data(), values, v.size());
  return v;
}

template <typename T>
void check_type(const T (&values)[3])
{
  std::vector<uint8_t> wire(24U);
  for (size_t i = 0; i < wire.size(); ++i) {
    wire[i] = static_cast<uint8_t>(i * 37U + 1U);
  }
  if (std::is_same<T, bool>::value) {
    wire.assign(wire.size(), 0x01);
    wire[1] = 0x05;  // any byte but 0 reads as true
  }
  for (size_t lead = 0; lead < 8U; ++lead) {
    for (size_t first : {3U, 8U, 11U, 40U}) {
      for (marl_endianness_t order : {MARL_LITTLE_ENDIANNESS, MARL_BIG_ENDIANNESS}) {
        for (bool flagged : {false, true}) {
          const Setting s{lead, first, order, flagged};
          SCOPED_TRACE(testing::Message() << "size " << sizeof(T) << " lead " << lead << " first "
                                          << first << " order " << order << " flagged " << flagged);
          const auto put = [&](auto write) {
              return [&, write](marl_buffer_t * mb, std::vector<uint8_t> *) {
                       return write(mb, values[1]);
                     };
            };
          EXPECT_EQ(run(s, false, wire, put(Both<T>::put)), run(s, false, wire, put(Both<T>::put_inline)));
          const auto get = [&](auto read) {
              return [&, read](marl_buffer_t * mb, std::vector<uint8_t> * out) {
                       T value{};
                       const bool ok = read(mb, &value);
                       *out = bytes_of(&value, 1U);
                       return ok;
                     };
            };
          EXPECT_EQ(run(s, true, wire, get(Both<T>::get)), run(s, true, wire, get(Both<T>::get_inline)));
          for (size_t count : {0U, 1U, 3U}) {
            SCOPED_TRACE(testing::Message() << "array of " << count);
            const auto put_array = [&](auto write) {
                return [&, write](marl_buffer_t * mb, std::vector<uint8_t> *) {
                         return write(mb, values, count);
                       };
              };
            EXPECT_EQ(
              run(s, false, wire, put_array(Both<T>::put_array)),
              run(s, false, wire, put_array(Both<T>::put_array_inline)));
            const auto get_array = [&](auto read) {
                return [&, read](marl_buffer_t * mb, std::vector<uint8_t> * out) {
                         T read_values[3] = {};
                         const bool ok = read(mb, read_values, count);
                         *out = bytes_of(read_values, 3U);
                         return ok;
                       };
              };
            EXPECT_EQ(
              run(s, true, wire, get_array(Both<T>::get_array)),
              run(s, true, wire, get_array(Both<T>::get_array_inline)));
          }
        }
      }
    }
  }
}

TEST(Cursor, EveryOperationDoesWhatTheExportedOneDoes)
{
  check_type<char>({'a', 'b', 'c'});
  check_type<bool>({true, false, true});
  check_type<uint8_t>({1U, 0xFFU, 3U});
  check_type<int8_t>({-1, 2, -3});
  check_type<uint16_t>({0x0102U, 0xFFFEU, 3U});
  check_type<int16_t>({-2, 300, -300});
  check_type<uint32_t>({0x01020304U, 2U, 0xFFFFFFFFU});
  check_type<int32_t>({-5, 70000, INT32_MIN});
  check_type<uint64_t>({0x0102030405060708ULL, 2U, 3U});
  check_type<int64_t>({INT64_MIN, -1, 5});
  check_type<float>({1.5F, -2.25F, 3.0F});
  check_type<double>({-2.5, 1e300, 0.25});
}

// A run as a generated type support moves it: a double, a byte, an int16
// after one byte of padding, an int32, a float, a bool, three chars and a
// uint64 (32 bytes, every alignment at most the first value's), or, when the
// run is refused, the same values one by one.
struct RunValues
{
  double d = -2.5;
  uint8_t u8 = 0xA5;
  int16_t i16 = -300;
  int32_t i32 = 70000;
  float f = 1.5F;
  bool b = true;
  char chars[3] = {'x', 'y', 'z'};
  uint64_t u64 = 0x0102030405060708ULL;

  std::vector<uint8_t> bytes() const
  {
    std::vector<uint8_t> v;
    const auto add = [&](const void * p, size_t n) {
        v.insert(v.end(), static_cast<const uint8_t *>(p), static_cast<const uint8_t *>(p) + n);
      };
    add(&d, 8);
    add(&u8, 1);
    add(&i16, 2);
    add(&i32, 4);
    add(&f, 4);
    add(&b, 1);
    add(chars, 3);
    add(&u64, 8);
    return v;
  }
};

bool write_one_by_one(marl_cursor_t * c, const RunValues & v)
{
  bool ok = marl_cursor_serialize_double(c, &v.d);
  ok = marl_cursor_serialize_uint8_t(c, v.u8) && ok;
  ok = marl_cursor_serialize_int16_t(c, v.i16) && ok;
  ok = marl_cursor_serialize_int32_t(c, v.i32) && ok;
  ok = marl_cursor_serialize_float(c, &v.f) && ok;
  ok = marl_cursor_serialize_bool(c, v.b) && ok;
  ok = marl_cursor_serialize_array_char(c, v.chars, 3) && ok;
  ok = marl_cursor_serialize_uint64_t(c, v.u64) && ok;
  return ok;
}

bool write_as_run(marl_cursor_t * c, const RunValues & v)
{
  uint8_t * run = marl_cursor_run_write(c, 8U, 32U);
  if (run == nullptr) {
    return write_one_by_one(c, v);
  }
  marl_run_put_double(run, 0U, &v.d);
  marl_run_put_uint8_t(run, 8U, v.u8);
  marl_run_zero(run, 9U, 1U);
  marl_run_put_int16_t(run, 10U, v.i16);
  marl_run_put_int32_t(run, 12U, v.i32);
  marl_run_put_float(run, 16U, &v.f);
  marl_run_put_bool(run, 20U, v.b);
  marl_run_put_array_char(run, 21U, v.chars, 3U);
  marl_run_put_uint64_t(run, 24U, v.u64);
  marl_cursor_run_end(c, run, 32U, 8U);
  return true;
}

bool read_one_by_one(marl_cursor_t * c, RunValues * v)
{
  bool ok = marl_cursor_deserialize_double(c, &v->d);
  ok = marl_cursor_deserialize_uint8_t(c, &v->u8) && ok;
  ok = marl_cursor_deserialize_int16_t(c, &v->i16) && ok;
  ok = marl_cursor_deserialize_int32_t(c, &v->i32) && ok;
  ok = marl_cursor_deserialize_float(c, &v->f) && ok;
  ok = marl_cursor_deserialize_bool(c, &v->b) && ok;
  ok = marl_cursor_deserialize_array_char(c, v->chars, 3) && ok;
  ok = marl_cursor_deserialize_uint64_t(c, &v->u64) && ok;
  return ok;
}

bool read_as_run(marl_cursor_t * c, RunValues * v)
{
  const uint8_t * run = marl_cursor_run_read(c, 8U, 32U);
  if (run == nullptr) {
    return read_one_by_one(c, v);
  }
  marl_run_get_double(run, 0U, &v->d);
  marl_run_get_uint8_t(run, 8U, &v->u8);
  marl_run_get_int16_t(run, 10U, &v->i16);
  marl_run_get_int32_t(run, 12U, &v->i32);
  marl_run_get_float(run, 16U, &v->f);
  marl_run_get_bool(run, 20U, &v->b);
  marl_run_get_array_char(run, 21U, v->chars, 3U);
  marl_run_get_uint64_t(run, 24U, &v->u64);
  marl_cursor_run_end(c, run, 32U, 8U);
  return true;
}

// Runs leave what the values one by one leave: bytes (padding zeroed), the
// record and the result, at every position, block size, byte order and
// error state; a received bool byte other than 0 or 1 is read as true.
TEST(Cursor, RunsDoWhatTheirValuesDoOneByOne)
{
  RunValues sent;
  std::vector<uint8_t> wire = sent.bytes();
  wire.insert(wire.begin(), 8U, 0x00);  // room for any padding before the run
  wire[8U + 20U] = 0x07;
  for (size_t lead = 0; lead < 8U; ++lead) {
    for (size_t first : {3U, 9U, 30U, 41U, 48U}) {
      for (marl_endianness_t order : {MARL_LITTLE_ENDIANNESS, MARL_BIG_ENDIANNESS}) {
        for (bool flagged : {false, true}) {
          const Setting s{lead, first, order, flagged};
          SCOPED_TRACE(testing::Message() << "lead " << lead << " first " << first << " order "
                                          << order << " flagged " << flagged);
          const auto put = [&](bool (*write)(marl_cursor_t *, const RunValues &)) {
              return [&, write](marl_buffer_t * mb, std::vector<uint8_t> *) {
                       return through_cursor(mb, [&](marl_cursor_t * c) { return write(c, sent); });
                     };
            };
          EXPECT_EQ(run(s, false, {}, put(write_one_by_one)), run(s, false, {}, put(write_as_run)));
          // What is read comes from the bytes after the lead, aligned by the
          // reads themselves: the same bytes for both ways of reading.
          std::vector<uint8_t> at(wire.begin() + 8, wire.end());
          at.insert(at.begin(), (8U - lead % 8U) % 8U, 0x00);
          const auto get = [&](bool (*read)(marl_cursor_t *, RunValues *)) {
              return [&, read](marl_buffer_t * mb, std::vector<uint8_t> * out) {
                       RunValues received{};
                       const bool ok = through_cursor(mb, [&](marl_cursor_t * c) {
                           return read(c, &received);
                         });
                       *out = received.bytes();
                       return ok;
                     };
            };
          EXPECT_EQ(run(s, true, at, get(read_one_by_one)), run(s, true, at, get(read_as_run)));
        }
      }
    }
  }
}

// A call that takes the buffer, between values moved by the cursor, sees the
// position the cursor reached, and the cursor goes on from where it ended.
TEST(Cursor, PauseHandsThePositionToACallAndResumeTakesItBack)
{
  uint8_t block[16];
  std::memset(block, 0xEE, sizeof block);
  marl_buffer_t mb;
  marl_init_buffer(&mb, block, sizeof block);
  marl_cursor_t cursor;
  marl_cursor_begin(&cursor, &mb);
  ASSERT_TRUE(marl_cursor_serialize_uint8_t(&cursor, 1U));
  EXPECT_TRUE(marl_cursor_resume(&cursor, marl_serialize_uint16_t(marl_cursor_pause(&cursor), 0x0302U)));
  ASSERT_TRUE(marl_cursor_serialize_uint32_t(&cursor, 0x07060504U));
  EXPECT_FALSE(marl_cursor_failed(&cursor));
  EXPECT_TRUE(marl_cursor_end(&cursor));
  EXPECT_EQ(std::vector<uint8_t>(block, block + 8), (std::vector<uint8_t>{1, 0, 2, 3, 4, 5, 6, 7}));

  // A call that fails leaves the cursor with nothing that fits.
  marl_init_buffer(&mb, block, 3U);
  marl_cursor_begin(&cursor, &mb);
  EXPECT_FALSE(marl_cursor_resume(&cursor, marl_serialize_uint32_t(marl_cursor_pause(&cursor), 1U)));
  EXPECT_TRUE(marl_cursor_failed(&cursor));
  EXPECT_FALSE(marl_cursor_serialize_uint8_t(&cursor, 1U));
  EXPECT_EQ(marl_cursor_run_write(&cursor, 1U, 1U), nullptr);
  EXPECT_FALSE(marl_cursor_end(&cursor));
}

TEST(Cursor, RunsOfValuesWritePaddingAsZerosAndEndAtTheSamePlace)
{
  uint8_t block[24];
  std::memset(block, 0xEE, sizeof block);
  marl_buffer_t mb;
  marl_init_buffer(&mb, block, sizeof block);
  marl_cursor_t cursor;
  marl_cursor_begin(&cursor, &mb);
  ASSERT_TRUE(marl_cursor_serialize_uint8_t(&cursor, 7U));
  const double one = 1.0;
  ASSERT_TRUE(marl_cursor_serialize_double(&cursor, &one));
  ASSERT_TRUE(marl_cursor_serialize_bool(&cursor, true));
  ASSERT_TRUE(marl_cursor_serialize_int16_t(&cursor, -2));
  EXPECT_TRUE(marl_cursor_end(&cursor));
  EXPECT_EQ(std::vector<uint8_t>(block, block + 20),
    (std::vector<uint8_t>{7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 1, 0, 0xFE, 0xFF}));
  EXPECT_EQ(mb.iterator, block + 20);
  EXPECT_EQ(mb.offset, 20U);
  EXPECT_EQ(mb.last_data_size, 2U);

  // A run that meets the block's end goes on through the exported operation
  // and then fits again: the error it ends with is the buffer's.
  marl_init_buffer(&mb, block, 6U);
  marl_cursor_begin(&cursor, &mb);
  EXPECT_TRUE(marl_cursor_serialize_uint32_t(&cursor, 1U));
  EXPECT_FALSE(marl_cursor_serialize_uint32_t(&cursor, 2U));
  EXPECT_FALSE(marl_cursor_serialize_uint8_t(&cursor, 3U));
  EXPECT_FALSE(marl_cursor_end(&cursor));
  EXPECT_TRUE(mb.error);
  EXPECT_EQ(mb.offset, 4U);
}

}  // namespace
