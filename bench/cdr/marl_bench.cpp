// Serialize and deserialize costs of the CDR library, each beside a plain
// memcpy of the same bytes. Ratio = marl time / memcpy time.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "marl/marl.h"

namespace
{

void copy_bytes(benchmark::State & state, size_t bytes)
{
  std::vector<uint8_t> from(bytes, 0x5A);
  std::vector<uint8_t> to(bytes);
  for (auto _ : state) {
    uint8_t * dst = to.data();
    const uint8_t * src = from.data();
    benchmark::DoNotOptimize(dst);
    benchmark::DoNotOptimize(src);
    std::memcpy(dst, src, bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// float64[1000]
void BM_Memcpy_Float64x1000(benchmark::State & state) { copy_bytes(state, 8000U); }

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
void BM_Memcpy_Uint8x4096(benchmark::State & state) { copy_bytes(state, 4096U); }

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
void BM_Memcpy_Uint32x1000(benchmark::State & state) { copy_bytes(state, 4000U); }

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
void BM_Memcpy_String64(benchmark::State & state) { copy_bytes(state, 65U); }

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

BENCHMARK(BM_Memcpy_Float64x1000);
BENCHMARK(BM_Serialize_Float64x1000)->Arg(MARL_LITTLE_ENDIANNESS)->Arg(MARL_BIG_ENDIANNESS);
BENCHMARK(BM_Deserialize_Float64x1000)->Arg(MARL_LITTLE_ENDIANNESS)->Arg(MARL_BIG_ENDIANNESS);
BENCHMARK(BM_Memcpy_Uint8x4096);
BENCHMARK(BM_Serialize_Uint8x4096);
BENCHMARK(BM_Deserialize_Uint8x4096);
BENCHMARK(BM_Memcpy_Uint32x1000);
BENCHMARK(BM_Serialize_Uint32Separately)->Arg(MARL_LITTLE_ENDIANNESS)->Arg(MARL_BIG_ENDIANNESS);
BENCHMARK(BM_Deserialize_Uint32Separately)->Arg(MARL_LITTLE_ENDIANNESS)->Arg(MARL_BIG_ENDIANNESS);
BENCHMARK(BM_Memcpy_String64);
BENCHMARK(BM_Serialize_String64);
BENCHMARK(BM_Deserialize_String64);
