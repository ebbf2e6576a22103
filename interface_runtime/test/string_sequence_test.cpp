/*
 * Runs one set of typed gtest cases over the runtime's narrow and 16-bit string sequences. Narrow
 * and Wide give the two C function families the same member names, so a case reaches either
 * through TypeParam. The fixture builds sequences from std::string texts and reads them back, and
 * its scope counts allocations and makes a chosen one fail. A sequence made in a case has to go
 * through fini before the case expects a live count of zero.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zal_testing/default_allocator_scope.hpp"
#include "zalidl_runtime/string.h"
#include "zalidl_runtime/u16string.h"

namespace
{

using zal_testing::DefaultAllocatorScope;

// The two string kinds behind one interface, so every case runs for both.
struct Narrow
{
  static constexpr const char * kName = "String";
  using Element = zalidl_runtime_c__String;
  using Sequence = zalidl_runtime_c__String__Sequence;
  static bool assign(Element * e, const std::string & text)
  {
    return zalidl_runtime_c__String__assign(e, text.c_str());
  }
  // Takes size characters instead of stopping at the terminator, so a wrong size shows up in the
  // text comparison.
  static std::string text(const Element & e) { return std::string(e.data, e.size); }
  static constexpr auto init = &zalidl_runtime_c__String__Sequence__init;
  static constexpr auto fini = &zalidl_runtime_c__String__Sequence__fini;
  static constexpr auto are_equal = &zalidl_runtime_c__String__Sequence__are_equal;
  static constexpr auto copy = &zalidl_runtime_c__String__Sequence__copy;
  static constexpr auto create = &zalidl_runtime_c__String__Sequence__create;
  static constexpr auto destroy = &zalidl_runtime_c__String__Sequence__destroy;
};

struct Wide
{
  static constexpr const char * kName = "U16String";
  using Element = zalidl_runtime_c__U16String;
  using Sequence = zalidl_runtime_c__U16String__Sequence;
  static bool assign(Element * e, const std::string & text)
  {
    // Each char widens to one 16-bit unit, which suits the ASCII texts used here: "yz" becomes
    // 0x79, 0x7A.
    std::vector<uint16_t> units(text.begin(), text.end());
    // The assign call gets no length and finds the end by a zero unit, which the vector does not
    // add by itself.
    units.push_back(0);
    return zalidl_runtime_c__U16String__assign(e, units.data());
  }
  // The iterator pair narrows each unit back to a char, which loses nothing for ASCII.
  static std::string text(const Element & e) { return std::string(e.data, e.data + e.size); }
  static constexpr auto init = &zalidl_runtime_c__U16String__Sequence__init;
  static constexpr auto fini = &zalidl_runtime_c__U16String__Sequence__fini;
  static constexpr auto are_equal = &zalidl_runtime_c__U16String__Sequence__are_equal;
  static constexpr auto copy = &zalidl_runtime_c__U16String__Sequence__copy;
  static constexpr auto create = &zalidl_runtime_c__U16String__Sequence__create;
  static constexpr auto destroy = &zalidl_runtime_c__U16String__Sequence__destroy;
};

template <typename Kind>
class StringSequence : public ::testing::Test
{
protected:
  using Sequence = typename Kind::Sequence;

  // Size and capacity both come out as texts.size(). The returned record owns its array and the
  // caller must pass it to fini. The checks are EXPECT because gtest's ASSERT macros need a
  // function that returns void.
  static Sequence make(const std::vector<std::string> & texts)
  {
    Sequence s{};
    EXPECT_TRUE(Kind::init(&s, texts.size()));
    for (size_t i = 0; i < texts.size(); ++i) {
      EXPECT_TRUE(Kind::assign(&s.data[i], texts[i]));
    }
    return s;
  }
  // The count is separate from s.size so that a case can also read slots beyond the size; it must
  // not exceed the capacity.
  static std::vector<std::string> texts(const Sequence & s, size_t count)
  {
    std::vector<std::string> out;
    for (size_t i = 0; i < count; ++i) {
      out.push_back(Kind::text(s.data[i]));
    }
    return out;
  }

  // gtest builds a new fixture for each test, so the counters start afresh and a pending failure
  // does not reach the next test.
  DefaultAllocatorScope scope_;
};

struct KindName
{
  // gtest puts this name after the suite name, giving StringSequence/String and
  // StringSequence/U16String.
  template <typename Kind>
  static std::string GetName(int) { return Kind::kName; }
};

using Kinds = ::testing::Types<Narrow, Wide>;
TYPED_TEST_SUITE(StringSequence, Kinds, KindName);

TYPED_TEST(StringSequence, InitWithZeroGivesNoData)
{
  typename TypeParam::Sequence s{};
  ASSERT_TRUE(TypeParam::init(&s, 0));
  EXPECT_EQ(s.data, nullptr);
  EXPECT_EQ(s.size, 0u);
  EXPECT_EQ(s.capacity, 0u);
  // A record without data is valid input for fini, and the count below shows that neither call
  // allocated.
  TypeParam::fini(&s);
  EXPECT_EQ(this->scope_.counting.allocations, 0);
  EXPECT_FALSE(TypeParam::init(nullptr, 2));
  TypeParam::fini(nullptr);
}

TYPED_TEST(StringSequence, InitGivesEmptyElementsAndFiniReleasesThemAll)
{
  typename TypeParam::Sequence s{};
  ASSERT_TRUE(TypeParam::init(&s, 3));
  EXPECT_EQ(s.size, 3u);
  EXPECT_EQ(s.capacity, 3u);
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_NE(s.data[i].data, nullptr);
    EXPECT_EQ(s.data[i].data[0], 0);
    EXPECT_EQ(s.data[i].size, 0u);
    // The one unit of capacity holds the terminator, which size leaves out.
    EXPECT_EQ(s.data[i].capacity, 1u);
  }
  // An element beyond the size still owns its text and is released by fini.
  ASSERT_TRUE(TypeParam::assign(&s.data[2], "beyond"));
  // If fini stopped at the size, the buffers of elements 1 and 2 would remain and the live count
  // below would be 2.
  s.size = 1;
  TypeParam::fini(&s);
  EXPECT_EQ(s.data, nullptr);
  EXPECT_EQ(s.size, 0u);
  EXPECT_EQ(s.capacity, 0u);
  EXPECT_EQ(this->scope_.counting.live, 0);
}

TYPED_TEST(StringSequence, InitThatFailsReleasesEverythingAndLeavesTheRecordUnchanged)
{
  // Allocation 0 is the array, allocation k (k >= 1) element k - 1.
  for (long failing = 0; failing < 4; ++failing) {
    SCOPED_TRACE(failing);
    typename TypeParam::Sequence s{nullptr, 0, 0};
    // With failing = 2 the array and element 0 succeed and element 1 fails, so init has to give
    // back two blocks. Three elements and the array make four allocations, hence the loop bound.
    this->scope_.counting.fail_after(failing);
    EXPECT_FALSE(TypeParam::init(&s, 3));
    EXPECT_EQ(s.data, nullptr);
    EXPECT_EQ(s.capacity, 0u);
    EXPECT_EQ(this->scope_.counting.live, 0);
  }
  // Switches the injected failure off, so the refusal below can come only from the size check.
  this->scope_.counting.fail_at = -1;
  typename TypeParam::Sequence s{};
  const long before = this->scope_.counting.allocations;
  // This is the smallest count whose byte size wraps. With 24-byte elements and a 64-bit size_t
  // the product would wrap to 8, and a tiny array would pass for a huge one.
  EXPECT_FALSE(TypeParam::init(&s, SIZE_MAX / sizeof(typename TypeParam::Element) + 1));
  EXPECT_EQ(this->scope_.counting.allocations, before);
}

TYPED_TEST(StringSequence, AreEqualComparesSizesThenElements)
{
  auto a = this->make({"x", "yz"});
  auto b = this->make({"x", "yz"});
  auto c = this->make({"x", "y"});
  auto d = this->make({"x"});
  typename TypeParam::Sequence empty{};
  EXPECT_TRUE(TypeParam::are_equal(&a, &b));
  EXPECT_FALSE(TypeParam::are_equal(&a, &c));
  EXPECT_FALSE(TypeParam::are_equal(&a, &d));
  EXPECT_FALSE(TypeParam::are_equal(&a, nullptr));
  EXPECT_FALSE(TypeParam::are_equal(nullptr, &a));
  // Size 0 is equal to size 0 whatever the capacity and data.
  d.size = 0;
  EXPECT_TRUE(TypeParam::are_equal(&d, &empty));
  // Restores the size that make gave; d still owns its one element, which the loop below releases.
  d.size = 1;
  // A size without data equals nothing.
  typename TypeParam::Sequence broken{nullptr, 2, 0};
  // The sizes match, 2 and 2, so only the missing data can make this false. Both argument orders
  // are tried because either side may lack data.
  EXPECT_FALSE(TypeParam::are_equal(&broken, &a));
  EXPECT_FALSE(TypeParam::are_equal(&a, &broken));
  for (auto * s : {&a, &b, &c, &d}) {
    TypeParam::fini(s);
  }
  EXPECT_EQ(this->scope_.counting.live, 0);
}

TYPED_TEST(StringSequence, CopyIntoSmallerCapacityGrowsExactly)
{
  auto in = this->make({"one", "two", "three"});
  auto out = this->make({"old"});
  ASSERT_TRUE(TypeParam::copy(&in, &out));
  EXPECT_EQ(out.size, 3u);
  EXPECT_EQ(out.capacity, 3u);
  EXPECT_EQ(this->texts(out, 3), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_TRUE(TypeParam::are_equal(&in, &out));
  // Different buffers show a deep copy; a shared one would be freed twice by the two fini calls.
  EXPECT_NE(out.data[0].data, in.data[0].data);

  // A zeroed record that never went through init is a valid output too.
  typename TypeParam::Sequence none{};
  ASSERT_TRUE(TypeParam::copy(&in, &none));
  EXPECT_EQ(none.capacity, 3u);
  EXPECT_TRUE(TypeParam::are_equal(&in, &none));
  TypeParam::fini(&in);
  TypeParam::fini(&out);
  TypeParam::fini(&none);
  EXPECT_EQ(this->scope_.counting.live, 0);
}

TYPED_TEST(StringSequence, CopyIntoLargerCapacityKeepsTheElementsBeyondTheSize)
{
  auto in = this->make({"a", "b"});
  auto out = this->make({"1", "2", "3", "4", "5"});
  // Kept to show that the array is reused: two elements fit into five slots.
  auto * const block = out.data;
  ASSERT_TRUE(TypeParam::copy(&in, &out));
  EXPECT_EQ(out.data, block);
  EXPECT_EQ(out.size, 2u);
  EXPECT_EQ(out.capacity, 5u);
  EXPECT_EQ(this->texts(out, 5), (std::vector<std::string>{"a", "b", "3", "4", "5"}));

  typename TypeParam::Sequence empty{};
  ASSERT_TRUE(TypeParam::copy(&empty, &out));
  EXPECT_EQ(out.size, 0u);
  EXPECT_EQ(out.capacity, 5u);
  // Copying an empty sequence lowers the size but leaves the old elements alive, and fini later
  // finds them through the capacity.
  EXPECT_EQ(this->texts(out, 1), (std::vector<std::string>{"a"}));
  TypeParam::fini(&in);
  TypeParam::fini(&out);
  EXPECT_EQ(this->scope_.counting.live, 0);
}

TYPED_TEST(StringSequence, CopyThatCannotGrowTheArrayLeavesTheOutputUnchanged)
{
  auto in = this->make({"a", "b", "c"});
  auto out = this->make({"keep"});
  auto * const block = out.data;
  // The next allocation is the one that fails, here the larger array.
  this->scope_.counting.fail_after(0);
  EXPECT_FALSE(TypeParam::copy(&in, &out));
  EXPECT_EQ(out.data, block);
  EXPECT_EQ(out.size, 1u);
  EXPECT_EQ(out.capacity, 1u);
  EXPECT_EQ(this->texts(out, 1), (std::vector<std::string>{"keep"}));
  TypeParam::fini(&in);
  TypeParam::fini(&out);
  EXPECT_EQ(this->scope_.counting.live, 0);
}

TYPED_TEST(StringSequence, CopyThatCannotInitialiseANewSlotKeepsSizeAndCapacity)
{
  auto in = this->make({"a", "b", "c", "d"});
  auto out = this->make({"keep"});
  // Allocation 0 grows the array, 1 and 2 initialise slots 1 and 2; slot 3 fails.
  this->scope_.counting.fail_after(3);
  // Slots 1 and 2 must be released by copy itself: with the capacity still 1, the later fini
  // reaches slot 0 alone, and the live count at the end would reveal them. The array may already
  // have moved, so its address is not checked.
  EXPECT_FALSE(TypeParam::copy(&in, &out));
  EXPECT_EQ(out.size, 1u);
  EXPECT_EQ(out.capacity, 1u);
  EXPECT_EQ(this->texts(out, 1), (std::vector<std::string>{"keep"}));
  TypeParam::fini(&in);
  TypeParam::fini(&out);
  EXPECT_EQ(this->scope_.counting.live, 0);
}

TYPED_TEST(StringSequence, CopyWhoseElementCopyFailsReportsFalse)
{
  auto in = this->make({"a", "bb"});
  auto out = this->make({"x", "y"});
  // Element 0 copies with one reallocation; element 1's fails.
  this->scope_.counting.fail_after(1);
  EXPECT_FALSE(TypeParam::copy(&in, &out));
  // A failed copy is not rolled back: element 0 already holds the new text while element 1 keeps
  // its old one.
  EXPECT_EQ(this->texts(out, 2), (std::vector<std::string>{"a", "y"}));
  TypeParam::fini(&in);
  TypeParam::fini(&out);
  EXPECT_EQ(this->scope_.counting.live, 0);
}

TYPED_TEST(StringSequence, CopyOntoItselfChangesNothingAndNullsGiveFalse)
{
  auto s = this->make({"a", "b"});
  auto * const block = s.data;
  const long allocations = this->scope_.counting.allocations;
  EXPECT_TRUE(TypeParam::copy(&s, &s));
  EXPECT_EQ(s.data, block);
  EXPECT_EQ(this->texts(s, 2), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(this->scope_.counting.allocations, allocations);
  EXPECT_FALSE(TypeParam::copy(nullptr, &s));
  EXPECT_FALSE(TypeParam::copy(&s, nullptr));
  TypeParam::fini(&s);
}

TYPED_TEST(StringSequence, CreateAndDestroyOwnTheRecord)
{
  auto * s = TypeParam::create(2);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->size, 2u);
  ASSERT_TRUE(TypeParam::assign(&s->data[1], "text"));
  // One call releases the element texts, the array and the record itself.
  TypeParam::destroy(s);
  EXPECT_EQ(this->scope_.counting.live, 0);

  auto * empty = TypeParam::create(0);
  ASSERT_NE(empty, nullptr);
  // For a count of 0 the record still exists and only its data is null, so null from create means
  // failure.
  EXPECT_EQ(empty->data, nullptr);
  TypeParam::destroy(empty);
  TypeParam::destroy(nullptr);

  for (long failing = 0; failing < 3; ++failing) {
    SCOPED_TRACE(failing);
    this->scope_.counting.fail_after(failing);
    // Whatever was obtained before the failing allocation, such as the record or the array, has to
    // be given back.
    EXPECT_EQ(TypeParam::create(2), nullptr);
    EXPECT_EQ(this->scope_.counting.live, 0);
  }
}

}  // namespace
