// The structure functions of the generated records: what init leaves and
// sets, comparisons by value, copies and their failures under a failing
// allocator, and the sequence rules.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "builtin_interfaces/msg/time.h"
#include "std_msgs/msg/color_rgba.h"
#include "std_msgs/msg/float32_multi_array.h"
#include "std_msgs/msg/header.h"
#include "std_msgs/msg/multi_array_dimension.h"
#include "unique_identifier_msgs/msg/uuid.h"
#include "zal_testing/default_allocator_scope.hpp"
#include "zalidl_test_interfaces/msg/defaults.h"
#include "zalidl_test_interfaces/msg/empty.h"
#include "zalidl_test_interfaces/msg/wide.h"

namespace
{

// Exercises the C functions generated for message records and their sequences, from construction
// through comparison and copying to release. Records that own strings or arrays are initialised,
// used and then finalised, while plain ones are only filled and compared. Failure cases put a
// counting allocator in place for a limited scope and let it refuse a chosen allocation, then
// check what the half-finished call left behind. The sequence tests share a fixture that builds
// numbered headers but keeps no state, so the test that asked for a sequence also releases it.
TEST(RecordInitTest, InitLeavesNumbersAndMakesStringsEmpty)
{
  std_msgs__msg__Header header;
  // The pattern makes untouched bytes recognisable: a 4-byte field that init skips reads back as
  // 0xABABABAB. It also turns frame_id into a garbage pointer, so init must overwrite the string
  // without trying to release an old one.
  memset(&header, 0xAB, sizeof(header));
  ASSERT_TRUE(std_msgs__msg__Header__init(&header));
  EXPECT_EQ(header.stamp.nanosec, 0xABABABABU);  // left as the memory held it
  EXPECT_EQ(header.frame_id.size, 0U);
  // The one element is the terminator, so even an empty string owns memory and needs fini.
  EXPECT_EQ(header.frame_id.capacity, 1U);
  EXPECT_STREQ(header.frame_id.data, "");
  std_msgs__msg__Header__fini(&header);
  std_msgs__msg__Header__fini(&header);  // a second fini is harmless
  // The null pointer left by fini is what lets the repeated call find nothing to release.
  EXPECT_EQ(header.frame_id.data, nullptr);

  // Unlike init, create hands out zeroed numbers, so a created record can be read or compared
  // before its fields are set.
  std_msgs__msg__Header * made = std_msgs__msg__Header__create();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->stamp.sec, 0);
  EXPECT_EQ(made->stamp.nanosec, 0U);
  std_msgs__msg__Header__destroy(made);
  std_msgs__msg__Header__destroy(nullptr);

  // Time owns no memory. Its init keeps the 5 and 6 already there and reports false only to reject
  // the null pointer below.
  builtin_interfaces__msg__Time time{5, 6};
  EXPECT_TRUE(builtin_interfaces__msg__Time__init(&time));
  EXPECT_EQ(time.sec, 5);
  EXPECT_FALSE(builtin_interfaces__msg__Time__init(nullptr));
}

