/*
 * Checks the runtime's narrow and 16-bit string records: how init, assign, resize, copy and fini
 * change data, size and capacity, and what remains after a refused or failed call. Size counts
 * units without the terminator and capacity counts it too, so a live record here has capacity
 * equal to size plus 1. Cases that count allocations or inject failures open a
 * DefaultAllocatorScope before the first init, so that the whole life of the record is counted.
 * The death tests at the end hand fini inconsistent records and expect the process to end with a
 * set message.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "zal_testing/default_allocator_scope.hpp"
#include "zalidl_runtime/string.h"
#include "zalidl_runtime/u16string.h"

namespace
{

using zal_testing::DefaultAllocatorScope;

// Goes by the size, so text after an embedded NUL is kept where a plain C string would end.
std::string text_of(const zalidl_runtime_c__String & s) { return std::string(s.data, s.size); }

TEST(String, InitGivesEmptyTextWithCapacityOne)
{
  // The record is left uninitialised on purpose: init must set its three fields without relying on
  // earlier values.
  zalidl_runtime_c__String s;
  ASSERT_TRUE(zalidl_runtime_c__String__init(&s));
  ASSERT_NE(s.data, nullptr);
  EXPECT_EQ(s.data[0], '\0');
  EXPECT_EQ(s.size, 0u);
  EXPECT_EQ(s.capacity, 1u);
  zalidl_runtime_c__String__fini(&s);
}

TEST(String, FiniZeroesTheRecordAndASecondFiniDoesNothing)
{
  DefaultAllocatorScope scope;
  zalidl_runtime_c__String s;
  ASSERT_TRUE(zalidl_runtime_c__String__init(&s));
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&s, "hello"));
  zalidl_runtime_c__String__fini(&s);
  EXPECT_EQ(s.data, nullptr);
  EXPECT_EQ(s.size, 0u);
  EXPECT_EQ(s.capacity, 0u);
  // The zeroed record is a consistent empty state, so calling fini again is allowed.
  zalidl_runtime_c__String__fini(&s);
  EXPECT_EQ(scope.counting.live, 0);
  // One deallocation is enough although init and assign both asked for memory, because assign
  // resizes the existing block. The second fini adds none.
  EXPECT_EQ(scope.counting.deallocations, 1);
}

TEST(String, NullArgumentsGiveFalseOrDoNothing)
{
  zalidl_runtime_c__String s;
  ASSERT_TRUE(zalidl_runtime_c__String__init(&s));
  EXPECT_FALSE(zalidl_runtime_c__String__init(nullptr));
  zalidl_runtime_c__String__fini(nullptr);
  EXPECT_FALSE(zalidl_runtime_c__String__are_equal(&s, nullptr));
  EXPECT_FALSE(zalidl_runtime_c__String__are_equal(nullptr, &s));
  EXPECT_FALSE(zalidl_runtime_c__String__assignn(nullptr, "x", 1));
  EXPECT_FALSE(zalidl_runtime_c__String__assignn(&s, nullptr, 1));
  EXPECT_FALSE(zalidl_runtime_c__String__assign(nullptr, "x"));
  EXPECT_FALSE(zalidl_runtime_c__String__assign(&s, nullptr));
  EXPECT_FALSE(zalidl_runtime_c__String__copy(nullptr, &s));
  EXPECT_FALSE(zalidl_runtime_c__String__copy(&s, nullptr));
  // The refused calls must leave the record as init made it.
  EXPECT_EQ(s.size, 0u);
  EXPECT_EQ(s.capacity, 1u);
  zalidl_runtime_c__String__fini(&s);
}

TEST(String, AssignnTakesThePrefixAndSizesCapacityExactly)
{
  zalidl_runtime_c__String s;
  ASSERT_TRUE(zalidl_runtime_c__String__init(&s));
  // Three characters plus the terminator give size 3 and capacity 4; the rest of the source is
  // ignored.
  ASSERT_TRUE(zalidl_runtime_c__String__assignn(&s, "hello", 3));
  EXPECT_STREQ(s.data, "hel");
  EXPECT_EQ(s.size, 3u);
  EXPECT_EQ(s.capacity, 4u);
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&s, "hello world"));
  EXPECT_STREQ(s.data, "hello world");
  EXPECT_EQ(s.size, 11u);
  EXPECT_EQ(s.capacity, 12u);
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&s, ""));
  EXPECT_STREQ(s.data, "");
  // Capacity follows the text down as well, from 12 to 1, so a shorter text does not keep the
  // larger block.
  EXPECT_EQ(s.capacity, 1u);
  zalidl_runtime_c__String__fini(&s);
}

TEST(String, AssignnKeepsEmbeddedNulBytes)
{
  zalidl_runtime_c__String s;
  ASSERT_TRUE(zalidl_runtime_c__String__init(&s));
  // The length is explicit, so the NUL in the middle counts as text; assign would have stopped
  // after "a".
  ASSERT_TRUE(zalidl_runtime_c__String__assignn(&s, "a\0b", 3));
  EXPECT_EQ(text_of(s), std::string("a\0b", 3));
  // The terminator stands at index size, after the embedded NUL at index 1.
  EXPECT_EQ(s.data[3], '\0');
  zalidl_runtime_c__String__fini(&s);
}

TEST(String, AssignnRefusesSizeMaxWithoutAllocating)
{
  DefaultAllocatorScope scope;
  zalidl_runtime_c__String s;
  ASSERT_TRUE(zalidl_runtime_c__String__init(&s));
  const long before = scope.counting.allocations;
  // Room for the terminator would make the count wrap to 0. The refusal must also come before any
  // copying, since the source has just two bytes.
  EXPECT_FALSE(zalidl_runtime_c__String__assignn(&s, "x", SIZE_MAX));
  EXPECT_EQ(scope.counting.allocations, before);
  EXPECT_EQ(s.capacity, 1u);
  zalidl_runtime_c__String__fini(&s);
}

TEST(String, AssignFromItsOwnDataReadsNoFreedMemory)
{
  zalidl_runtime_c__String s;
  ASSERT_TRUE(zalidl_runtime_c__String__init(&s));
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&s, "0123456789"));
  // A shrinking reallocation would cut the tail of the source before the copy.
  ASSERT_TRUE(zalidl_runtime_c__String__assignn(&s, s.data + 6, 4));
  // The source sits at offsets 6 to 9 of an 11-byte block, while the new block needs 5 bytes. The
  // characters have to be saved or moved to the front before the block shrinks.
  EXPECT_STREQ(s.data, "6789");
  EXPECT_EQ(s.capacity, 5u);
  // Here source and target start at the same address, and the length must be taken before the
  // block changes.
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&s, s.data));
  EXPECT_STREQ(s.data, "6789");
  zalidl_runtime_c__String__fini(&s);
}

TEST(String, FailedAllocationLeavesTheRecordAsItWas)
{
  DefaultAllocatorScope scope;
  zalidl_runtime_c__String s;
  // The failure hits one allocation and then clears itself, which is why the second init succeeds
  // without a reset.
  scope.counting.fail_after(0);
  EXPECT_FALSE(zalidl_runtime_c__String__init(&s));
  ASSERT_TRUE(zalidl_runtime_c__String__init(&s));
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&s, "keep"));
  char * const data = s.data;
  scope.counting.fail_after(0);
  EXPECT_FALSE(zalidl_runtime_c__String__assign(&s, "a longer text"));
  // The same pointer shows that the old block was neither freed nor replaced.
  EXPECT_EQ(s.data, data);
  EXPECT_STREQ(s.data, "keep");
  EXPECT_EQ(s.size, 4u);
  EXPECT_EQ(s.capacity, 5u);
  scope.counting.fail_after(0);
  // A source inside the record's own block must survive a failure as well; no character may have
  // moved before the allocation is known to have worked.
  EXPECT_FALSE(zalidl_runtime_c__String__assignn(&s, s.data + 1, 2));
  EXPECT_STREQ(s.data, "keep");
  zalidl_runtime_c__String__fini(&s);
  EXPECT_EQ(scope.counting.live, 0);
}

TEST(String, AreEqualComparesSizeAndBytesNotCapacity)
{
  struct Case
  {
    const char * a;
    const char * b;
    bool equal;
  };
  // "ab" and "abc" share their first bytes and differ in size, while "abc" and "abd" have one size
  // and differ in the last byte. A comparison that skipped either check would fail on one of them.
  const Case cases[] = {
    {"ab", "abc", false}, {"", "", true}, {"abc", "abc", true},
    {"abc", "abd", false}, {"", "a", false},
  };
  for (const Case & c : cases) {
    zalidl_runtime_c__String a;
    zalidl_runtime_c__String b;
    ASSERT_TRUE(zalidl_runtime_c__String__init(&a));
    ASSERT_TRUE(zalidl_runtime_c__String__init(&b));
    ASSERT_TRUE(zalidl_runtime_c__String__assign(&a, c.a));
    ASSERT_TRUE(zalidl_runtime_c__String__assign(&b, c.b));
    EXPECT_EQ(zalidl_runtime_c__String__are_equal(&a, &b), c.equal) << c.a << " vs " << c.b;
    // The swapped call makes sure that the shorter text is tried on both sides.
    EXPECT_EQ(zalidl_runtime_c__String__are_equal(&b, &a), c.equal) << c.b << " vs " << c.a;
    zalidl_runtime_c__String__fini(&a);
    zalidl_runtime_c__String__fini(&b);
  }
}

TEST(String, CopyMakesAnOwnCopyAndCopyOntoItselfChangesNothing)
{
  DefaultAllocatorScope scope;
  zalidl_runtime_c__String in;
  zalidl_runtime_c__String out;
  ASSERT_TRUE(zalidl_runtime_c__String__init(&in));
  ASSERT_TRUE(zalidl_runtime_c__String__init(&out));
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&in, "payload"));
  ASSERT_TRUE(zalidl_runtime_c__String__copy(&in, &out));
  // Each record owns its buffer, so both need a fini.
  EXPECT_NE(out.data, in.data);
  EXPECT_STREQ(out.data, "payload");
  EXPECT_EQ(out.size, 7u);
  EXPECT_EQ(out.capacity, 8u);

  const long allocations = scope.counting.allocations;
  char * const data = in.data;
  // Copying onto itself has to succeed without reallocating, as the unchanged pointer and count
  // show.
  EXPECT_TRUE(zalidl_runtime_c__String__copy(&in, &in));
  EXPECT_EQ(in.data, data);
  EXPECT_STREQ(in.data, "payload");
  EXPECT_EQ(scope.counting.allocations, allocations);
  zalidl_runtime_c__String__fini(&in);
  zalidl_runtime_c__String__fini(&out);
  EXPECT_EQ(scope.counting.live, 0);
}

// ---- 16-bit strings

TEST(U16String, InitGivesOneZeroUnit)
{
  zalidl_runtime_c__U16String s;
  ASSERT_TRUE(zalidl_runtime_c__U16String__init(&s));
  ASSERT_NE(s.data, nullptr);
  EXPECT_EQ(s.data[0], 0u);
  EXPECT_EQ(s.size, 0u);
  EXPECT_EQ(s.capacity, 1u);
  zalidl_runtime_c__U16String__fini(&s);
  EXPECT_EQ(s.data, nullptr);
  EXPECT_EQ(s.capacity, 0u);
  // The first fini left null data and capacity 0, so this one has nothing to release.
  zalidl_runtime_c__U16String__fini(&s);
}

TEST(U16String, AssignCountsUnitsBeforeTheZeroUnit)
{
  // 0xD83D and 0xDE00 form one surrogate pair, so four units stand for three characters; size
  // counts units.
  const uint16_t text[] = {0x48, 0x20AC, 0xD83D, 0xDE00, 0};
  zalidl_runtime_c__U16String s;
  ASSERT_TRUE(zalidl_runtime_c__U16String__init(&s));
  ASSERT_TRUE(zalidl_runtime_c__U16String__assign(&s, text));
  EXPECT_EQ(s.size, 4u);
  EXPECT_EQ(s.capacity, 5u);
  // sizeof(text) covers five units, so the comparison includes the terminator.
  EXPECT_EQ(std::memcmp(s.data, text, sizeof(text)), 0);
  // This cuts the surrogate pair in half and still succeeds: units are copied as they are, with no
  // check for valid UTF-16.
  ASSERT_TRUE(zalidl_runtime_c__U16String__assignn(&s, text + 1, 2));
  EXPECT_EQ(s.size, 2u);
  EXPECT_EQ(s.data[0], 0x20AC);
  EXPECT_EQ(s.data[1], 0xD83D);
  EXPECT_EQ(s.data[2], 0u);
  zalidl_runtime_c__U16String__fini(&s);
}

TEST(U16String, NullArgumentsGiveFalse)
{
  const uint16_t text[] = {1, 0};
  zalidl_runtime_c__U16String s;
  ASSERT_TRUE(zalidl_runtime_c__U16String__init(&s));
  EXPECT_FALSE(zalidl_runtime_c__U16String__init(nullptr));
  EXPECT_FALSE(zalidl_runtime_c__U16String__assign(&s, nullptr));
  EXPECT_FALSE(zalidl_runtime_c__U16String__assign(nullptr, nullptr));
  EXPECT_FALSE(zalidl_runtime_c__U16String__assign(nullptr, text));
  EXPECT_FALSE(zalidl_runtime_c__U16String__assignn(nullptr, text, 1));
  EXPECT_FALSE(zalidl_runtime_c__U16String__assignn(&s, nullptr, 1));
  EXPECT_FALSE(zalidl_runtime_c__U16String__assignn_from_char(nullptr, "ab", 2));
  EXPECT_FALSE(zalidl_runtime_c__U16String__assignn_from_char(&s, nullptr, 2));
  EXPECT_FALSE(zalidl_runtime_c__U16String__resize(nullptr, 1));
  EXPECT_FALSE(zalidl_runtime_c__U16String__are_equal(&s, nullptr));
  EXPECT_FALSE(zalidl_runtime_c__U16String__copy(nullptr, &s));
  EXPECT_FALSE(zalidl_runtime_c__U16String__copy(&s, nullptr));
  // len has no way to report an error, so null counts as an empty text.
  EXPECT_EQ(zalidl_runtime_c__U16String__len(nullptr), 0u);
  zalidl_runtime_c__U16String__fini(nullptr);
  // None of the refused calls may have touched the valid record they were given.
  EXPECT_EQ(s.size, 0u);
  zalidl_runtime_c__U16String__fini(&s);
}

TEST(U16String, AssignFromBytesTakesEvenCountsAsTheyAre)
{
  zalidl_runtime_c__U16String s;
  ASSERT_TRUE(zalidl_runtime_c__U16String__init(&s));
  // The count is in bytes and a unit takes two, so 5 bytes leave half a unit over. The call
  // refuses instead of rounding, and the record keeps its capacity of 1.
  EXPECT_FALSE(zalidl_runtime_c__U16String__assignn_from_char(&s, "abcde", 5));
  EXPECT_EQ(s.size, 0u);
  EXPECT_EQ(s.capacity, 1u);
  EXPECT_FALSE(zalidl_runtime_c__U16String__assignn_from_char(&s, "a", 1));

  const char bytes[] = {'\x41', '\x00', '\xAC', '\x20'};
  ASSERT_TRUE(zalidl_runtime_c__U16String__assignn_from_char(&s, bytes, 4));
  // Four bytes make two units, and the terminator brings the capacity to 3.
  EXPECT_EQ(s.size, 2u);
  EXPECT_EQ(s.capacity, 3u);
  // Comparing bytes instead of unit values keeps the check independent of the machine's byte
  // order.
  EXPECT_EQ(std::memcmp(s.data, bytes, 4), 0);
  EXPECT_EQ(s.data[2], 0u);

  // Even from an unaligned position of a byte buffer.
  const char unaligned[] = {'x', '\x01', '\x02'};
  ASSERT_TRUE(zalidl_runtime_c__U16String__assignn_from_char(&s, unaligned + 1, 2));
  EXPECT_EQ(s.size, 1u);
  EXPECT_EQ(std::memcmp(s.data, unaligned + 1, 2), 0);

  // Zero is an even count and valid: it empties the string and leaves just the terminator.
  ASSERT_TRUE(zalidl_runtime_c__U16String__assignn_from_char(&s, bytes, 0));
  EXPECT_EQ(s.size, 0u);
  EXPECT_EQ(s.capacity, 1u);
  zalidl_runtime_c__U16String__fini(&s);
}

TEST(U16String, LenCountsUnitsBeforeTheFirstZero)
{
  const uint16_t empty[] = {0};
  // 0x100 has a zero byte inside a unit that is not zero, so a scan by bytes could stop too early.
  // The 0x5 after the zero unit must not be counted.
  const uint16_t three[] = {0x100, 0xFFFF, 0x1, 0, 0x5};
  EXPECT_EQ(zalidl_runtime_c__U16String__len(nullptr), 0u);
  EXPECT_EQ(zalidl_runtime_c__U16String__len(empty), 0u);
  EXPECT_EQ(zalidl_runtime_c__U16String__len(three), 3u);
}

TEST(U16String, SizesWhoseByteCountOverflowsAreRefusedWithoutAllocating)
{
  DefaultAllocatorScope scope;
  zalidl_runtime_c__U16String s;
  ASSERT_TRUE(zalidl_runtime_c__U16String__init(&s));
  // The source holds two units, so a call that let one of the huge counts through would read far
  // beyond it.
  const uint16_t unit[] = {7, 0};
  const long before = scope.counting.allocations;
  // (n + 1) x 2 wraps for each of these.
  const size_t too_large[] = {SIZE_MAX, SIZE_MAX - 1, SIZE_MAX / 2, SIZE_MAX / 2 + 1};
  // For n = SIZE_MAX / 2 with a 64-bit size_t, n + 1 is 2^63 and its byte count 2^64 wraps to 0.
  // For n = SIZE_MAX the addition itself already wraps.
  for (size_t n : too_large) {
    EXPECT_FALSE(zalidl_runtime_c__U16String__assignn(&s, unit, n)) << n;
    EXPECT_FALSE(zalidl_runtime_c__U16String__resize(&s, n)) << n;
  }
  // SIZE_MAX - 1 is even and so passes the odd-count check. Halved it gives SIZE_MAX / 2 units,
  // one of the sizes refused above.
  EXPECT_FALSE(zalidl_runtime_c__U16String__assignn_from_char(&s, "ab", SIZE_MAX - 1));
  EXPECT_EQ(scope.counting.allocations, before);
  EXPECT_EQ(s.size, 0u);
  EXPECT_EQ(s.capacity, 1u);
  EXPECT_EQ(s.data[0], 0u);
  zalidl_runtime_c__U16String__fini(&s);
}

// The largest n whose n + 1 units still have a byte count goes to the
// allocator; here it fails, and the record stays as it was.
TEST(U16String, ResizeAsksForTheLargestCountableSizeAndSurvivesTheRefusal)
{
  DefaultAllocatorScope scope;
  zalidl_runtime_c__U16String s;
  ASSERT_TRUE(zalidl_runtime_c__U16String__init(&s));
  // With a 64-bit size_t this is 2^63 - 2. One more unit for the terminator gives 2^64 - 2 bytes,
  // which still fits; one unit more would wrap.
  const size_t largest = SIZE_MAX / sizeof(uint16_t) - 1;
  // The injected failure answers in place of the real allocator, so the result does not depend on
  // the machine's memory.
  scope.counting.fail_after(0);
  const long before = scope.counting.allocations;
  EXPECT_FALSE(zalidl_runtime_c__U16String__resize(&s, largest));
  // The refused request is counted too, which proves that the size passed the overflow check and
  // reached the allocator.
  EXPECT_EQ(scope.counting.allocations, before + 1);
  EXPECT_EQ(s.size, 0u);
  EXPECT_EQ(s.capacity, 1u);
  EXPECT_EQ(s.data[0], 0u);
  zalidl_runtime_c__U16String__fini(&s);
}

TEST(U16String, ResizeKeepsContentAndTerminatesAtTheNewSize)
{
  const uint16_t text[] = {1, 2, 3, 0};
  zalidl_runtime_c__U16String s;
  ASSERT_TRUE(zalidl_runtime_c__U16String__init(&s));
  ASSERT_TRUE(zalidl_runtime_c__U16String__assign(&s, text));
  ASSERT_TRUE(zalidl_runtime_c__U16String__resize(&s, 6));
  EXPECT_EQ(s.size, 6u);
  EXPECT_EQ(s.capacity, 7u);
  EXPECT_EQ(s.data[0], 1u);
  EXPECT_EQ(s.data[2], 3u);
  // The terminator moves to the new end. Units 3 to 5 are new text whose values this case does not
  // check.
  EXPECT_EQ(s.data[6], 0u);
  ASSERT_TRUE(zalidl_runtime_c__U16String__resize(&s, 1));
  EXPECT_EQ(s.size, 1u);
  EXPECT_EQ(s.capacity, 2u);
  EXPECT_EQ(s.data[0], 1u);
  // Shrinking overwrites the former second unit with the terminator, so the values 2 and 3 are
  // gone.
  EXPECT_EQ(s.data[1], 0u);
  zalidl_runtime_c__U16String__fini(&s);
}

TEST(U16String, FailedAllocationLeavesTheRecordAsItWas)
{
  DefaultAllocatorScope scope;
  const uint16_t text[] = {9, 8, 0};
  const uint16_t longer[] = {1, 2, 3, 4, 5, 0};
  zalidl_runtime_c__U16String s;
  ASSERT_TRUE(zalidl_runtime_c__U16String__init(&s));
  ASSERT_TRUE(zalidl_runtime_c__U16String__assign(&s, text));
  uint16_t * const data = s.data;
  // With true as the second argument the failure persists, so the three calls below all fail
  // without arming it again.
  scope.counting.fail_after(0, true);
  EXPECT_FALSE(zalidl_runtime_c__U16String__assign(&s, longer));
  EXPECT_FALSE(zalidl_runtime_c__U16String__resize(&s, 10));
  EXPECT_FALSE(zalidl_runtime_c__U16String__assignn_from_char(&s, "abcdefgh", 8));
  zalidl_runtime_c__U16String copy_target;
  // The persistent failure has to be switched off first, or this init would fail as well.
  scope.counting.fail_at = -1;
  ASSERT_TRUE(zalidl_runtime_c__U16String__init(&copy_target));
  scope.counting.fail_after(0);
  EXPECT_FALSE(zalidl_runtime_c__U16String__copy(&s, &copy_target));
  EXPECT_EQ(copy_target.size, 0u);
  // After four failed calls that involve s, its pointer, size, capacity and text are still those
  // of the first assign.
  EXPECT_EQ(s.data, data);
  EXPECT_EQ(s.size, 2u);
  EXPECT_EQ(s.capacity, 3u);
  EXPECT_EQ(s.data[0], 9u);
  zalidl_runtime_c__U16String__fini(&s);
  zalidl_runtime_c__U16String__fini(&copy_target);
  EXPECT_EQ(scope.counting.live, 0);
}

TEST(U16String, AreEqualAndCopyWorkInUnits)
{
  const uint16_t ab[] = {0x61, 0x62, 0};
  const uint16_t ac[] = {0x61, 0x63, 0};
  const uint16_t a[] = {0x61, 0};
  zalidl_runtime_c__U16String x;
  zalidl_runtime_c__U16String y;
  ASSERT_TRUE(zalidl_runtime_c__U16String__init(&x));
  ASSERT_TRUE(zalidl_runtime_c__U16String__init(&y));
  // Two freshly initialised strings are equal although their buffers differ.
  EXPECT_TRUE(zalidl_runtime_c__U16String__are_equal(&x, &y));
  ASSERT_TRUE(zalidl_runtime_c__U16String__assign(&x, ab));
  ASSERT_TRUE(zalidl_runtime_c__U16String__assign(&y, ac));
  EXPECT_FALSE(zalidl_runtime_c__U16String__are_equal(&x, &y));
  // A shorter text with the same first unit tests the size check; "ac" above tested the units at
  // equal size.
  ASSERT_TRUE(zalidl_runtime_c__U16String__assign(&y, a));
  EXPECT_FALSE(zalidl_runtime_c__U16String__are_equal(&x, &y));
  ASSERT_TRUE(zalidl_runtime_c__U16String__copy(&x, &y));
  EXPECT_TRUE(zalidl_runtime_c__U16String__are_equal(&x, &y));
  EXPECT_NE(x.data, y.data);
  // The target had capacity 2 from its one-unit text and is resized to exactly two units plus the
  // terminator.
  EXPECT_EQ(y.capacity, 3u);
  uint16_t * const data = x.data;
  EXPECT_TRUE(zalidl_runtime_c__U16String__copy(&x, &x));
  EXPECT_EQ(x.data, data);
  EXPECT_EQ(x.size, 2u);
  // The source is the second unit of the same block, so it has to reach index 0 before the block
  // shrinks from 3 units to 2.
  ASSERT_TRUE(zalidl_runtime_c__U16String__assignn(&x, x.data + 1, 1));
  EXPECT_EQ(x.size, 1u);
  EXPECT_EQ(x.data[0], 0x62u);
  zalidl_runtime_c__U16String__fini(&x);
  zalidl_runtime_c__U16String__fini(&y);
}

// ---- Inconsistent records end the process

constexpr char kCapacityZero[] =
  "Unexpected condition: string capacity was zero for allocated data! Exiting.\n";
// These texts are compared in full with what the process writes to stderr, so a change of wording,
// even of the final newline, breaks the death tests.
constexpr char kSizeNonZero[] =
  "Unexpected condition: string size was non-zero for deallocated data! Exiting.\n";
constexpr char kCapacityNonZero[] =
  "Unexpected behavior: string capacity was non-zero for deallocated data! Exiting.\n";

// One table serves both string kinds: with_data says whether the record gets a buffer, and each
// test supplies one of its own unit type.
struct BrokenRecord
{
  const char * name;
  bool with_data;
  size_t size;
  size_t capacity;
  const char * text;
};

// The rows also fix the order of the checks. With null data, size 2 and capacity 4, the size
// message appears, so size is tested before capacity. With data present, capacity 0 is reported
// whatever the size.
const BrokenRecord kBrokenRecords[] = {
  {"data with capacity 0", true, 0, 0, kCapacityZero},
  {"data with size but capacity 0", true, 3, 0, kCapacityZero},
  {"no data, size 1", false, 1, 0, kSizeNonZero},
  {"no data, size and capacity", false, 2, 4, kSizeNonZero},
  {"no data, capacity 1", false, 0, 1, kCapacityNonZero},
};

// The data of a broken record is static memory: the process ends before
// anything is freed, and a heap block would only show up as a leak.
char g_static_chars[4];
// Separate from the char buffer because the data pointer of a 16-bit string has another type.
uint16_t g_static_units[4];

// gtest runs suites whose names end in DeathTest before the others.
TEST(StringDeathTest, FiniOfAnInconsistentStringEndsTheProcess)
{
  for (const BrokenRecord & b : kBrokenRecords) {
    SCOPED_TRACE(b.name);
    zalidl_runtime_c__String s{b.with_data ? g_static_chars : nullptr, b.size, b.capacity};
    // The statement runs in a child process, so the loop goes on with the next record. StrEq
    // accepts the message alone, so extra output on stderr would fail the test.
    EXPECT_EXIT(zalidl_runtime_c__String__fini(&s), ::testing::ExitedWithCode(255),
      ::testing::StrEq(b.text));
  }
}

TEST(StringDeathTest, FiniOfAnInconsistentU16StringEndsTheProcess)
{
  for (const BrokenRecord & b : kBrokenRecords) {
    SCOPED_TRACE(b.name);
    zalidl_runtime_c__U16String s{b.with_data ? g_static_units : nullptr, b.size, b.capacity};
    EXPECT_EXIT(zalidl_runtime_c__U16String__fini(&s), ::testing::ExitedWithCode(255),
      ::testing::StrEq(b.text));
  }
}

TEST(StringDeathTest, SequenceFiniChecksEveryElementUpToTheCapacity)
{
  // Element 2 lies beyond the size but within the capacity.
  zalidl_runtime_c__String elements[3] = {
    {nullptr, 0, 0}, {nullptr, 0, 0}, {nullptr, 0, 1}};
  // Size 1 and capacity 3: a fini that stopped at the size would see just element 0, which is
  // consistent, and would not report element 2.
  zalidl_runtime_c__String__Sequence seq{elements, 1, 3};
  EXPECT_EXIT(zalidl_runtime_c__String__Sequence__fini(&seq), ::testing::ExitedWithCode(255),
    ::testing::StrEq(kCapacityNonZero));
  // Here the bad element lies within the size and is of the other sort: it has data but capacity
  // 0. Element 0 is a valid empty record, so fini must go past it to find the fault.
  zalidl_runtime_c__U16String units[2] = {{nullptr, 0, 0}, {g_static_units, 1, 0}};
  zalidl_runtime_c__U16String__Sequence useq{units, 2, 2};
  EXPECT_EXIT(zalidl_runtime_c__U16String__Sequence__fini(&useq), ::testing::ExitedWithCode(255),
    ::testing::StrEq(kCapacityZero));
}

}  // namespace
