// Serialize and deserialize costs of the CDR library, each beside a plain
// memcpy of the same bytes in the same direction. Ratio = marl time / memcpy
// time. The byte-order argument of the marl cases is 1 for little-endian
// (the machine's order) and 0 for big-endian.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "marl/marl.h"

namespace
{

// A typed array and a byte block of the same size in one allocation. The
// block starts 2 KiB past a 4 KiB boundary from the array: two buffers whose
// addresses agree in their low 12 bits make the processor take each load for
// one that may depend on an earlier store (4 KiB aliasing), which slows the
// copy by several times and would measure the layout, not the code.
template <typename T>
struct Blocks
{
  static constexpr size_t kPage = 4096u;

  Blocks(size_t count, T value, uint8_t fill)
  : bytes(count * sizeof(T)),
    storage(2u * ((bytes + kPage - 1u) / kPage) * kPage + kPage / 2u + 64u + kPage)
  {
    uint8_t * base = storage.data();
    base += (64u - reinterpret_cast<uintptr_t>(base) % 64u) % 64u;
    for (size_t i = 0; i < count; ++i) {
      new (base + i * sizeof(T)) T(value);
    }
    typed = reinterpret_cast<T *>(base);
    block = base + ((bytes + kPage - 1u) / kPage) * kPage + kPage / 2u;
    std::memset(block, fill, bytes);
  }

  size_t bytes;
  std::vector<uint8_t> storage;
  T * typed = nullptr;
  uint8_t * block = nullptr;
};

// The baseline: one memcpy of `bytes` between a typed array and a byte block
// laid out as in the marl cases.
template <typename T>
void copy_bytes(benchmark::State & state, size_t count)
{
  Blocks<T> blocks(count, T{}, 0x3F);
  const bool to_block = state.range(0) != 0;
  const size_t bytes = blocks.bytes;
  for (auto _ : state) {
    void * dst = to_block ? static_cast<void *>(blocks.block) : static_cast<void *>(blocks.typed);
    const void * src = to_block ? static_cast<const void *>(blocks.typed) : static_cast<const void *>(blocks.block);
    benchmark::DoNotOptimize(dst);
    benchmark::DoNotOptimize(src);
    std::memcpy(dst, src, bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// float64[1000]
void BM_Memcpy_Float64x1000(benchmark::State & state) { copy_bytes<double>(state, 1000U); }

void BM_Serialize_Float64x1000(benchmark::State & state)
{
  const marl_endianness_t order = static_cast<marl_endianness_t>(state.range(0));
  Blocks<double> blocks(1000U, 1.25, 0);
  marl_buffer_t mb;
  for (auto _ : state) {
    marl_init_buffer_origin_offset_endian(&mb, blocks.block, blocks.bytes, 0U, 0U, order);
    benchmark::DoNotOptimize(marl_serialize_array_double(&mb, blocks.typed, 1000U));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * blocks.bytes));
}

void BM_Deserialize_Float64x1000(benchmark::State & state)
{
  const marl_endianness_t order = static_cast<marl_endianness_t>(state.range(0));
  Blocks<double> blocks(1000U, 0.0, 0x3F);
  marl_buffer_t mb;
  for (auto _ : state) {
    marl_init_buffer_origin_offset_endian(&mb, blocks.block, blocks.bytes, 0U, 0U, order);
    benchmark::DoNotOptimize(marl_deserialize_array_double(&mb, blocks.typed, 1000U));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * blocks.bytes));
}

// uint8[4096]
void BM_Memcpy_Uint8x4096(benchmark::State & state) { copy_bytes<uint8_t>(state, 4096U); }

void BM_Serialize_Uint8x4096(benchmark::State & state)
{
  Blocks<uint8_t> blocks(4096U, 7U, 0);
  marl_buffer_t mb;
  for (auto _ : state) {
    marl_init_buffer(&mb, blocks.block, blocks.bytes);
    benchmark::DoNotOptimize(marl_serialize_array_uint8_t(&mb, blocks.typed, 4096U));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * blocks.bytes));
}

void BM_Deserialize_Uint8x4096(benchmark::State & state)
{
  Blocks<uint8_t> blocks(4096U, 0U, 7);
  marl_buffer_t mb;
  for (auto _ : state) {
    marl_init_buffer(&mb, blocks.block, blocks.bytes);
    benchmark::DoNotOptimize(marl_deserialize_array_uint8_t(&mb, blocks.typed, 4096U));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * blocks.bytes));
}

// 1000 separate uint32_t values
void BM_Memcpy_Uint32x1000(benchmark::State & state) { copy_bytes<uint32_t>(state, 1000U); }

void BM_Serialize_Uint32Separately(benchmark::State & state)
{
  const marl_endianness_t order = static_cast<marl_endianness_t>(state.range(0));
  Blocks<uint32_t> blocks(1000U, 0x01020304U, 0);
  marl_buffer_t mb;
  for (auto _ : state) {
    marl_init_buffer_origin_offset_endian(&mb, blocks.block, blocks.bytes, 0U, 0U, order);
    bool ok = true;
    for (size_t i = 0; i < 1000U; ++i) {
      ok = marl_serialize_uint32_t(&mb, blocks.typed[i]) && ok;
    }
    benchmark::DoNotOptimize(ok);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * blocks.bytes));
}

