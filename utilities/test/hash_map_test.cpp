/*
 * Drives the corva hash map through its C interface, mostly with four-byte keys and eight-byte
 * data. The fixture holds one map and a counting allocator, and a test has to initialise the map
 * before it stores anything. Values go in through set and come back through walk, which collects
 * the whole iteration into a std::map so that results can be compared without regard to bucket
 * order. Hash functions are chosen to make bucket placement predictable, and armed allocation
 * failures show what survives when memory runs out. After each test the map is finalised first and
 * the allocator must then report nothing live.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "corva/hash_map.h"
#include "zal_testing/counting_allocator.hpp"

namespace
{

// Small keys keep their own value as hash, so they fall into separate buckets in ascending order.
// The three-key iteration test depends on that.
size_t identity_hash(const void * key) { return *static_cast<const uint32_t *>(key); }
// Puts all keys into one bucket, so only the compare function can tell them apart.
size_t constant_hash(const void *) { return 7; }
// Compares instead of subtracting, because an unsigned difference can turn into an int of the
// wrong sign: 0 - 3000000000 wraps to 1294967296, which would make 0 the greater key.
int uint32_cmp(const void * left, const void * right)
{
  uint32_t l = *static_cast<const uint32_t *>(left);
  uint32_t r = *static_cast<const uint32_t *>(right);
  return l < r ? -1 : (l > r ? 1 : 0);
}

class HashMapTest : public ::testing::Test
{
protected:
  // A null impl means the map was never initialised or is already finalised; a second fini would
  // report NOT_INITIALIZED. The fini has to come before the count of live allocations, which would
  // otherwise include the map's own.
  void TearDown() override
  {
    if (map_.impl != nullptr) {
      EXPECT_EQ(corva_hash_map_fini(&map_), CORVA_RET_OK);
    }
    EXPECT_EQ(counting_.live, 0);
  }

  // ASSERT_EQ needs a void function and leaves only this helper when it fails, so the calling test
  // carries on.
  void init(size_t capacity, corva_hash_map_key_hasher_t hash = identity_hash)
  {
    ASSERT_EQ(
      corva_hash_map_init(
        &map_, capacity, sizeof(uint32_t), sizeof(uint64_t), hash, uint32_cmp, &allocator_),
      CORVA_RET_OK);
  }

  // Takes key and data by value so that tests can pass plain numbers. The addresses handed over
  // die with the call, so the map has to keep copies of the bytes.
  corva_ret_t set(uint32_t key, uint64_t data) { return corva_hash_map_set(&map_, &key, &data); }

  // Uses EXPECT rather than ASSERT because the function returns a value; if the call fails, the
  // reader sees 0.
  size_t capacity()
  {
    size_t c = 0;
    EXPECT_EQ(corva_hash_map_get_capacity(&map_, &c), CORVA_RET_OK);
    return c;
  }

  size_t size()
  {
    size_t s = 0;
    EXPECT_EQ(corva_hash_map_get_size(&map_, &s), CORVA_RET_OK);
    return s;
  }

  // Everything the iteration yields, checking that it ends with 50.
  std::map<uint32_t, uint64_t> walk()
  {
    // A std::map removes the bucket order from the result, and a failed emplace reveals a key that
    // the iteration yields twice.
    std::map<uint32_t, uint64_t> seen;
    uint32_t key = 0;
    uint64_t data = 0;
    // A null previous key asks for the first entry.
    corva_ret_t ret = corva_hash_map_get_next_key_and_data(&map_, nullptr, &key, &data);
    while (ret == CORVA_RET_OK) {
      EXPECT_TRUE(seen.emplace(key, data).second) << "key " << key << " seen twice";
      // The same variable is previous key and output, so the call has to find the old key before
      // it writes the new one.
      ret = corva_hash_map_get_next_key_and_data(&map_, &key, &key, &data);
    }
    EXPECT_EQ(ret, CORVA_RET_HASH_MAP_NO_MORE_ENTRIES);
    return seen;
  }

  // Members are initialised in declaration order, and allocator_ is made from counting_, so
  // counting_ must stay above it.
  zal_testing::CountingAllocator counting_;
  corva_allocator_t allocator_ = counting_.allocator();
  corva_hash_map_t map_ = corva_get_zero_initialized_hash_map();
};

TEST(HashMapStringHash, IsDjb2OverSignedBytes)
{
  struct Case
  {
    const char * text;
    size_t hash;
  };
  // The last text is written as two literals because a hex escape swallows all hex digits that
  // follow: in one literal the letter a would become part of the escape.
  const Case cases[] = {
    {"", 5381u},
    {"a", 177670u},             // 5381 * 33 + 97
    {"ab", 5863208u},           // 177670 * 33 + 98
    {"abc", 193485963u},        // 5863208 * 33 + 99
    {"\xff", 177572u},          // 5381 * 33 - 1: bytes above 0x7F count as negative
    {"\x80" "a", 5855782u},     // (5381 * 33 - 128) * 33 + 97
  };
  for (const Case & c : cases) {
    // The key is the char pointer itself, so the hash function receives a pointer to that pointer.
    EXPECT_EQ(corva_hash_map_string_hash_func(&c.text), c.hash) << '"' << c.text << '"';
  }
  // Long texts wrap modulo 2^64 instead of saturating.
  std::string long_text(64, 'z');
  const char * p = long_text.c_str();
  // Each factor of 33 adds about five bits, so 64 characters overflow size_t several times over;
  // unsigned arithmetic keeps the low bits.
  size_t expected = 5381;
  for (char ch : long_text) {
    expected = expected * 33 + static_cast<size_t>(ch);
  }
  EXPECT_EQ(corva_hash_map_string_hash_func(&p), expected);
}

// Two std::string objects own separate buffers, so a result of 0 cannot come from equal pointers.
// A text that is a prefix of the other sorts first.
TEST(HashMapStringHash, CompareLooksAtTextsNotPointers)
{
  std::string a1 = "topic";
  std::string a2 = "topic";
  const char * p1 = a1.c_str();
  const char * p2 = a2.c_str();
  const char * other = "topics";
  EXPECT_EQ(corva_hash_map_string_cmp_func(&p1, &p2), 0);
  EXPECT_LT(corva_hash_map_string_cmp_func(&p1, &other), 0);
}

TEST_F(HashMapTest, InitRefusesBadArguments)
{
  corva_allocator_t zero = corva_get_zero_initialized_allocator();
  struct Case
  {
    const char * name;
    corva_hash_map_t * map;
    size_t capacity, key_size, data_size;
    corva_hash_map_key_hasher_t hash;
    corva_hash_map_key_cmp_t cmp;
    const corva_allocator_t * allocator;
  };
  // Each row spoils one argument. The rows share map_, which has to stay uninitialised throughout,
  // since an initialised map is refused with the same code and would hide the reason under test.
  const Case cases[] = {
    {"null map", nullptr, 4, 4, 8, identity_hash, uint32_cmp, &allocator_},
    {"zero capacity", &map_, 0, 4, 8, identity_hash, uint32_cmp, &allocator_},
    {"zero key size", &map_, 4, 0, 8, identity_hash, uint32_cmp, &allocator_},
    {"zero data size", &map_, 4, 4, 0, identity_hash, uint32_cmp, &allocator_},
    {"no hash", &map_, 4, 4, 8, nullptr, uint32_cmp, &allocator_},
    {"no compare", &map_, 4, 4, 8, identity_hash, nullptr, &allocator_},
    {"zero allocator", &map_, 4, 4, 8, identity_hash, uint32_cmp, &zero},
    {"null allocator", &map_, 4, 4, 8, identity_hash, uint32_cmp, nullptr},
  };
  for (const Case & c : cases) {
    EXPECT_EQ(
      corva_hash_map_init(c.map, c.capacity, c.key_size, c.data_size, c.hash, c.cmp, c.allocator),
      CORVA_RET_INVALID_ARGUMENT)
      << c.name;
  }
  // The refusals come before any memory is requested.
  EXPECT_EQ(counting_.allocations, 0);
}

TEST_F(HashMapTest, InitOfInitialisedMapIsRefusedAndKeepsEntries)
{
  init(4);
  ASSERT_EQ(set(1, 100), CORVA_RET_OK);
  EXPECT_EQ(
    corva_hash_map_init(&map_, 4, 4, 8, identity_hash, uint32_cmp, &allocator_),
    CORVA_RET_INVALID_ARGUMENT);
  EXPECT_EQ(size(), 1u);
}

TEST_F(HashMapTest, InitFailingAllocationLeavesNothing)
{
  // Lets the first and then the second allocation of init fail. In the second pass one allocation
  // has already succeeded, so a live count of 0 shows that it was given back.
  for (long fail = 0; fail < 2; ++fail) {
    counting_.fail_after(fail);
    EXPECT_EQ(
      corva_hash_map_init(&map_, 4, 4, 8, identity_hash, uint32_cmp, &allocator_),
      CORVA_RET_BAD_ALLOC);
    EXPECT_EQ(map_.impl, nullptr);
    EXPECT_EQ(counting_.live, 0);
  }
}

// Two refusals are kept apart: a null handle or argument is INVALID_ARGUMENT, a zero-initialised
// map is NOT_INITIALIZED. The existence check returns only a bool, so both cases read as false.
TEST_F(HashMapTest, NullAndUninitialisedHandlesAreRefused)
{
  corva_hash_map_t zero = corva_get_zero_initialized_hash_map();
  uint32_t key = 1;
  uint64_t data = 2;
  size_t out = 0;
  EXPECT_EQ(corva_hash_map_fini(nullptr), CORVA_RET_INVALID_ARGUMENT);
  EXPECT_EQ(corva_hash_map_fini(&zero), CORVA_RET_NOT_INITIALIZED);
  EXPECT_EQ(corva_hash_map_get_size(&zero, &out), CORVA_RET_NOT_INITIALIZED);
  EXPECT_EQ(corva_hash_map_get_capacity(nullptr, &out), CORVA_RET_INVALID_ARGUMENT);
  EXPECT_EQ(corva_hash_map_set(&zero, &key, &data), CORVA_RET_NOT_INITIALIZED);
  EXPECT_EQ(corva_hash_map_get(&zero, &key, &data), CORVA_RET_NOT_INITIALIZED);
  EXPECT_EQ(corva_hash_map_unset(nullptr, &key), CORVA_RET_INVALID_ARGUMENT);
  EXPECT_EQ(
    corva_hash_map_get_next_key_and_data(&zero, nullptr, &key, &data), CORVA_RET_NOT_INITIALIZED);
  EXPECT_FALSE(corva_hash_map_key_exists(&zero, &key));
  EXPECT_FALSE(corva_hash_map_key_exists(nullptr, &key));

  // From here the map is valid, so a refusal can only come from the null argument.
  init(4);
  EXPECT_EQ(corva_hash_map_set(&map_, nullptr, &data), CORVA_RET_INVALID_ARGUMENT);
  EXPECT_EQ(corva_hash_map_set(&map_, &key, nullptr), CORVA_RET_INVALID_ARGUMENT);
  EXPECT_EQ(corva_hash_map_get_size(&map_, nullptr), CORVA_RET_INVALID_ARGUMENT);
  EXPECT_EQ(
    corva_hash_map_get_next_key_and_data(&map_, nullptr, nullptr, &data),
    CORVA_RET_INVALID_ARGUMENT);
  EXPECT_EQ(
    corva_hash_map_get_next_key_and_data(&map_, nullptr, &key, nullptr),
    CORVA_RET_INVALID_ARGUMENT);
}

TEST_F(HashMapTest, CapacityDoublesWhenSizeReachesThreeQuarters)
{
  struct Case
  {
    size_t initial_capacity;
    std::vector<size_t> capacity_after_each_set;
  };
  // The load is checked after the insertion, with at most one doubling for each set. From capacity
  // 1: size 1 >= 0 gives 2, size 2 >= 1 gives 4, size 3 >= 3 gives 8, and size 4 stays below 6.
  const Case cases[] = {
    {4, {4, 4, 8, 8, 8, 16}},     // 3 >= 3, then 6 >= 6
    {1, {2, 4, 8, 8}},            // the integer part of 0.75 is 0: the first set grows
    {5, {5, 5, 10}},              // the integer part of 3.75 is 3
  };
  for (const Case & c : cases) {
    init(c.initial_capacity);
    for (size_t i = 0; i < c.capacity_after_each_set.size(); ++i) {
      ASSERT_EQ(set(static_cast<uint32_t>(i), i * 10), CORVA_RET_OK);
      EXPECT_EQ(capacity(), c.capacity_after_each_set[i])
        << "initial " << c.initial_capacity << ", after set " << i;
    }
    // Every entry survives the rehashing.
    std::map<uint32_t, uint64_t> expected;
    for (size_t i = 0; i < c.capacity_after_each_set.size(); ++i) {
      expected[static_cast<uint32_t>(i)] = i * 10;
    }
    EXPECT_EQ(walk(), expected);
    // The next row calls init on the same map, which is refused while the map is still
    // initialised.
    ASSERT_EQ(corva_hash_map_fini(&map_), CORVA_RET_OK);
  }
}

TEST_F(HashMapTest, FailedGrowthKeepsCapacityAndOverwriteRetriesIt)
{
  init(4);
  ASSERT_EQ(set(1, 10), CORVA_RET_OK);
  ASSERT_EQ(set(2, 20), CORVA_RET_OK);
  // Key 3 takes five allocations (entry record, key copy, data copy, and the
  // list of its empty bucket: record and block); the sixth would be the
  // doubled bucket array.
  counting_.fail_after(5, true);
  // The entry is stored before growth is tried, so a failed bucket array does not fail the set:
  // size becomes 3 while capacity stays 4.
  EXPECT_EQ(set(3, 30), CORVA_RET_OK);
  EXPECT_EQ(counting_.failures, 1);
  EXPECT_EQ(capacity(), 4u);
  EXPECT_EQ(size(), 3u);
  counting_.fail_at = -1;
  // Size is still 3 and the limit for capacity 4 is 3, so this set doubles the array although it
  // adds no entry.
  EXPECT_EQ(set(1, 11), CORVA_RET_OK);  // an overwrite also checks the load
  EXPECT_EQ(capacity(), 8u);
  EXPECT_EQ(walk(), (std::map<uint32_t, uint64_t>{{1, 11}, {2, 20}, {3, 30}}));
}

TEST_F(HashMapTest, SetGetOverwriteAndUnset)
{
  init(8);
  ASSERT_EQ(set(5, 50), CORVA_RET_OK);
  ASSERT_EQ(set(5, 55), CORVA_RET_OK);
  EXPECT_EQ(size(), 1u);
  uint32_t key = 5;
  uint64_t data = 0;
  EXPECT_TRUE(corva_hash_map_key_exists(&map_, &key));
  EXPECT_EQ(corva_hash_map_get(&map_, &key, &data), CORVA_RET_OK);
  EXPECT_EQ(data, 55u);
  uint32_t absent = 6;
  EXPECT_EQ(corva_hash_map_get(&map_, &absent, &data), CORVA_RET_NOT_FOUND);
  EXPECT_FALSE(corva_hash_map_key_exists(&map_, &absent));
  EXPECT_EQ(corva_hash_map_unset(&map_, &absent), CORVA_RET_OK);  // absent: still 0
  EXPECT_EQ(size(), 1u);
  EXPECT_EQ(corva_hash_map_unset(&map_, &key), CORVA_RET_OK);
  EXPECT_EQ(size(), 0u);
  EXPECT_EQ(corva_hash_map_get(&map_, &key, &data), CORVA_RET_NOT_FOUND);
}

TEST_F(HashMapTest, CollidingKeysShareABucketAndStayApart)
{
  // Capacity 64 would grow at 48 entries, so five keys cause no rehash that could disturb the
  // order checked below.
  init(64, constant_hash);
  for (uint32_t k = 0; k < 5; ++k) {
    ASSERT_EQ(set(k, 100 + k), CORVA_RET_OK);
  }
  uint32_t middle = 2;
  ASSERT_EQ(corva_hash_map_unset(&map_, &middle), CORVA_RET_OK);
  // One bucket, entries in insertion order with the removed one gone.
  uint32_t key = 0;
  uint64_t data = 0;
  std::vector<uint32_t> order;
  corva_ret_t ret = corva_hash_map_get_next_key_and_data(&map_, nullptr, &key, &data);
  while (ret == CORVA_RET_OK) {
    EXPECT_EQ(data, 100u + key);
    order.push_back(key);
    ret = corva_hash_map_get_next_key_and_data(&map_, &key, &key, &data);
  }
  EXPECT_EQ(ret, CORVA_RET_HASH_MAP_NO_MORE_ENTRIES);
  EXPECT_EQ(order, (std::vector<uint32_t>{0, 1, 3, 4}));
}

TEST_F(HashMapTest, IterationOverThreeKeysGivesThreeThenNoMoreEntries)
{
  init(16);
  for (uint32_t k : {3u, 9u, 12u}) {
    ASSERT_EQ(set(k, k * 2), CORVA_RET_OK);
  }
  uint32_t key = 0;
  uint64_t data = 0;
  std::vector<corva_ret_t> results;
  results.push_back(corva_hash_map_get_next_key_and_data(&map_, nullptr, &key, &data));
  for (int i = 0; i < 3; ++i) {
    results.push_back(corva_hash_map_get_next_key_and_data(&map_, &key, &key, &data));
  }
  // The fourth call, made from the last key, is the one that reports the end. It also leaves key
  // alone, as the next check shows.
  EXPECT_EQ(results, (std::vector<corva_ret_t>{0, 0, 0, CORVA_RET_HASH_MAP_NO_MORE_ENTRIES}));
  EXPECT_EQ(key, 12u);  // buckets in order: 3, 9, 12
}

TEST_F(HashMapTest, IterationFromAbsentKeyIsNotFound)
{
  init(4);
  ASSERT_EQ(set(1, 1), CORVA_RET_OK);
  // A previous key that is not in the map is told apart from reaching the end of the entries.
  uint32_t key = 77;
  uint64_t data = 0;
  EXPECT_EQ(
    corva_hash_map_get_next_key_and_data(&map_, &key, &key, &data), CORVA_RET_NOT_FOUND);
  corva_hash_map_t empty = corva_get_zero_initialized_hash_map();
  ASSERT_EQ(
    corva_hash_map_init(&empty, 2, 4, 8, identity_hash, uint32_cmp, &allocator_), CORVA_RET_OK);
  EXPECT_EQ(
    corva_hash_map_get_next_key_and_data(&empty, nullptr, &key, &data),
    CORVA_RET_HASH_MAP_NO_MORE_ENTRIES);
  // TearDown knows only map_, so this second map must be finalised here or its memory would count
  // as live.
  EXPECT_EQ(corva_hash_map_fini(&empty), CORVA_RET_OK);
}

TEST_F(HashMapTest, TextKeysCopyOnlyThePointer)
{
  ASSERT_EQ(
    corva_hash_map_init(
      &map_, 4, sizeof(const char *), sizeof(int32_t), corva_hash_map_string_hash_func,
      corva_hash_map_string_cmp_func, &allocator_),
    CORVA_RET_OK);
  const char * alpha = "alpha";
  int32_t value = 42;
  ASSERT_EQ(corva_hash_map_set(&map_, &alpha, &value), CORVA_RET_OK);
  std::string same_text = "alpha";
  const char * lookup = same_text.c_str();
  int32_t out = 0;
  EXPECT_EQ(corva_hash_map_get(&map_, &lookup, &out), CORVA_RET_OK);
  EXPECT_EQ(out, 42);
  const char * key_out = nullptr;
  ASSERT_EQ(corva_hash_map_get_next_key_and_data(&map_, nullptr, &key_out, &out), CORVA_RET_OK);
  // The pointer that comes back is the one stored, not a copy of the text. The text must therefore
  // stay valid for as long as its entry is in the map.
  EXPECT_EQ(key_out, alpha);
}

// Every allocation of a run of insertions fails once in turn: each set either
// succeeds or reports 10 with the map as it was, and nothing leaks.
TEST_F(HashMapTest, AnyFailedAllocationDuringSetLeavesMapConsistent)
{
  for (long fail = 0;; ++fail) {
    // Starting at capacity 1 brings bucket array growth into the run: sets 1, 2, 3 and 6 each
    // double it. The failure is armed after init, so only allocations made by the sets are
    // counted.
    init(1);
    counting_.fail_after(fail);
    std::map<uint32_t, uint64_t> expected;
    for (uint32_t k = 0; k < 6; ++k) {
      corva_ret_t ret = set(k, k + 1000);
      if (ret == CORVA_RET_OK) {
        // A set whose growth failed still returns OK and belongs here; only a set that could not
        // store its entry is left out.
        expected[k] = k + 1000;
      } else {
        EXPECT_EQ(ret, CORVA_RET_BAD_ALLOC) << "fail at " << fail;
      }
    }
    EXPECT_EQ(walk(), expected) << "fail at " << fail;
    EXPECT_EQ(size(), expected.size());
    ASSERT_EQ(corva_hash_map_fini(&map_), CORVA_RET_OK);
    ASSERT_EQ(counting_.live, 0) << "fail at " << fail;
    if (counting_.failures == 0) {
      break;  // the run got past every allocation
    }
    counting_.failures = 0;
  }
}

}  // namespace
