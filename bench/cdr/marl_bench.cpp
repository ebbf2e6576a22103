// Serialize and deserialize costs of the CDR library, each beside a plain
// memcpy of the same bytes in the same direction. Ratio = marl time / memcpy
// time. The byte-order argument of the marl cases is 1 for little-endian
// (the machine's order) and 0 for big-endian.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "marl/marl.h"

namespace
{

// The baseline: one memcpy of `bytes` between two buffers laid out like the
// ones the marl case uses (a typed array and a byte block).
template <typename T>
void copy_bytes(benchmark::State & state, size_t count)
{
  std::vector<T> typed(count);
  std::vector<uint8_t> block(count * sizeof(T), 0x3F);
  const bool to_block = state.range(0) != 0;
  const size_t bytes = count * sizeof(T);
  for (auto _ : state) {
    void * dst = to_block ? static_cast<void *>(block.data()) : static_cast<void *>(typed.data());
    const void * src = to_block ? static_cast<const void *>(typed.data()) : static_cast<const void *>(block.data());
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
  std::vector<double> values(1000, 1.25);
  std::vector<uint8_t> block(8000);
  marl_buffer_t mb;
  for (auto _ : state) {
    marl_init_buffer_origin_offset_endian(&mb, block.data(), block.size(), 0U, 0U, order);
    benchmark::DoNotOptimize(marl_serialize_array_double(&mb, values.data(), values.size()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 8000));
}

void BM_Deserialize_Float64x1000(benchmark::State & state)
{
  const marl_endianness_t order = static_cast<marl_endianness_t>(state.range(0));
  std::vector<double> values(1000);
  std::vector<uint8_t> block(8000, 0x3F);
  marl_buffer_t mb;
  for (auto _ : state) {
    marl_init_buffer_origin_offset_endian(&mb, block.data(), block.size(), 0U, 0U, order);
    benchmark::DoNotOptimize(marl_deserialize_array_double(&mb, values.data(), values.size()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 8000));
}

// uint8[4096]
void BM_Memcpy_Uint8x4096(benchmark::State & state) { copy_bytes<uint8_t>(state, 4096U); }

void BM_Serialize_Uint8x4096(benchmark::State & state)
{
  std::vector<uint8_t> values(4096, 7);
  std::vector<uint8_t> block(4096);
  marl_buffer_t mb;
  for (auto _ : state) {
    marl_init_buffer(&mb, block.data(), block.size());
    benchmark::DoNotOptimize(marl_serialize_array_uint8_t(&mb, values.data(), values.size()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 4096));
}

void BM_Deserialize_Uint8x4096(benchmark::State & state)
{
  std::vector<uint8_t> values(4096);
  std::vector<uint8_t> block(4096, 7);
  marl_buffer_t mb;
  for (auto _ : state) {
    marl_init_buffer(&mb, block.data(), block.size());
    benchmark::DoNotOptimize(marl_deserialize_array_uint8_t(&mb, values.data(), values.size()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 4096));
}

// 1000 separate uint32_t values
void BM_Memcpy_Uint32x1000(benchmark::State & state) { copy_bytes<uint32_t>(state, 1000U); }

void BM_Serialize_Uint32Separately(benchmark::State & state)
{
  const marl_endianness_t order = static_cast<marl_endianness_t>(state.range(0));
  std::vector<uint32_t> values(1000, 0x01020304U);
  std::vector<uint8_t> block(4000);
  marl_buffer_t mb;
  for (auto _ : state) {
    marl_init_buffer_origin_offset_endian(&mb, block.data(), block.size(), 0U, 0U, order);
    bool ok = true;
    for (uint32_t value : values) {
      ok = marl_serialize_uint32_t(&mb, value) && ok;
    }
    benchmark::DoNotOptimize(ok);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 4000));
}

void BM_Deserialize_Uint32Separately(benchmark::State & state)
{
  const marl_endianness_t order = static_cast<marl_endianness_t>(state.range(0));
  std::vector<uint32_t> values(1000);
  std::vector<uint8_t> block(4000, 1);
  marl_buffer_t mb;
  for (auto _ : state) {
    marl_init_buffer_origin_offset_endian(&mb, block.data(), block.size(), 0U, 0U, order);
    bool ok = true;
    for (uint32_t & value : values) {
      ok = marl_deserialize_uint32_t(&mb, &value) && ok;
    }
    benchmark::DoNotOptimize(ok);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 4000));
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
  marl_serialize_string(&mb, text.data());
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
BENCHMARK(BM_Memcpy_String64)->Arg(1)->Arg(0);
BENCHMARK(BM_Serialize_String64);
BENCHMARK(BM_Deserialize_String64);