void BM_Deserialize_Uint32Separately(benchmark::State & state)
{
  const marl_endianness_t order = static_cast<marl_endianness_t>(state.range(0));
  Blocks<uint32_t> blocks(1000U, 0U, 1);
  marl_buffer_t mb;
  for (auto _ : state) {
    marl_init_buffer_origin_offset_endian(&mb, blocks.block, blocks.bytes, 0U, 0U, order);
    bool ok = true;
    for (size_t i = 0; i < 1000U; ++i) {
      ok = marl_deserialize_uint32_t(&mb, &blocks.typed[i]) && ok;
    }
    benchmark::DoNotOptimize(ok);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * blocks.bytes));
}

// The same through a cursor, as generated code writes and reads.
void BM_SerializeCursor_Uint32Separately(benchmark::State & state)
{
  const marl_endianness_t order = static_cast<marl_endianness_t>(state.range(0));
  Blocks<uint32_t> blocks(1000U, 0x01020304U, 0);
  marl_buffer_t mb;
  for (auto _ : state) {
    marl_init_buffer_origin_offset_endian(&mb, blocks.block, blocks.bytes, 0U, 0U, order);
    marl_cursor_t cursor;
    marl_cursor_begin(&cursor, &mb);
    bool ok = true;
    for (size_t i = 0; i < 1000U; ++i) {
      ok = marl_cursor_serialize_uint32_t(&cursor, blocks.typed[i]) && ok;
    }
    ok = marl_cursor_end(&cursor) && ok;
    benchmark::DoNotOptimize(ok);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * blocks.bytes));
}

void BM_DeserializeCursor_Uint32Separately(benchmark::State & state)
{
  const marl_endianness_t order = static_cast<marl_endianness_t>(state.range(0));
  Blocks<uint32_t> blocks(1000U, 0U, 1);
  marl_buffer_t mb;
  for (auto _ : state) {
    marl_init_buffer_origin_offset_endian(&mb, blocks.block, blocks.bytes, 0U, 0U, order);
    marl_cursor_t cursor;
    marl_cursor_begin(&cursor, &mb);
    bool ok = true;
    for (size_t i = 0; i < 1000U; ++i) {
      ok = marl_cursor_deserialize_uint32_t(&cursor, &blocks.typed[i]) && ok;
    }
    ok = marl_cursor_end(&cursor) && ok;
    benchmark::DoNotOptimize(ok);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * blocks.bytes));
}

// A 64-character string: 4 bytes of count and 65 bytes of text on the wire.
void BM_Memcpy_String64(benchmark::State & state) { copy_bytes<char>(state, 65U); }

void BM_Serialize_String64(benchmark::State & state)
{
  const std::vector<char> text = [] {
    std::vector<char> t(65, 'a');
    t[64] = '\0';
    return t;
  }();
  std::vector<uint8_t> block(128);
  marl_buffer_t mb;
  for (auto _ : state) {
    marl_init_buffer(&mb, block.data(), block.size());
    benchmark::DoNotOptimize(marl_serialize_string(&mb, text.data()));
    benchmark::ClobberMemory();
  }
}

void BM_Deserialize_String64(benchmark::State & state)
{
  std::vector<uint8_t> block(128, 'a');
  marl_buffer_t mb;
  marl_init_buffer(&mb, block.data(), block.size());
  std::vector<char> text(65, 'a');
  text[64] = '\0';
  if (!marl_serialize_string(&mb, text.data())) {
    state.SkipWithError("the block does not hold the text");
    return;
  }
  std::vector<char> read(65);
  for (auto _ : state) {
    marl_init_buffer(&mb, block.data(), block.size());
    benchmark::DoNotOptimize(marl_deserialize_string(&mb, read.data(), read.size()));
    benchmark::ClobberMemory();
  }
}

}  // namespace

// Memcpy cases: argument 1 copies into the byte block (beside serialize),
// 0 out of it (beside deserialize).
BENCHMARK(BM_Memcpy_Float64x1000)->Arg(1)->Arg(0);
BENCHMARK(BM_Serialize_Float64x1000)->Arg(MARL_LITTLE_ENDIANNESS)->Arg(MARL_BIG_ENDIANNESS);
BENCHMARK(BM_Deserialize_Float64x1000)->Arg(MARL_LITTLE_ENDIANNESS)->Arg(MARL_BIG_ENDIANNESS);
BENCHMARK(BM_Memcpy_Uint8x4096)->Arg(1)->Arg(0);
BENCHMARK(BM_Serialize_Uint8x4096);
BENCHMARK(BM_Deserialize_Uint8x4096);
BENCHMARK(BM_Memcpy_Uint32x1000)->Arg(1)->Arg(0);
BENCHMARK(BM_Serialize_Uint32Separately)->Arg(MARL_LITTLE_ENDIANNESS)->Arg(MARL_BIG_ENDIANNESS);
BENCHMARK(BM_Deserialize_Uint32Separately)->Arg(MARL_LITTLE_ENDIANNESS)->Arg(MARL_BIG_ENDIANNESS);
BENCHMARK(BM_SerializeCursor_Uint32Separately)->Arg(MARL_LITTLE_ENDIANNESS)->Arg(MARL_BIG_ENDIANNESS);
BENCHMARK(BM_DeserializeCursor_Uint32Separately)->Arg(MARL_LITTLE_ENDIANNESS)->Arg(MARL_BIG_ENDIANNESS);
BENCHMARK(BM_Memcpy_String64)->Arg(1)->Arg(0);
BENCHMARK(BM_Serialize_String64);
BENCHMARK(BM_Deserialize_String64);