TEST(RecordInitTest, DefaultsAreSetByInit)
{
  zalidl_test_interfaces__msg__Defaults d{};
  ASSERT_TRUE(zalidl_test_interfaces__msg__Defaults__init(&d));
  EXPECT_TRUE(d.flag);
  EXPECT_EQ(d.small, -7);
  EXPECT_EQ(d.big, UINT64_MAX);
  // 0.25 and -1.5 are exact in binary, so plain equality works here without a tolerance.
  EXPECT_EQ(d.ratio, 0.25F);
  EXPECT_EQ(d.precise, -1.5);
  EXPECT_STREQ(d.greeting.data, "hi # there");
  EXPECT_STREQ(d.bounded.data, "abc");
  EXPECT_EQ(d.triple[1], -2);
  EXPECT_STREQ(d.words[1].data, "two");
  // The size is asserted, not merely expected, because the next line indexes the array and must
  // not run on a shorter one.
  ASSERT_EQ(d.readings.size, 2U);
  EXPECT_EQ(d.readings.data[1], 1.5);
  ASSERT_EQ(d.names.size, 2U);
  EXPECT_STREQ(d.names.data[1].data, "bc");
  ASSERT_EQ(d.switches.size, 3U);
  EXPECT_FALSE(d.switches.data[1]);
  EXPECT_EQ(d.letter, 65);
  EXPECT_EQ(d.raw, 255);
  zalidl_test_interfaces__msg__Defaults__fini(&d);

  zalidl_test_interfaces__msg__Wide w{};
  ASSERT_TRUE(zalidl_test_interfaces__msg__Wide__init(&w));
  ASSERT_EQ(w.text.size, 2U);
  EXPECT_EQ(w.text.data[1], 0xE9);
  // Size counts the two code units only; the terminator sits behind them at index 2.
  EXPECT_EQ(w.text.data[2], 0);
  ASSERT_EQ(w.many.size, 2U);
  EXPECT_EQ(w.many.data[1].size, 2U);
  zalidl_test_interfaces__msg__Wide__fini(&w);
}

TEST(RecordInitTest, FailedInitReleasesWhatItInitialised)
{
  zal_testing::DefaultAllocatorScope scope;
  std_msgs__msg__Header header{};
  // The argument is the number of allocations still allowed. With 0 the very first request fails,
  // which is the one for the empty frame_id.
  scope.counting.fail_after(0);
  EXPECT_FALSE(std_msgs__msg__Header__init(&header));
  EXPECT_EQ(scope.counting.live, 0);

  // The default text of `greeting` fails after its string was made.
  zalidl_test_interfaces__msg__Defaults d{};
  // This sets a new budget after the failure above: one allocation succeeds and the second is
  // refused.
  scope.counting.fail_after(1);
  EXPECT_FALSE(zalidl_test_interfaces__msg__Defaults__init(&d));
  EXPECT_EQ(scope.counting.live, 0);
  EXPECT_EQ(d.greeting.data, nullptr);
  EXPECT_EQ(d.bounded.data, nullptr);  // never reached
}

TEST(RecordCompareTest, ComparisonIsByValue)
{
  unique_identifier_msgs__msg__UUID a{}, b{};
  for (uint8_t i = 0; i < 16; ++i) {
    a.uuid[i] = i;
  }
  // Copy needs no init beforehand, as the UUID is a fixed array inside the record and owns
  // nothing.
  EXPECT_TRUE(unique_identifier_msgs__msg__UUID__copy(&a, &b));
  EXPECT_EQ(memcmp(a.uuid, b.uuid, 16), 0);
  // Only the last byte changes, from 15 to 255, so a comparison that stopped early would still
  // report equality.
  b.uuid[15] = 0xFF;
  EXPECT_FALSE(unique_identifier_msgs__msg__UUID__are_equal(&a, &b));

  std_msgs__msg__ColorRGBA nan_color{NAN, 0, 0, 0};
  // NaN differs from itself, so are_equal may not take a shortcut when both pointers are the same.
  EXPECT_FALSE(std_msgs__msg__ColorRGBA__are_equal(&nan_color, &nan_color));
  std_msgs__msg__ColorRGBA plus{0.0F, 1, 1, 1}, minus{-0.0F, 1, 1, 1};
  // The two zeros differ in their sign bit yet compare equal as floats. Comparing the bytes with
  // memcmp would get this case wrong.
  EXPECT_TRUE(std_msgs__msg__ColorRGBA__are_equal(&plus, &minus));

  // The placeholder member of an empty message takes part in comparison and copying like a real
  // field, so 1 and 2 are unequal.
  zalidl_test_interfaces__msg__Empty e1{1}, e2{2};
  EXPECT_FALSE(zalidl_test_interfaces__msg__Empty__are_equal(&e1, &e2));
  EXPECT_TRUE(zalidl_test_interfaces__msg__Empty__copy(&e1, &e2));
  EXPECT_EQ(e2.structure_needs_at_least_one_member, 1);
}

