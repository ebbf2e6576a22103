// Byte-swapped copies of arrays, for streams in the other byte order than the
// machine's. One pass over the bytes: 128 bytes a round with AVX2 where the
// processor has it (chosen when the program first swaps), else 16 at a time
// with SSE2 (the x86-64 baseline), else a plain loop that compilers vectorise
// wherever the target has a byte shuffle (NEON, for one).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bulk.hpp"
#include "codec.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MARL_SWAP_X86 1
#include <immintrin.h>
#endif

namespace marl_detail
{

namespace
{

template <size_t N>
void swap_tail(uint8_t * to, const uint8_t * from, size_t count)
{
  using U = typename unsigned_of<N>::type;
  for (size_t i = 0; i < count; ++i) {
    U bits;
    std::memcpy(&bits, from + i * N, N);
    bits = byte_swap(bits);
    std::memcpy(to + i * N, &bits, N);
  }
}

#if MARL_SWAP_X86

// The byte swap of every N-byte element in 16 bytes, in SSE2, which has no
// byte shuffle: the two bytes of each 16-bit word trade places by shifts,
// then the words of each element are reversed.
template <size_t N> __m128i swap_lanes(__m128i v);
template <> __m128i swap_lanes<2>(__m128i v)
{
  return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
}
template <> __m128i swap_lanes<4>(__m128i v)
{
  v = swap_lanes<2>(v);
  v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
  return _mm_shufflehi_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
}
template <> __m128i swap_lanes<8>(__m128i v)
{
  v = swap_lanes<2>(v);
  v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
  return _mm_shufflehi_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
}

template <size_t N>
size_t swap_sse2(uint8_t * to, const uint8_t * from, size_t count)
{
  constexpr size_t kPerVector = 16U / N;
  size_t i = 0;
  for (; i + kPerVector <= count; i += kPerVector) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i * N));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i * N), swap_lanes<N>(v));
  }
  return i;
}

// Where each byte of an N-byte element goes, in each 16-byte half.
template <size_t N> struct Reverse;
template <> struct Reverse<2>
{
  alignas(32) static constexpr uint8_t kMask[32] = {
    1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14,
    1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14};
};
template <> struct Reverse<4>
{
  alignas(32) static constexpr uint8_t kMask[32] = {
    3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12,
    3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12};
};
template <> struct Reverse<8>
{
  alignas(32) static constexpr uint8_t kMask[32] = {
    7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8,
    7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8};
};

// Four vectors a round: with one vector a round the loop ran at half the
// speed of a plain copy of the same bytes; four loads ahead of their stores
// keep the load and store ports busy.
template <size_t N>
__attribute__((target("avx2"))) size_t swap_avx2(uint8_t * to, const uint8_t * from, size_t count)
{
  constexpr size_t kPerVector = 32U / N;
  const __m256i mask = _mm256_load_si256(reinterpret_cast<const __m256i *>(Reverse<N>::kMask));
  const auto * in = reinterpret_cast<const __m256i *>(from);
  auto * out = reinterpret_cast<__m256i *>(to);
  const size_t vectors = count / kPerVector;
  size_t v = 0;
  for (; v + 4U <= vectors; v += 4U) {
    const __m256i v0 = _mm256_loadu_si256(in + v);
    const __m256i v1 = _mm256_loadu_si256(in + v + 1U);
    const __m256i v2 = _mm256_loadu_si256(in + v + 2U);
    const __m256i v3 = _mm256_loadu_si256(in + v + 3U);
    _mm256_storeu_si256(out + v, _mm256_shuffle_epi8(v0, mask));
    _mm256_storeu_si256(out + v + 1U, _mm256_shuffle_epi8(v1, mask));
    _mm256_storeu_si256(out + v + 2U, _mm256_shuffle_epi8(v2, mask));
    _mm256_storeu_si256(out + v + 3U, _mm256_shuffle_epi8(v3, mask));
  }
  for (; v < vectors; ++v) {
    _mm256_storeu_si256(out + v, _mm256_shuffle_epi8(_mm256_loadu_si256(in + v), mask));
  }
  return v * kPerVector;
}

// Asked once; every thread that asks first gets the same answer.
bool has_avx2()
{
  static std::atomic<int> known{0};  // 0 not asked yet, 1 yes, 2 no
  int state = known.load(std::memory_order_relaxed);
  if (state == 0) {
    __builtin_cpu_init();
    state = __builtin_cpu_supports("avx2") ? 1 : 2;
    known.store(state, std::memory_order_relaxed);
  }
  return state == 1;
}

#endif  // MARL_SWAP_X86

template <size_t N>
void swap(uint8_t * to, const uint8_t * from, size_t count)
{
  size_t done = 0;
#if MARL_SWAP_X86
  // Below a few vectors the choice costs more than it saves.
  if (count * N >= 128U && has_avx2()) {
    done = swap_avx2<N>(to, from, count);
  }
  done += swap_sse2<N>(to + done * N, from + done * N, count - done);
#endif
  swap_tail<N>(to + done * N, from + done * N, count - done);
}

}  // namespace

void swap_elements(uint8_t * to, const uint8_t * from, size_t count, size_t size)
{
  switch (size) {
    case 2U: swap<2>(to, from, count); break;
    case 4U: swap<4>(to, from, count); break;
    case 8U: swap<8>(to, from, count); break;
    default: break;
  }
}

}  // namespace marl_detail
