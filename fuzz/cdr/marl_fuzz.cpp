// Reads every basic, array, sequence and string kind of CDR from arbitrary
// bytes, in both byte orders, once from one block and once with the same bytes
// split over two or three chained blocks, and writes back what it read. The
// chained run must agree with the single-block run value for value and byte
// for byte until the chain runs out, and every read must stay in bounds and
// hand back terminated strings and counts within capacity.
//
// Input: byte 0 flags (bit 0 byte order, bit 1 three blocks), bytes 1 and 2
// the split points, byte 3 the size of the first output block; the rest is
// the CDR stream. The stream drives itself: a uint8_t picks each operation,
// and another one gives an array's count or a reader's capacity.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "marl/marl.h"

namespace
{

constexpr size_t kMaxElements = 64;

struct Chain
{
  std::vector<std::vector<uint8_t>> blocks;
  size_t next = 1;

  static bool on_full(marl_buffer_t * mb, void * args)
  {
    Chain * chain = static_cast<Chain *>(args);
    if (chain->next >= chain->blocks.size()) {
      return true;
    }
    std::vector<uint8_t> & block = chain->blocks[chain->next++];
    marl_init_buffer_origin_offset_endian(
      mb, block.data(), block.size(), mb->offset, 0U, mb->endianness);
    marl_set_on_full_buffer_callback(mb, &Chain::on_full, chain);
    return false;
  }