TEST(RecordCopyTest, CopyOntoItselfTouchesNothing)
{
  std_msgs__msg__Header header{};
  ASSERT_TRUE(std_msgs__msg__Header__init(&header));
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&header.frame_id, "map"));
  // Keeping the address shows more than the text could: a self-copy that released and rebuilt the
  // string would still read "map".
  char * const data = header.frame_id.data;
  EXPECT_TRUE(std_msgs__msg__Header__copy(&header, &header));
  EXPECT_EQ(header.frame_id.data, data);
  EXPECT_STREQ(header.frame_id.data, "map");

  std_msgs__msg__Header__Sequence seq{};
  ASSERT_TRUE(std_msgs__msg__Header__Sequence__init(&seq, 2));
  std_msgs__msg__Header * const elements = seq.data;
  EXPECT_TRUE(std_msgs__msg__Header__Sequence__copy(&seq, &seq));
  EXPECT_EQ(seq.data, elements);
  EXPECT_EQ(seq.size, 2U);
  std_msgs__msg__Header__Sequence__fini(&seq);
  std_msgs__msg__Header__fini(&header);
}

TEST(RecordCopyTest, FailedMemberCopyLeavesTheMembersBeforeItCopied)
{
  std_msgs__msg__Float32MultiArray in{}, out{};
  ASSERT_TRUE(std_msgs__msg__Float32MultiArray__init(&in));
  ASSERT_TRUE(std_msgs__msg__Float32MultiArray__init(&out));
  in.layout.data_offset = 4;
  ASSERT_TRUE(zalidl_runtime_c__float__Sequence__init(&in.data, 3));
  in.data.data[0] = in.data.data[1] = in.data.data[2] = 1.0F;
  {
    // The scope opens after both records are built and closes before they are finalised, so the
    // refusal hits nothing but the copy.
    zal_testing::DefaultAllocatorScope scope;
    scope.counting.fail_after(0);  // the data array cannot grow
    EXPECT_FALSE(std_msgs__msg__Float32MultiArray__copy(&in, &out));
  }
  // A failed copy is not rolled back. The layout precedes the data and was copied with its offset
  // of 4, while the float array stayed empty; the output is still valid for fini.
  EXPECT_EQ(out.layout.data_offset, 4U);
  EXPECT_EQ(out.data.size, 0U);
  std_msgs__msg__Float32MultiArray__fini(&in);
  std_msgs__msg__Float32MultiArray__fini(&out);
}

class HeaderSequenceTest : public ::testing::Test
{
protected:
  // Builds n headers with texts such as "in0" and "in1" and the index as seconds. It returns void
  // because ASSERT macros require that; a failed one leaves only this helper, not the calling
  // test.
  void make(std_msgs__msg__Header__Sequence * seq, size_t n, const char * prefix)
  {
    ASSERT_TRUE(std_msgs__msg__Header__Sequence__init(seq, n));
    for (size_t i = 0; i < n; ++i) {
      const std::string text = prefix + std::to_string(i);
      ASSERT_TRUE(zalidl_runtime_c__String__assign(&seq->data[i].frame_id, text.c_str()));
      seq->data[i].stamp.sec = static_cast<int32_t>(i);
    }
  }
};

