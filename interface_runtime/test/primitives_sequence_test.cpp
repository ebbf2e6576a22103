/*
 * Runs the same checks on the init, fini, are_equal and copy functions of every primitive sequence
 * kind in the type list, then adds checks for the floating-point ones. Ops maps a record type to
 * its C functions, and the typed fixture builds sample data through it. Many tests hold a
 * DefaultAllocatorScope, whose counters show whether a call allocated or leaked and which can make
 * allocation fail. A sequence made by a test owns its array until the test calls fini.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "zal_testing/default_allocator_scope.hpp"
#include "zalidl_runtime/primitives_sequence.h"

namespace
{

using zal_testing::DefaultAllocatorScope;

// The four functions of each record, reached by the record's type.
template <typename Sequence>
struct Ops;
// Builds one specialisation per kind from the record's name and element type. The list macro calls
// it for each kind, so the names of the four functions are pasted together and not written out.
#define ZALIDL_TEST_OPS(STRUCT_NAME, TYPE_NAME) \
  template <> \
  struct Ops<zalidl_runtime_c__##STRUCT_NAME##__Sequence> \
  { \
    using Element = TYPE_NAME; \
    static constexpr const char * kName = #STRUCT_NAME; \
    static constexpr auto init = &zalidl_runtime_c__##STRUCT_NAME##__Sequence__init; \
    static constexpr auto fini = &zalidl_runtime_c__##STRUCT_NAME##__Sequence__fini; \
    static constexpr auto are_equal = &zalidl_runtime_c__##STRUCT_NAME##__Sequence__are_equal; \
    static constexpr auto copy = &zalidl_runtime_c__##STRUCT_NAME##__Sequence__copy; \
  };
ZALIDL_RUNTIME_C__FOR_EACH_PRIMITIVE_SEQUENCE(ZALIDL_TEST_OPS)
#undef ZALIDL_TEST_OPS

// Element sizes of the kinds, as the interface types' layouts rely on them.
static_assert(sizeof(*zalidl_runtime_c__wchar__Sequence{}.data) == 2);
// The operand of sizeof is not evaluated, so the null data pointer is never followed.
static_assert(sizeof(*zalidl_runtime_c__char__Sequence{}.data) == 1);
static_assert(sizeof(*zalidl_runtime_c__float32__Sequence{}.data) == 4);
static_assert(sizeof(*zalidl_runtime_c__float64__Sequence{}.data) == 8);
static_assert(std::is_same_v<decltype(zalidl_runtime_c__boolean__Sequence{}.data), bool *>);
static_assert(std::is_same_v<decltype(zalidl_runtime_c__byte__Sequence{}.data), uint8_t *>);

template <typename Sequence>
class PrimitiveSequence : public ::testing::Test
{
protected:
  using O = Ops<Sequence>;
  using E = typename O::Element;

  // Tests use only 0 and 1, the two values that stay distinct in every element type, bool
  // included.
  static E value(int k) { return static_cast<E>(k); }

  // A sequence of n elements holding 1, 0, 1, 0, ...
  static Sequence filled(size_t n)
  {
    // The record is returned by value, but only its pointer is copied, so the caller takes over
    // the array and must call fini. EXPECT is used because a fatal ASSERT cannot return from a
    // function with a result.
    Sequence s{};
    EXPECT_TRUE(O::init(&s, n));
    for (size_t i = 0; i < n; ++i) {
      s.data[i] = value(i % 2 == 0 ? 1 : 0);
    }
    return s;
  }
};

using AllPrimitiveSequences = ::testing::Types<zalidl_runtime_c__float__Sequence,
  zalidl_runtime_c__double__Sequence, zalidl_runtime_c__long_double__Sequence,
  zalidl_runtime_c__char__Sequence, zalidl_runtime_c__wchar__Sequence,
  zalidl_runtime_c__boolean__Sequence, zalidl_runtime_c__octet__Sequence,
  zalidl_runtime_c__uint8__Sequence, zalidl_runtime_c__int8__Sequence,
  zalidl_runtime_c__uint16__Sequence, zalidl_runtime_c__int16__Sequence,
  zalidl_runtime_c__uint32__Sequence, zalidl_runtime_c__int32__Sequence,
  zalidl_runtime_c__uint64__Sequence, zalidl_runtime_c__int64__Sequence,
  zalidl_runtime_c__bool__Sequence, zalidl_runtime_c__byte__Sequence,
  zalidl_runtime_c__float32__Sequence, zalidl_runtime_c__float64__Sequence>;
// Puts the kind's name into the test name in place of a bare index.
struct KindName
{
  template <typename Sequence>
  static std::string GetName(int) { return Ops<Sequence>::kName; }
};
TYPED_TEST_SUITE(PrimitiveSequence, AllPrimitiveSequences, KindName);

TYPED_TEST(PrimitiveSequence, InitWithZeroGivesNoDataAndFiniLeavesItAlone)
{
  using O = typename TestFixture::O;
  DefaultAllocatorScope scope;
  TypeParam s{};
  ASSERT_TRUE(O::init(&s, 0));
  EXPECT_EQ(s.data, nullptr);
  EXPECT_EQ(s.size, 0u);
  EXPECT_EQ(s.capacity, 0u);
  O::fini(&s);
  EXPECT_EQ(s.data, nullptr);
  // Size 0 must succeed without asking the allocator for anything, which is why null data here is
  // no failure.
  EXPECT_EQ(scope.counting.allocations, 0);
  EXPECT_FALSE(O::init(nullptr, 3));
  O::fini(nullptr);
}

TYPED_TEST(PrimitiveSequence, InitAllocatesExactlyAndFiniReleases)
{
  using O = typename TestFixture::O;
  using E = typename TestFixture::E;
  DefaultAllocatorScope scope;
  TypeParam s{};
  ASSERT_TRUE(O::init(&s, 7));
  ASSERT_NE(s.data, nullptr);
  EXPECT_EQ(s.size, 7u);
  EXPECT_EQ(s.capacity, 7u);
  // One live block for seven elements: the array is a single allocation.
  EXPECT_EQ(scope.counting.live, 1);
  s.data[6] = TestFixture::value(1);  // all seven are writable (ASan checks)
  EXPECT_EQ(s.data[6], E(TestFixture::value(1)));
  O::fini(&s);
  EXPECT_EQ(s.data, nullptr);
  EXPECT_EQ(s.size, 0u);
  EXPECT_EQ(s.capacity, 0u);
  EXPECT_EQ(scope.counting.live, 0);
}

TYPED_TEST(PrimitiveSequence, InitGivesZeroElementsWhateverTheHeapHeld)
{
  using O = typename TestFixture::O;
  using E = typename TestFixture::E;
  DefaultAllocatorScope scope;
  // 0xA5 in a bool is neither false nor true: the bytes are read as bytes.
  scope.counting.fill_byte = 0xA5;
  TypeParam s{};
  ASSERT_TRUE(O::init(&s, 5));
  const uint8_t * bytes = reinterpret_cast<const uint8_t *>(s.data);
  // Covers the whole array, so padding inside an element must be zero too. For a 2-byte kind that
  // is 10 bytes.
  for (size_t i = 0; i < 5 * sizeof(E); ++i) {
    EXPECT_EQ(bytes[i], 0u) << "byte " << i;
  }
  O::fini(&s);
}

TYPED_TEST(PrimitiveSequence, InitThatCannotAllocateLeavesTheRecordUnchanged)
{
  using O = typename TestFixture::O;
  using E = typename TestFixture::E;
  DefaultAllocatorScope scope;
  E element{};
  // The record points at a local variable, which makes any change visible. It is never passed to
  // fini, because that memory did not come from the allocator.
  TypeParam s{&element, 1, 1};
  scope.counting.fail_after(0);
  EXPECT_FALSE(O::init(&s, 4));
  EXPECT_EQ(s.data, &element);
  EXPECT_EQ(s.size, 1u);
  EXPECT_EQ(s.capacity, 1u);
  // One-byte kinds are left out: for them SIZE_MAX / 1 + 1 wraps to 0, which is a valid request
  // for an empty sequence.
  if constexpr (sizeof(E) > 1) {
    // n x sizeof(element) would wrap: refused before anything is allocated.
    const long before = scope.counting.allocations;
    // The smallest count that overflows. With 4-byte elements and a 64-bit size_t it is 2^62, and
    // the product 2^64 would wrap to 0 and look like a tiny request.
    EXPECT_FALSE(O::init(&s, SIZE_MAX / sizeof(E) + 1));
    EXPECT_FALSE(O::init(&s, SIZE_MAX));
    EXPECT_EQ(scope.counting.allocations, before);
    EXPECT_EQ(s.data, &element);
  }
}

TYPED_TEST(PrimitiveSequence, AreEqualComparesSizesThenValues)
{
  using O = typename TestFixture::O;
  TypeParam a = TestFixture::filled(3);
  TypeParam b = TestFixture::filled(3);
  TypeParam empty1{};
  TypeParam empty2{};
  EXPECT_TRUE(O::are_equal(&a, &b));
  EXPECT_TRUE(O::are_equal(&empty1, &empty2));
  EXPECT_FALSE(O::are_equal(&a, &empty1));
  EXPECT_FALSE(O::are_equal(&a, nullptr));
  EXPECT_FALSE(O::are_equal(nullptr, &a));
  // The values were 1, 0, 1, so only the last element differs now; a comparison that stopped early
  // would miss it.
  b.data[2] = TestFixture::value(0);
  EXPECT_FALSE(O::are_equal(&a, &b));
  // Two empty sequences are equal whatever their capacities.
  TypeParam c = TestFixture::filled(2);
  // Size 0 with a block and capacity 2 still counts as empty. The size is put back before fini.
  c.size = 0;
  EXPECT_TRUE(O::are_equal(&c, &empty1));
  c.size = 2;
  O::fini(&a);
  O::fini(&b);
  O::fini(&c);
}

TYPED_TEST(PrimitiveSequence, AreEqualOfDifferentSizesReadsNoElement)
{
  using O = typename TestFixture::O;
  // No data behind either: reading an element would crash.
  TypeParam two{nullptr, 2, 0};
  TypeParam three{nullptr, 3, 0};
  EXPECT_FALSE(O::are_equal(&two, &three));
}

TYPED_TEST(PrimitiveSequence, CopyIntoLargerCapacityKeepsTheBlock)
{
  using O = typename TestFixture::O;
  DefaultAllocatorScope scope;
  TypeParam in = TestFixture::filled(3);
  TypeParam out{};
  ASSERT_TRUE(O::init(&out, 5));
  auto * const block = out.data;
  // Taken after the setup, so that only allocations made by copy would show up.
  const long allocations = scope.counting.allocations;
  ASSERT_TRUE(O::copy(&in, &out));
  EXPECT_EQ(out.data, block);
  EXPECT_EQ(out.size, 3u);
  // Capacity stays 5 while size drops to 3; it describes the block, not the contents.
  EXPECT_EQ(out.capacity, 5u);
  EXPECT_EQ(scope.counting.allocations, allocations);
  EXPECT_TRUE(O::are_equal(&in, &out));
  O::fini(&in);
  O::fini(&out);
  EXPECT_EQ(scope.counting.live, 0);
}

TYPED_TEST(PrimitiveSequence, CopyIntoSmallerCapacityGrowsToExactlyTheInputSize)
{
  using O = typename TestFixture::O;
  DefaultAllocatorScope scope;
  TypeParam in = TestFixture::filled(3);
  TypeParam out{};
  ASSERT_TRUE(O::init(&out, 2));
  ASSERT_TRUE(O::copy(&in, &out));
  EXPECT_EQ(out.size, 3u);
  // Growth is exact, from 2 to 3, with no spare room added.
  EXPECT_EQ(out.capacity, 3u);
  // The elements are copied, not shared, so each record can be released on its own.
  EXPECT_NE(out.data, in.data);
  EXPECT_TRUE(O::are_equal(&in, &out));
  TypeParam none{};
  ASSERT_TRUE(O::copy(&in, &none));  // from no data at all
  EXPECT_EQ(none.capacity, 3u);
  EXPECT_TRUE(O::are_equal(&in, &none));
  O::fini(&in);
  O::fini(&out);
  O::fini(&none);
  EXPECT_EQ(scope.counting.live, 0);
}

TYPED_TEST(PrimitiveSequence, CopyOfAnEmptyInputSetsSizeZeroAndKeepsCapacity)
{
  using O = typename TestFixture::O;
  TypeParam in{};
  TypeParam out = TestFixture::filled(4);
  auto * const block = out.data;
  ASSERT_TRUE(O::copy(&in, &out));
  EXPECT_EQ(out.size, 0u);
  EXPECT_EQ(out.capacity, 4u);
  // The block is kept for later use, and it still has to be released by fini below.
  EXPECT_EQ(out.data, block);
  O::fini(&out);
}

TYPED_TEST(PrimitiveSequence, CopyThatCannotGrowLeavesTheOutputUnchanged)
{
  using O = typename TestFixture::O;
  DefaultAllocatorScope scope;
  TypeParam in = TestFixture::filled(6);
  TypeParam out = TestFixture::filled(2);
  auto * const block = out.data;
  // Switched on only after both sequences exist, so the first allocation to fail is the growth
  // from 2 to 6.
  scope.counting.fail_after(0);
  EXPECT_FALSE(O::copy(&in, &out));
  EXPECT_EQ(out.data, block);
  EXPECT_EQ(out.size, 2u);
  EXPECT_EQ(out.capacity, 2u);
  // Null arguments return false and leave the other record usable, as the fini calls below need.
  EXPECT_FALSE(O::copy(nullptr, &out));
  EXPECT_FALSE(O::copy(&in, nullptr));
  O::fini(&in);
  O::fini(&out);
  EXPECT_EQ(scope.counting.live, 0);
}

TYPED_TEST(PrimitiveSequence, CopyOntoItselfChangesNothing)
{
  using O = typename TestFixture::O;
  DefaultAllocatorScope scope;
  TypeParam s = TestFixture::filled(3);
  auto * const block = s.data;
  const long allocations = scope.counting.allocations;
  // Source and target are the same record, so the copy must succeed without replacing the block it
  // would read from.
  EXPECT_TRUE(O::copy(&s, &s));
  EXPECT_EQ(s.data, block);
  EXPECT_EQ(s.size, 3u);
  EXPECT_EQ(s.capacity, 3u);
  EXPECT_EQ(scope.counting.allocations, allocations);
  O::fini(&s);
}

// ---- Floating-point kinds compare with IEEE equality

template <typename Sequence>
class FloatingSequence : public PrimitiveSequence<Sequence>
{
};
using FloatingSequences = ::testing::Types<zalidl_runtime_c__float__Sequence,
  zalidl_runtime_c__double__Sequence, zalidl_runtime_c__long_double__Sequence,
  zalidl_runtime_c__float32__Sequence, zalidl_runtime_c__float64__Sequence>;
TYPED_TEST_SUITE(FloatingSequence, FloatingSequences, KindName);

TYPED_TEST(FloatingSequence, NaNEqualsNothingNotEvenItself)
{
  using O = typename TestFixture::O;
  using E = typename TestFixture::E;
  TypeParam a = TestFixture::filled(1);
  TypeParam b = TestFixture::filled(1);
  a.data[0] = std::numeric_limits<E>::quiet_NaN();
  std::memcpy(b.data, a.data, sizeof(E));  // the very same bits
  EXPECT_FALSE(O::are_equal(&a, &b));
  // Comparing a record with itself must still look at the elements; a shortcut on equal pointers
  // would return true here. The byte copy above rules out a plain memory comparison in the same
  // way.
  EXPECT_FALSE(O::are_equal(&a, &a));
  O::fini(&a);
  O::fini(&b);
}

TYPED_TEST(FloatingSequence, PositiveAndNegativeZeroAreEqual)
{
  using O = typename TestFixture::O;
  using E = typename TestFixture::E;
  TypeParam a = TestFixture::filled(2);
  TypeParam b = TestFixture::filled(2);
  a.data[1] = E(0.0);
  b.data[1] = -E(0.0);
  // Confirms that a negative zero was really stored; otherwise the comparison would prove nothing.
  // The two zeros differ in their sign bit, so equality has to come from comparing values.
  ASSERT_TRUE(std::signbit(b.data[1]));
  EXPECT_TRUE(O::are_equal(&a, &b));
  O::fini(&a);
  O::fini(&b);
}

TEST(LongDoubleSequence, EqualValuesAreEqualWhateverTheirPaddingBytes)
{
  zalidl_runtime_c__long_double__Sequence a{};
  zalidl_runtime_c__long_double__Sequence b{};
  ASSERT_TRUE(zalidl_runtime_c__long_double__Sequence__init(&a, 2));
  ASSERT_TRUE(zalidl_runtime_c__long_double__Sequence__init(&b, 2));
  // Where long double has unused bytes, as the 80-bit x86 format does, storing a value may leave
  // them as they were. Different fill patterns then give equal values with unequal bytes, which a
  // byte comparison would reject.
  std::memset(a.data, 0xAA, 2 * sizeof(long double));
  std::memset(b.data, 0x00, 2 * sizeof(long double));
  const long double values[] = {1.5L, -3.25e100L};
  for (size_t i = 0; i < 2; ++i) {
    a.data[i] = values[i];
    b.data[i] = values[i];
  }
  EXPECT_TRUE(zalidl_runtime_c__long_double__Sequence__are_equal(&a, &b));
  // Only the second element changes, from -3.25e100 to -3.5e100, so the comparison must go past
  // the equal first one.
  b.data[1] = -3.5e100L;
  EXPECT_FALSE(zalidl_runtime_c__long_double__Sequence__are_equal(&a, &b));
  zalidl_runtime_c__long_double__Sequence__fini(&a);
  zalidl_runtime_c__long_double__Sequence__fini(&b);
}

}  // namespace