  void start(marl_buffer_t * mb, marl_endianness_t order)
  {
    marl_init_buffer_origin_offset_endian(mb, blocks[0].data(), blocks[0].size(), 0U, 0U, order);
    marl_set_on_full_buffer_callback(mb, &Chain::on_full, this);
  }
};

void check(bool condition)
{
  if (!condition) {
    std::abort();
  }
}

void check_cursor(const marl_buffer_t & mb)
{
  check(mb.init <= mb.iterator && mb.iterator <= mb.final);
}

// One element type's functions, taken as plain or endian forms by a flag.
template <typename T> struct Kind;
#define MARL_FUZZ_KIND(T) \
  template <> struct Kind<T> \
  { \
    static bool get(marl_buffer_t * mb, const marl_endianness_t * e, T * v) \
    { \
      return e ? marl_deserialize_endian_##T(mb, *e, v) : marl_deserialize_##T(mb, v); \
    } \
    static bool put(marl_buffer_t * mb, const marl_endianness_t * e, T v) \
    { \
      return e ? marl_serialize_endian_##T(mb, *e, v) : marl_serialize_##T(mb, v); \
    } \
    static bool get_array(marl_buffer_t * mb, const marl_endianness_t * e, T * a, size_t n) \
    { \
      return e ? marl_deserialize_endian_array_##T(mb, *e, a, n) \
               : marl_deserialize_array_##T(mb, a, n); \
    } \
    static bool put_array(marl_buffer_t * mb, const marl_endianness_t * e, const T * a, size_t n) \
    { \
      return e ? marl_serialize_endian_array_##T(mb, *e, a, n) \
               : marl_serialize_array_##T(mb, a, n); \
    } \
    static bool get_sequence( \
      marl_buffer_t * mb, const marl_endianness_t * e, T * a, size_t cap, uint32_t * n) \
    { \
      return e ? marl_deserialize_endian_sequence_##T(mb, *e, a, cap, n) \
               : marl_deserialize_sequence_##T(mb, a, cap, n); \
    } \
    static bool put_sequence(marl_buffer_t * mb, const marl_endianness_t * e, const T * a, uint32_t n) \
    { \
      return e ? marl_serialize_endian_sequence_##T(mb, *e, a, n) \
               : marl_serialize_sequence_##T(mb, a, n); \
    } \
  };
MARL_FUZZ_KIND(char)
MARL_FUZZ_KIND(bool)
MARL_FUZZ_KIND(uint8_t)
MARL_FUZZ_KIND(int8_t)
MARL_FUZZ_KIND(uint16_t)
MARL_FUZZ_KIND(int16_t)
MARL_FUZZ_KIND(uint32_t)
MARL_FUZZ_KIND(int32_t)
MARL_FUZZ_KIND(uint64_t)
MARL_FUZZ_KIND(int64_t)
MARL_FUZZ_KIND(float)
MARL_FUZZ_KIND(double)
#undef MARL_FUZZ_KIND

struct Run
{
  marl_buffer_t in;
  marl_buffer_t out;
  // Per operation: what it read, then the input and output positions.
  std::vector<std::vector<uint8_t>> log;
};

template <typename T>
void append(std::vector<uint8_t> & entry, const T * values, size_t count)
{
  const uint8_t * bytes = reinterpret_cast<const uint8_t *>(values);
  entry.insert(entry.end(), bytes, bytes + count * sizeof(T));
}

// Reads one value, array or sequence of T and writes it back.
template <typename T>
bool value_op(Run & run, int shape, const marl_endianness_t * order, std::vector<uint8_t> & entry)
{
  T values[kMaxElements] = {};
  uint8_t sizing = 0;
  if (shape != 0 && !marl_deserialize_uint8_t(&run.in, &sizing)) {
    return false;
  }
  const size_t n = sizing % (kMaxElements + 1U);
  bool ok = false;
  if (shape == 0) {
    ok = Kind<T>::get(&run.in, order, values);
    if (ok) {
      append(entry, values, 1U);
      check(Kind<T>::put(&run.out, order, values[0]));
    }
  } else if (shape == 1) {
    ok = Kind<T>::get_array(&run.in, order, values, n);
    if (ok) {
      append(entry, values, n);
      check(Kind<T>::put_array(&run.out, order, values, n));
    }
  } else {
    uint32_t count = 0xFFFFFFFFU;
    ok = Kind<T>::get_sequence(&run.in, order, values, n, &count);
    if (ok) {
      check(count <= n);
      append(entry, &count, 1U);
      append(entry, values, count);
      check(Kind<T>::put_sequence(&run.out, order, values, count));
    }
  }
  if (ok) {
    // A bool object must never hold anything but 0 or 1.
    if constexpr (std::is_same<T, bool>::value) {
      for (const T & value : values) {
        uint8_t byte;
        std::memcpy(&byte, &value, 1U);
        check(byte <= 1U);
      }
    }
  }
  return ok;
}

bool string_op(Run & run, const marl_endianness_t * order, std::vector<uint8_t> & entry)
{
  uint8_t sizing = 0;
  if (!marl_deserialize_uint8_t(&run.in, &sizing)) {
    return false;
  }
  const size_t capacity = sizing % (kMaxElements + 1U);
  // Exactly `capacity` bytes on the heap, so that any overrun is caught.
  std::vector<char> text(capacity);
  const bool ok = order ? marl_deserialize_endian_string(&run.in, *order, text.data(), capacity)
                        : marl_deserialize_string(&run.in, text.data(), capacity);
  if (ok) {
    const size_t length = strnlen(text.data(), capacity);
    check(length < capacity);
    entry.insert(entry.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
    check(order ? marl_serialize_endian_string(&run.out, *order, text.data())
                : marl_serialize_string(&run.out, text.data()));
  }
  return ok;
}

// Runs operations until the input fails; returns the log.
void drive(Run & run)
{
  for (int i = 0; i < 256; ++i) {
    uint8_t selector = 0;
    if (!marl_deserialize_uint8_t(&run.in, &selector)) {
      return;
    }
    const int kind = selector % 37;
    const bool endian_form = (selector / 37) % 2 != 0;
    const marl_endianness_t argument =
      (selector / 74) % 2 != 0 ? MARL_BIG_ENDIANNESS : MARL_LITTLE_ENDIANNESS;
    const marl_endianness_t * order = endian_form ? &argument : nullptr;
    std::vector<uint8_t> entry;
    bool ok = false;
    if (kind == 36) {
      ok = string_op(run, order, entry);
    } else {
      const int shape = kind / 12;
      switch (kind % 12) {
        case 0: ok = value_op<char>(run, shape, order, entry); break;
        case 1: ok = value_op<bool>(run, shape, order, entry); break;
        case 2: ok = value_op<uint8_t>(run, shape, order, entry); break;
        case 3: ok = value_op<int8_t>(run, shape, order, entry); break;
        case 4: ok = value_op<uint16_t>(run, shape, order, entry); break;
        case 5: ok = value_op<int16_t>(run, shape, order, entry); break;
        case 6: ok = value_op<uint32_t>(run, shape, order, entry); break;
        case 7: ok = value_op<int32_t>(run, shape, order, entry); break;
        case 8: ok = value_op<uint64_t>(run, shape, order, entry); break;
        case 9: ok = value_op<int64_t>(run, shape, order, entry); break;
        case 10: ok = value_op<float>(run, shape, order, entry); break;
        default: ok = value_op<double>(run, shape, order, entry); break;
      }
    }
    check_cursor(run.in);
    check_cursor(run.out);
    check(ok == !run.in.error);
    check(!run.out.error);
    if (!ok) {
      return;
    }
    append(entry, &run.in.offset, 1U);
    append(entry, &run.out.offset, 1U);
    run.log.push_back(entry);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t * data, size_t size)
{
  if (size < 4U) {
    return 0;
  }
  const uint8_t flags = data[0];
  const marl_endianness_t order = (flags & 1U) != 0U ? MARL_BIG_ENDIANNESS : MARL_LITTLE_ENDIANNESS;
  const bool three = (flags & 2U) != 0U;
  const size_t out_first = data[3] % 16U;
  const uint8_t * stream = data + 4;
  const size_t length = size - 4U;

  // One block.
  std::vector<uint8_t> single_in(stream, stream + length);
  std::vector<uint8_t> single_out(1U << 16, 0U);
  Run single;
  marl_init_buffer_origin_offset_endian(&single.in, single_in.data(), single_in.size(), 0U, 0U, order);
  marl_init_buffer_origin_offset_endian(&single.out, single_out.data(), single_out.size(), 0U, 0U, order);
  drive(single);

  // The same bytes over two or three blocks. Output blocks after the first
  // hold at least 8 bytes, the most a straddling value may need.
  size_t a = length == 0U ? 0U : data[1] % (length + 1U);
  size_t b = three ? a + (length - a == 0U ? 0U : data[2] % (length - a + 1U)) : length;
  Chain chain_in;
  chain_in.blocks.emplace_back(stream, stream + a);
  chain_in.blocks.emplace_back(stream + a, stream + b);
  if (three) {
    chain_in.blocks.emplace_back(stream + b, stream + length);
  }
  Chain chain_out;
  chain_out.blocks.emplace_back(out_first, 0U);
  chain_out.blocks.emplace_back(8U + data[2] % 8U, 0U);
  chain_out.blocks.emplace_back(1U << 16, 0U);
  Run chained;
  chain_in.start(&chained.in, order);
  chain_out.start(&chained.out, order);
  drive(chained);

  // Blocks supplied by the callback are checked for room, so a tiny middle
  // block may stop the chained run early; up to there both runs agree.
  check(chained.log.size() <= single.log.size());
  for (size_t i = 0; i < chained.log.size(); ++i) {
    check(chained.log[i] == single.log[i]);
  }
  std::vector<uint8_t> joined;
  for (const auto & block : chain_out.blocks) {
    joined.insert(joined.end(), block.begin(), block.end());
  }
  const size_t written = chained.out.offset;
  check(written <= joined.size());
  if (chained.log.size() == single.log.size()) {
    check(written == single.out.offset);
  }
  check(written <= single.out.offset);
  check(std::memcmp(joined.data(), single_out.data(), written) == 0);
  return 0;
}