TEST_F(HeaderSequenceTest, CopyIntoALargerOutputKeepsItsCapacityAndTail)
{
  std_msgs__msg__Header__Sequence in{}, out{};
  make(&in, 2, "in");
  make(&out, 5, "out");
  ASSERT_TRUE(std_msgs__msg__Header__Sequence__copy(&in, &out));
  EXPECT_EQ(out.size, 2U);
  EXPECT_EQ(out.capacity, 5U);
  EXPECT_STREQ(out.data[1].frame_id.data, "in1");
  // Slots past the size stay initialised and keep their old contents, here slots 2 to 4, so a
  // later copy can reuse them without allocating the array again.
  EXPECT_STREQ(out.data[4].frame_id.data, "out4");
  in.size = 0;
  ASSERT_TRUE(std_msgs__msg__Header__Sequence__copy(&in, &out));
  EXPECT_EQ(out.size, 0U);
  EXPECT_EQ(out.capacity, 5U);
  std_msgs__msg__Header__Sequence__fini(&in);
  std_msgs__msg__Header__Sequence__fini(&out);
}

TEST_F(HeaderSequenceTest, CopyIntoAnEmptyOutputGrowsItExactly)
{
  std_msgs__msg__Header__Sequence in{}, out{};
  make(&in, 5, "in");
  ASSERT_TRUE(std_msgs__msg__Header__Sequence__init(&out, 0));
  // A sequence of length zero allocates no array, so data may be null in a valid sequence.
  EXPECT_EQ(out.data, nullptr);
  ASSERT_TRUE(std_msgs__msg__Header__Sequence__copy(&in, &out));
  EXPECT_EQ(out.size, 5U);
  EXPECT_EQ(out.capacity, 5U);
  EXPECT_TRUE(std_msgs__msg__Header__Sequence__are_equal(&in, &out));
  std_msgs__msg__Header__Sequence__fini(&in);
  std_msgs__msg__Header__Sequence__fini(&out);
  std_msgs__msg__Header__Sequence__fini(&out);  // a second fini is harmless
}

TEST_F(HeaderSequenceTest, FailedSlotInitKeepsTheOutputsSizeAndCapacity)
{
  std_msgs__msg__Header__Sequence in{}, out{};
  make(&in, 3, "in");
  make(&out, 1, "out");
  {
    zal_testing::DefaultAllocatorScope scope;
    scope.counting.fail_after(2);  // the array grows, slot 1 is made, slot 2 fails
    EXPECT_FALSE(std_msgs__msg__Header__Sequence__copy(&in, &out));
    EXPECT_EQ(scope.counting.live, 0);  // slot 1 was released again
  }
  // The counts must cover initialised slots only. Had capacity moved to 3 after the failure, fini
  // could reach slots 1 and 2, which hold no valid strings.
  EXPECT_EQ(out.size, 1U);
  EXPECT_EQ(out.capacity, 1U);
  EXPECT_STREQ(out.data[0].frame_id.data, "out0");
  std_msgs__msg__Header__Sequence__fini(&in);
  std_msgs__msg__Header__Sequence__fini(&out);
}

TEST_F(HeaderSequenceTest, EmptySequencesAreEqualWhateverTheirCapacity)
{
  std_msgs__msg__Header__Sequence a{}, b{};
  make(&a, 3, "a");
  ASSERT_TRUE(std_msgs__msg__Header__Sequence__init(&b, 0));
  // Now a has size 0 with room for three and b has no array at all; only the size counts in the
  // comparison.
  a.size = 0;
  EXPECT_TRUE(std_msgs__msg__Header__Sequence__are_equal(&a, &b));
  EXPECT_FALSE(std_msgs__msg__Header__Sequence__are_equal(&a, nullptr));
  // The size is put back so that the sequence again describes the three headers it owns before
  // they are released.
  a.size = 3;
  std_msgs__msg__Header__Sequence__fini(&a);

  // The sequence record itself is allocated even for zero elements, so a null result means
  // failure, while null data does not.
  std_msgs__msg__Header__Sequence * made = std_msgs__msg__Header__Sequence__create(0);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->data, nullptr);
  std_msgs__msg__Header__Sequence__destroy(made);
  std_msgs__msg__Header__Sequence__destroy(nullptr);
}

}  // namespace
