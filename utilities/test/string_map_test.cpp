/*
 * Tests a string-to-string map that keeps its entries in slots and copies the keys and values it
 * is given. The fixture owns one map on a counting allocator, and after each test it finalises the
 * map and requires that no block is left. Contents are read back by walking the keys, which
 * reveals slot order, so the tests also fix where entries land after removal, growth, shrinking
 * and copying. Failure tests refuse single allocations and then check that the map is as it was
 * before.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "corva/error_handling.h"
#include "corva/string_map.h"
#include "zal_testing/counting_allocator.hpp"

namespace
{

using Entries = std::vector<std::pair<std::string, std::string>>;

// Shares one map and one allocator among the tests. The map starts as a zero handle, and each test
// chooses its capacity by calling init, or leaves it uninitialised.
class StringMapTest : public ::testing::Test
{
protected:
  void TearDown() override
  {
    // Finalising a zero handle succeeds, so this also holds for tests whose init was refused. The
    // live count is meaningful only after fini has released the map's own blocks.
    EXPECT_EQ(corva_string_map_fini(&map_), CORVA_RET_OK);
    EXPECT_EQ(counting_.live, 0);
  }

  void init(size_t capacity)
  {
    ASSERT_EQ(corva_string_map_init(&map_, capacity, allocator_), CORVA_RET_OK);
  }

  size_t capacity()
  {
    size_t c = 0;
    // EXPECT is used because ASSERT returns without a value and so can't stand in a function that
    // returns one. On failure the caller gets the preset 0.
    EXPECT_EQ(corva_string_map_get_capacity(&map_, &c), CORVA_RET_OK);
    return c;
  }

  size_t size()
  {
    size_t s = 0;
    EXPECT_EQ(corva_string_map_get_size(&map_, &s), CORVA_RET_OK);
    return s;
  }

  // The entries in slot order, as the key walk sees them.
  Entries entries(const corva_string_map_t * map = nullptr)
  {
    if (map == nullptr) {
      map = &map_;
    }
    Entries out;
    // The walk hands back the very pointer it received. Passing a copy of the key would end it
    // early, because the map finds its place by address.
    for (const char * key = corva_string_map_get_next_key(map, nullptr); key != nullptr;
      key = corva_string_map_get_next_key(map, key))
    {
      const char * value = corva_string_map_get(map, key);
      out.emplace_back(key, value == nullptr ? "<null>" : value);
    }
    return out;
  }

  // Must stay declared before allocator_: members are initialised in declaration order, and
  // allocator_ is built from this object.
  zal_testing::CountingAllocator counting_;
  corva_allocator_t allocator_ = counting_.allocator();
  corva_string_map_t map_ = corva_get_zero_initialized_string_map();
};

TEST_F(StringMapTest, InitChecksArgumentsAndRefusesSecondInit)
{
  EXPECT_EQ(corva_string_map_init(nullptr, 1, allocator_), CORVA_RET_INVALID_ARGUMENT);
  EXPECT_EQ(
    corva_string_map_init(&map_, 1, corva_get_zero_initialized_allocator()),
    CORVA_RET_INVALID_ARGUMENT);
  init(2);
  EXPECT_EQ(corva_string_map_init(&map_, 1, allocator_), CORVA_RET_STRING_MAP_ALREADY_INIT);
  // The refused second init asked for capacity 1; the map must still have its original 2.
  EXPECT_EQ(capacity(), 2u);
  EXPECT_EQ(size(), 0u);
}

TEST_F(StringMapTest, InitFailingAllocationLeavesZeroHandle)
{
  // Allocation 0 is the implementation record, 1 and 2 the slot arrays.
  for (long fail = 0; fail < 3; ++fail) {
    counting_.fail_after(fail);
    EXPECT_EQ(corva_string_map_init(&map_, 4, allocator_), CORVA_RET_BAD_ALLOC) << fail;
    // The handle has to be null again after each failure, or the next round would be refused as
    // already initialised.
    EXPECT_EQ(map_.impl, nullptr);
    EXPECT_EQ(counting_.live, 0);
  }
}

TEST_F(StringMapTest, NullAndUninitialisedMapsAreRefused)
{
  corva_string_map_t zero = corva_get_zero_initialized_string_map();
  size_t out = 0;
  EXPECT_EQ(corva_string_map_fini(nullptr), CORVA_RET_INVALID_ARGUMENT);
  EXPECT_EQ(corva_string_map_fini(&zero), CORVA_RET_OK);
  EXPECT_EQ(corva_string_map_get_capacity(nullptr, &out), CORVA_RET_INVALID_ARGUMENT);
  // The map is uninitialised and the output is null; the null argument is reported first. The copy
  // to a null destination below follows the same order.
  EXPECT_EQ(corva_string_map_get_capacity(&zero, nullptr), CORVA_RET_INVALID_ARGUMENT);
  EXPECT_EQ(corva_string_map_get_capacity(&zero, &out), CORVA_RET_STRING_MAP_INVALID);
  EXPECT_EQ(corva_string_map_get_size(&zero, &out), CORVA_RET_STRING_MAP_INVALID);
  EXPECT_EQ(corva_string_map_reserve(&zero, 4), CORVA_RET_STRING_MAP_INVALID);
  EXPECT_EQ(corva_string_map_reserve(nullptr, 4), CORVA_RET_INVALID_ARGUMENT);
  EXPECT_EQ(corva_string_map_clear(&zero), CORVA_RET_STRING_MAP_INVALID);
  EXPECT_EQ(corva_string_map_set(&zero, "k", "v"), CORVA_RET_STRING_MAP_INVALID);
  EXPECT_EQ(corva_string_map_set_no_resize(&zero, "k", "v"), CORVA_RET_STRING_MAP_INVALID);
  EXPECT_EQ(corva_string_map_unset(&zero, "k"), CORVA_RET_STRING_MAP_INVALID);
  EXPECT_FALSE(corva_string_map_key_exists(&zero, "k"));
  EXPECT_FALSE(corva_string_map_key_existsn(nullptr, "k", 1));
  EXPECT_EQ(corva_string_map_get(&zero, "k"), nullptr);
  EXPECT_EQ(corva_string_map_getn(nullptr, "k", 1), nullptr);
  EXPECT_EQ(corva_string_map_get_next_key(&zero, nullptr), nullptr);
  EXPECT_EQ(corva_string_map_copy(&zero, nullptr), CORVA_RET_INVALID_ARGUMENT);

  // From here the map is valid, so the refusals come from the null key or value, or from the
  // uninitialised partner in a copy.
  init(1);
  EXPECT_EQ(corva_string_map_set(&map_, nullptr, "v"), CORVA_RET_INVALID_ARGUMENT);
  EXPECT_EQ(corva_string_map_set(&map_, "k", nullptr), CORVA_RET_INVALID_ARGUMENT);
  EXPECT_EQ(corva_string_map_unset(&map_, nullptr), CORVA_RET_INVALID_ARGUMENT);
  EXPECT_FALSE(corva_string_map_key_exists(&map_, nullptr));
  EXPECT_EQ(corva_string_map_copy(&map_, &zero), CORVA_RET_STRING_MAP_INVALID);
  EXPECT_EQ(corva_string_map_copy(&zero, &map_), CORVA_RET_STRING_MAP_INVALID);
}

TEST_F(StringMapTest, SetGrowsFromZeroByDoubling)
{
  init(0);
  EXPECT_EQ(capacity(), 0u);
  // Growth happens only when no slot is free: keys 0, 1 and 2 raise the capacity from 0 to 1, 2
  // and 4, key 3 takes the last slot, and key 4 doubles it to 8.
  const size_t expected_capacity[] = {1, 2, 4, 4, 8};
  for (size_t i = 0; i < 5; ++i) {
    std::string key = "k" + std::to_string(i);
    ASSERT_EQ(corva_string_map_set(&map_, key.c_str(), "v"), CORVA_RET_OK);
    EXPECT_EQ(capacity(), expected_capacity[i]) << "after key " << i;
    EXPECT_EQ(size(), i + 1);
  }
}

TEST_F(StringMapTest, UnsetLeavesHoleThatNextNewKeyFills)
{
  init(0);
  for (const char * key : {"a", "b", "c"}) {
    ASSERT_EQ(corva_string_map_set(&map_, key, key), CORVA_RET_OK);
  }
  ASSERT_EQ(corva_string_map_unset(&map_, "a"), CORVA_RET_OK);
  EXPECT_EQ(entries(), (Entries{{"b", "b"}, {"c", "c"}}));
  EXPECT_EQ(size(), 2u);
  // Slot 0 is empty after "a" was removed, and the new key takes the first free slot. It therefore
  // comes first in the walk, ahead of older entries, and the capacity stays at 4.
  ASSERT_EQ(corva_string_map_set(&map_, "d", "4"), CORVA_RET_OK);
  EXPECT_EQ(entries(), (Entries{{"d", "4"}, {"b", "b"}, {"c", "c"}}));
  EXPECT_EQ(capacity(), 4u);
  EXPECT_EQ(corva_string_map_unset(&map_, "a"), CORVA_RET_STRING_KEY_NOT_FOUND);
}

TEST_F(StringMapTest, UnsetOnMapWithoutSlotsIsKeyNotFound)
{
  init(0);
  EXPECT_EQ(corva_string_map_unset(&map_, "a"), CORVA_RET_STRING_KEY_NOT_FOUND);
}

TEST_F(StringMapTest, SetNoResizeOnFullMapRefusesNewKeyButUpdatesExisting)
{
  init(2);
  ASSERT_EQ(corva_string_map_set_no_resize(&map_, "one", "1"), CORVA_RET_OK);
  ASSERT_EQ(corva_string_map_set_no_resize(&map_, "two", "2"), CORVA_RET_OK);
  // Taken before the refused call to show that a full map is detected before the key or value is
  // copied.
  long allocations = counting_.allocations;
  EXPECT_EQ(corva_string_map_set_no_resize(&map_, "three", "3"), CORVA_RET_NOT_ENOUGH_SPACE);
  EXPECT_EQ(counting_.allocations, allocations);
  EXPECT_EQ(capacity(), 2u);
  // Replacing the value of a stored key needs no free slot, so a full map accepts it.
  EXPECT_EQ(corva_string_map_set_no_resize(&map_, "two", "deux"), CORVA_RET_OK);
  EXPECT_EQ(entries(), (Entries{{"one", "1"}, {"two", "deux"}}));
}

TEST_F(StringMapTest, SetOfValueStoredUnderSameKeyKeepsIt)
{
  init(1);
  ASSERT_EQ(corva_string_map_set(&map_, "k", "value"), CORVA_RET_OK);
  // The value passed in is the map's own storage. It has to be copied before the old value is
  // freed, or the copy would read released memory.
  ASSERT_EQ(corva_string_map_set(&map_, "k", corva_string_map_get(&map_, "k")), CORVA_RET_OK);
  EXPECT_STREQ(corva_string_map_get(&map_, "k"), "value");
}

TEST_F(StringMapTest, LengthLimitedLookUpMatchesOnlyThePrefix)
{
  init(4);
  ASSERT_EQ(corva_string_map_set(&map_, "a.b", "short"), CORVA_RET_OK);
  ASSERT_EQ(corva_string_map_set(&map_, "a.b.c.d", "long"), CORVA_RET_OK);
  struct Case
  {
    const char * text;
    size_t n;
    const char * expected;  // null: no match
  };
  // A stored key must be exactly as long as the compared part of the text. With n = 2 the text
  // "a.b" is reduced to "a.", which begins both keys but equals neither, so there is no match.
  const Case cases[] = {
    {"a.b.c", 3, "short"},      // the first three characters are a key
    {"a.b.c", 5, nullptr},      // a.b.c itself is not stored
    {"a.b.c.d", 7, "long"},
    {"a.b.c.d", 100, "long"},   // the text ends before n
    {"a.b", 2, nullptr},        // a. is not a key
    {"a.b", 0, nullptr},
    {"a.bx", 3, "short"},
  };
  for (const Case & c : cases) {
    const char * got = corva_string_map_getn(&map_, c.text, c.n);
    if (c.expected == nullptr) {
      EXPECT_EQ(got, nullptr) << c.text << " n=" << c.n;
    } else {
      EXPECT_STREQ(got, c.expected) << c.text << " n=" << c.n;
    }
    EXPECT_EQ(corva_string_map_key_existsn(&map_, c.text, c.n), c.expected != nullptr)
      << c.text << " n=" << c.n;
  }
  EXPECT_STREQ(corva_string_map_get(&map_, "a.b"), "short");
  EXPECT_EQ(corva_string_map_get(&map_, "a.b.c"), nullptr);
  EXPECT_TRUE(corva_string_map_key_exists(&map_, "a.b.c.d"));
  EXPECT_FALSE(corva_string_map_key_exists(&map_, "a"));
}

TEST_F(StringMapTest, LengthLimitedLookUpReadsNoFurtherThanN)
{
  init(2);
  ASSERT_EQ(corva_string_map_set(&map_, "abc", "1"), CORVA_RET_OK);
  // This longer key shares all three bytes of the window, so a comparison that ran on to its
  // fourth character would read past the window's end.
  ASSERT_EQ(corva_string_map_set(&map_, "abcdef", "2"), CORVA_RET_OK);
  // Exactly three bytes, no terminator: the sanitizer build catches any read
  // past them.
  std::unique_ptr<char[]> window(new char[3]{'a', 'b', 'c'});
  EXPECT_STREQ(corva_string_map_getn(&map_, window.get(), 3), "1");
  EXPECT_TRUE(corva_string_map_key_existsn(&map_, window.get(), 3));
}

TEST_F(StringMapTest, ShrinkingReserveCompactsAndNeverDropsEntries)
{
  init(4);
  for (const char * key : {"a", "b", "c", "d"}) {
    ASSERT_EQ(corva_string_map_set(&map_, key, key), CORVA_RET_OK);
  }
  ASSERT_EQ(corva_string_map_unset(&map_, "a"), CORVA_RET_OK);
  ASSERT_EQ(corva_string_map_unset(&map_, "c"), CORVA_RET_OK);
  // Cutting the arrays at slot 2 would lose "d", so the entries move together first: "b" from slot
  // 1 to 0 and "d" from slot 3 to 1, with their order kept.
  ASSERT_EQ(corva_string_map_reserve(&map_, 2), CORVA_RET_OK);  // d sat in slot 3
  EXPECT_EQ(capacity(), 2u);
  EXPECT_EQ(entries(), (Entries{{"b", "b"}, {"d", "d"}}));
  ASSERT_EQ(corva_string_map_reserve(&map_, 1), CORVA_RET_OK);  // below the size: kept at 2
  EXPECT_EQ(capacity(), 2u);
  ASSERT_EQ(corva_string_map_reserve(&map_, 0), CORVA_RET_OK);
  EXPECT_EQ(capacity(), 2u);
  EXPECT_EQ(entries(), (Entries{{"b", "b"}, {"d", "d"}}));
  // Reserve grows to exactly the number asked for; the doubling belongs to set.
  ASSERT_EQ(corva_string_map_reserve(&map_, 5), CORVA_RET_OK);
  EXPECT_EQ(capacity(), 5u);
  EXPECT_EQ(entries(), (Entries{{"b", "b"}, {"d", "d"}}));
}

TEST_F(StringMapTest, ReserveZeroOnEmptyMapFreesSlots)
{
  init(4);
  ASSERT_EQ(corva_string_map_reserve(&map_, 0), CORVA_RET_OK);
  // With no entries to protect, 0 is taken literally and both slot arrays go. The map stays
  // initialised and can still be queried.
  EXPECT_EQ(capacity(), 0u);
  EXPECT_EQ(counting_.live, 1);  // only the implementation record is left
  EXPECT_EQ(corva_string_map_get_next_key(&map_, nullptr), nullptr);
}

TEST_F(StringMapTest, ReserveRefusesOverflowingAndFailedAllocationsUnchanged)
{
  init(2);
  ASSERT_EQ(corva_string_map_set(&map_, "k", "v"), CORVA_RET_OK);
  // Slot counts whose two pointer arrays no address space holds, with 4- and
  // 8-byte pointers alike: refused before asking for memory.
  const size_t too_many[] = {SIZE_MAX, SIZE_MAX / 4, SIZE_MAX / sizeof(char *) + 1,
    SIZE_MAX / (2 * sizeof(char *)) + 1};
  // The last value is the smallest count whose two arrays together overflow. With 8-byte pointers
  // it is 2^60 slots, and 2^60 * 16 = 2^64 wraps to 0, so an unchecked product would ask for
  // almost nothing.
  for (size_t slots : too_many) {
    const long allocations = counting_.allocations;
    EXPECT_EQ(corva_string_map_reserve(&map_, slots), CORVA_RET_BAD_ALLOC) << slots;
    EXPECT_EQ(counting_.allocations, allocations) << slots;
    EXPECT_EQ(capacity(), 2u);
    EXPECT_EQ(entries(), (Entries{{"k", "v"}}));
  }
  // Growing needs two new arrays. If the second is refused, the first must be released and the old
  // pair kept; TearDown would notice a leftover block.
  for (long fail = 0; fail < 2; ++fail) {
    counting_.fail_after(fail);
    EXPECT_EQ(corva_string_map_reserve(&map_, 8), CORVA_RET_BAD_ALLOC);
    EXPECT_EQ(capacity(), 2u);
    EXPECT_EQ(entries(), (Entries{{"k", "v"}}));
  }
}

TEST_F(StringMapTest, FailedCopiesLeaveNothingBehind)
{
  init(2);
  ASSERT_EQ(corva_string_map_set(&map_, "k", "v"), CORVA_RET_OK);
  // Replacing a value takes one allocation, the new copy. The old value may be freed only after
  // that has succeeded.
  counting_.fail_after(0);
  EXPECT_EQ(corva_string_map_set(&map_, "k", "w"), CORVA_RET_BAD_ALLOC);
  EXPECT_EQ(entries(), (Entries{{"k", "v"}}));
  // One of two slots is free, so no growth is involved: the two allocations are the copies of key
  // and value. If the second fails, the first must not remain as a half-filled entry.
  for (long fail = 0; fail < 2; ++fail) {
    counting_.fail_after(fail);
    EXPECT_EQ(corva_string_map_set(&map_, "new", "x"), CORVA_RET_BAD_ALLOC);
    EXPECT_EQ(entries(), (Entries{{"k", "v"}}));
    EXPECT_EQ(size(), 1u);
  }
  // A full map whose growth fails.
  ASSERT_EQ(corva_string_map_set(&map_, "second", "2"), CORVA_RET_OK);
  counting_.fail_after(0);
  EXPECT_EQ(corva_string_map_set(&map_, "third", "3"), CORVA_RET_BAD_ALLOC);
  EXPECT_EQ(capacity(), 2u);
  EXPECT_EQ(size(), 2u);
}

TEST_F(StringMapTest, SetClearsErrorStateBeforeGrowing)
{
  init(0);
  // Leaves an unrelated error pending. With capacity 0 the set below has to grow, and after its
  // success no stale error may remain for a caller to mistake for a new one.
  corva_set_error_state("x", "y", 1);
  ASSERT_EQ(corva_string_map_set(&map_, "k", "v"), CORVA_RET_OK);
  EXPECT_FALSE(corva_error_is_set());
}

TEST_F(StringMapTest, ClearFreesEntriesButKeepsCapacity)
{
  init(3);
  ASSERT_EQ(corva_string_map_set(&map_, "a", "1"), CORVA_RET_OK);
  ASSERT_EQ(corva_string_map_set(&map_, "b", "2"), CORVA_RET_OK);
  ASSERT_EQ(corva_string_map_clear(&map_), CORVA_RET_OK);
  // Size and capacity part ways here: the entries are gone, yet three slots can be filled again
  // without growing.
  EXPECT_EQ(size(), 0u);
  EXPECT_EQ(capacity(), 3u);
  EXPECT_EQ(counting_.live, 3);  // the record and the two slot arrays
  EXPECT_EQ(entries(), Entries{});
}

TEST_F(StringMapTest, NextKeyWalksByPointerIdentity)
{
  init(4);
  ASSERT_EQ(corva_string_map_set(&map_, "a", "1"), CORVA_RET_OK);
  ASSERT_EQ(corva_string_map_set(&map_, "b", "2"), CORVA_RET_OK);
  const char * first = corva_string_map_get_next_key(&map_, nullptr);
  ASSERT_STREQ(first, "a");
  std::string equal_text = "a";
  // Equal text at another address isn't recognised as a key of the map. The answer is null, just
  // as at the end of the walk, so a caller can't tell the two apart.
  EXPECT_EQ(corva_string_map_get_next_key(&map_, equal_text.c_str()), nullptr);
  const char * second = corva_string_map_get_next_key(&map_, first);
  EXPECT_STREQ(second, "b");
  EXPECT_EQ(corva_string_map_get_next_key(&map_, second), nullptr);
}

TEST_F(StringMapTest, CopySetsEverySourceEntryAndGrowsDestination)
{
  init(4);
  for (const char * key : {"x", "y", "z"}) {
    ASSERT_EQ(corva_string_map_set(&map_, key, key), CORVA_RET_OK);
  }
  // Puts a hole in slot 0 of the source, which the copy has to skip.
  ASSERT_EQ(corva_string_map_unset(&map_, "x"), CORVA_RET_OK);
  corva_string_map_t destination = corva_get_zero_initialized_string_map();
  ASSERT_EQ(corva_string_map_init(&destination, 0, allocator_), CORVA_RET_OK);
  ASSERT_EQ(corva_string_map_set(&destination, "y", "old"), CORVA_RET_OK);
  ASSERT_EQ(corva_string_map_set(&destination, "w", "kept"), CORVA_RET_OK);
  EXPECT_EQ(corva_string_map_copy(&map_, &destination), CORVA_RET_OK);
  // "y" is overwritten in its slot and so stays first, "w" is untouched because copying doesn't
  // clear the destination, and "z" is new. The two slots were full, so adding "z" forces growth.
  EXPECT_EQ(entries(&destination), (Entries{{"y", "y"}, {"w", "kept"}, {"z", "z"}}));
  // The destination uses the fixture's allocator, so it must be finalised here; otherwise the live
  // count in TearDown would not reach 0.
  EXPECT_EQ(corva_string_map_fini(&destination), CORVA_RET_OK);
  EXPECT_EQ(destination.impl, nullptr);
}

}  // namespace
