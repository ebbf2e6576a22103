/*
 * Implements a hash map as an array of buckets, each a list of pointers to separately allocated
 * entries. Keys and data are copied as raw bytes of sizes fixed at init, and the caller supplies
 * the hash and compare functions. The hash modulo the capacity picks the bucket, and find_entry
 * searches it; set uses the outcome to choose between overwriting and insert_new. A set may then
 * double the number of buckets, which moves entries to other places and so changes the iteration
 * order. The bucket lists use the same allocator as the map.
 */
#include "corva/hash_map.h"

#include <cstring>

#include "checked_size.hpp"
#include "corva/array_list.h"

namespace
{

// One stored pair. The bucket lists hold pointers to these, so growth moves
// pointers and never the keys or data themselves.
struct Entry
{
  // Kept so that growth need not hash the keys again and a search can skip compare when the hashes
  // differ.
  size_t hashed_key;
  // Owned by the entry, as is data; free_entry releases both.
  void * key;
  void * data;
};

// Only a starting size, as the lists double when full: a third entry in one bucket takes its list
// to 4.
constexpr size_t kBucketInitialCapacity = 2;

}  // namespace

struct corva_hash_map_impl_s
{
  corva_array_list_t * buckets;  // capacity handles, each zero until a key lands there
  // Never zero, since it divides the hash; init refuses zero and growth doubles it.
  size_t capacity;
  // Entries over all buckets, the number that is held against the growth threshold.
  size_t size;
  size_t key_size;
  size_t data_size;
  // Keys that compare equal must also hash equal, or find_entry misses them: it picks the bucket
  // by hash and tests the hash before it calls compare.
  corva_hash_map_key_hasher_t hash;
  corva_hash_map_key_cmp_t compare;
  corva_allocator_t allocator;
};

namespace
{

using Impl = corva_hash_map_impl_s;

// Tells where an entry sits. Removing an entry or growing the map can make bucket and position
// stale, so use them at once.
struct Found
{
  size_t bucket;
  size_t position;
  Entry * entry;
};

corva_ret_t check_map(const corva_hash_map_t * hash_map)
{
  if (hash_map == nullptr) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  if (hash_map->impl == nullptr) {
    return CORVA_RET_NOT_INITIALIZED;
  }
  return CORVA_RET_OK;
}

// A bucket without a list counts as empty, which spares the loops over buckets a special case.
size_t bucket_size(const corva_array_list_t & bucket)
{
  size_t size = 0;
  if (bucket.impl != nullptr) {
    (void)corva_array_list_get_size(&bucket, &size);
  }
  return size;
}

// The position must be below bucket_size. The list's return code is dropped, and a position out of
// range would give null, which the callers do not test for.
Entry * entry_at(const corva_array_list_t & bucket, size_t position)
{
  Entry * entry = nullptr;
  (void)corva_array_list_get(&bucket, position, &entry);
  return entry;
}

// The integer part of capacity * 0.75, without floating point and without
// overflow for any capacity.
size_t growth_threshold(size_t capacity)
{
  // Subtracts a quarter, rounded up: 16 gives 12, 10 gives 10 - 3 = 7, and 1 gives 0, so a map
  // with one bucket grows on its first set.
  return capacity - (capacity / 4 + (capacity % 4 != 0 ? 1 : 0));
}

// Writes to found only on a hit. The full hash is compared first because different hashes can
// share a bucket: with capacity 8, hashes 5 and 13 both land in bucket 5.
bool find_entry(const Impl * impl, const void * key, size_t hashed_key, Found * found)
{
  size_t bucket = hashed_key % impl->capacity;
  size_t count = bucket_size(impl->buckets[bucket]);
  for (size_t position = 0; position < count; ++position) {
    Entry * entry = entry_at(impl->buckets[bucket], position);
    if (entry->hashed_key == hashed_key && impl->compare(entry->key, key) == 0) {
      *found = Found{bucket, position, entry};
      return true;
    }
  }
  return false;
}

// Key and data go first, as their pointers are stored in the entry.
void free_entry(const corva_allocator_t & allocator, Entry * entry)
{
  allocator.deallocate(entry->key, allocator.state);
  allocator.deallocate(entry->data, allocator.state);
  allocator.deallocate(entry, allocator.state);
}

// Frees the bucket lists and the bucket array, not the entries.
void free_buckets(const corva_allocator_t & allocator, corva_array_list_t * buckets, size_t count)
{
  for (size_t i = 0; i < count; ++i) {
    if (buckets[i].impl != nullptr) {
      (void)corva_array_list_fini(&buckets[i]);
    }
  }
  allocator.deallocate(buckets, allocator.state);
}

// Appends an entry pointer to a bucket, creating the bucket's list first when
// it has none.
corva_ret_t append_to_bucket(
  corva_array_list_t * bucket, Entry * entry, const corva_allocator_t * allocator)
{
  if (bucket->impl == nullptr) {
    corva_ret_t ret =
      corva_array_list_init(bucket, kBucketInitialCapacity, sizeof(Entry *), allocator);
    if (ret != CORVA_RET_OK) {
      return ret;
    }
  }
  // The element stored is the pointer itself, so the list is given the address of the local
  // variable and copies the pointer out of it.
  return corva_array_list_add(bucket, &entry);
}

corva_array_list_t * allocate_buckets(const corva_allocator_t & allocator, size_t capacity)
{
  size_t bytes = 0;
  // Only the check matters here; zero_allocate takes the two factors, not the product.
  if (!corva_detail::checked_multiply(capacity, sizeof(corva_array_list_t), &bytes)) {
    return nullptr;
  }
  // Zero bytes are zero handles: every bucket starts without a list.
  return static_cast<corva_array_list_t *>(
    allocator.zero_allocate(capacity, sizeof(corva_array_list_t), allocator.state));
}

// Doubles the bucket count and redistributes the entries by their stored
// hashes. Any failure leaves the map exactly as it was: growth is an
// optimisation, never a reason to fail an insertion.
void grow(Impl * impl)
{
  size_t new_capacity = 0;
  if (!corva_detail::checked_multiply(impl->capacity, 2, &new_capacity)) {
    return;
  }
  corva_array_list_t * new_buckets = allocate_buckets(impl->allocator, new_capacity);
  if (new_buckets == nullptr) {
    return;
  }
  for (size_t bucket = 0; bucket < impl->capacity; ++bucket) {
    size_t count = bucket_size(impl->buckets[bucket]);
    for (size_t position = 0; position < count; ++position) {
      Entry * entry = entry_at(impl->buckets[bucket], position);
      // The old table keeps its pointers while the new one is filled, so both refer to the same
      // entries for a time. Going from 8 to 16 buckets, hash 13 moves from bucket 5 to bucket 13
      // and hash 5 stays in bucket 5.
      if (append_to_bucket(
          &new_buckets[entry->hashed_key % new_capacity], entry, &impl->allocator) != CORVA_RET_OK)
      {
        // Drops the new lists but not the entries, which the old buckets still hold.
        free_buckets(impl->allocator, new_buckets, new_capacity);
        return;
      }
    }
  }
  // Every entry now has its place in the new table and nothing after this can fail, so the old
  // lists can go.
  free_buckets(impl->allocator, impl->buckets, impl->capacity);
  impl->buckets = new_buckets;
  impl->capacity = new_capacity;
}

// Expects that find_entry has already missed, as it does not look for a duplicate. The entry is
// filled in completely before it is linked into a bucket, and size rises only once that has
// worked.
corva_ret_t insert_new(Impl * impl, const void * key, const void * data, size_t hashed_key)
{
  const corva_allocator_t & a = impl->allocator;
  Entry * entry = static_cast<Entry *>(a.allocate(sizeof(Entry), a.state));
  if (entry == nullptr) {
    return CORVA_RET_BAD_ALLOC;
  }
  entry->hashed_key = hashed_key;
  entry->key = a.allocate(impl->key_size, a.state);
  entry->data = a.allocate(impl->data_size, a.state);
  // The two allocations are tested together, so free_entry may pass a null key or data on; the
  // allocator's deallocate has to accept null, as free does.
  if (entry->key == nullptr || entry->data == nullptr) {
    free_entry(a, entry);
    return CORVA_RET_BAD_ALLOC;
  }
  std::memcpy(entry->key, key, impl->key_size);
  std::memcpy(entry->data, data, impl->data_size);
  corva_ret_t ret = append_to_bucket(&impl->buckets[hashed_key % impl->capacity], entry, &a);
  if (ret != CORVA_RET_OK) {
    free_entry(a, entry);
    return ret;
  }
  impl->size += 1;
  return CORVA_RET_OK;
}

}  // namespace

extern "C" {

size_t corva_hash_map_string_hash_func(const void * key)
{
  // The key is a pointer to a char pointer. A map using this function stores a copy of that
  // pointer, not of the characters, so the text must outlive its entry and stay unchanged.
  const char * text = *static_cast<const char * const *>(key);
  size_t hash = 5381;
  // Each character as a signed byte, as the hash has always been computed;
  // changing that would move every key with a byte above 0x7F.
  for (const char * c = text; *c != '\0'; ++c) {
    // The sum wraps around in size_t, which is well defined. The text "a" gives 5381 * 33 + 97 =
    // 177670, and a byte of 0xFF subtracts 1.
    hash = hash * 33 + static_cast<size_t>(static_cast<signed char>(*c));
  }
  return hash;
}

// Compares the characters, so two different pointers to equal text are the same key.
int corva_hash_map_string_cmp_func(const void * left, const void * right)
{
  return std::strcmp(
    *static_cast<const char * const *>(left), *static_cast<const char * const *>(right));
}

corva_hash_map_t corva_get_zero_initialized_hash_map(void) { return corva_hash_map_t{nullptr}; }

corva_ret_t corva_hash_map_init(
  corva_hash_map_t * hash_map, size_t initial_hash_map_capacity, size_t key_size,
  size_t data_size, corva_hash_map_key_hasher_t key_hashing_func,
  corva_hash_map_key_cmp_t key_cmp_func, const corva_allocator_t * allocator)
{
  // An initialised map is refused rather than overwritten: overwriting would
  // lose every entry it holds.
  if (hash_map == nullptr || hash_map->impl != nullptr || key_hashing_func == nullptr ||
    key_cmp_func == nullptr || !corva_allocator_is_valid(allocator) ||
    initial_hash_map_capacity == 0 || key_size == 0 || data_size == 0)
  {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  Impl * impl = static_cast<Impl *>(allocator->allocate(sizeof(Impl), allocator->state));
  if (impl == nullptr) {
    return CORVA_RET_BAD_ALLOC;
  }
  impl->buckets = allocate_buckets(*allocator, initial_hash_map_capacity);
  if (impl->buckets == nullptr) {
    // The handle has not been given the record yet, so it must be freed here.
    allocator->deallocate(impl, allocator->state);
    return CORVA_RET_BAD_ALLOC;
  }
  impl->capacity = initial_hash_map_capacity;
  impl->size = 0;
  impl->key_size = key_size;
  impl->data_size = data_size;
  impl->hash = key_hashing_func;
  impl->compare = key_cmp_func;
  impl->allocator = *allocator;
  // Set last, so a failed init leaves the handle zero.
  hash_map->impl = impl;
  return CORVA_RET_OK;
}

corva_ret_t corva_hash_map_fini(corva_hash_map_t * hash_map)
{
  corva_ret_t ret = check_map(hash_map);
  if (ret != CORVA_RET_OK) {
    return ret;
  }
  Impl * impl = hash_map->impl;
  // Copied out because the record that contains it is freed below.
  corva_allocator_t allocator = impl->allocator;
  for (size_t bucket = 0; bucket < impl->capacity; ++bucket) {
    size_t count = bucket_size(impl->buckets[bucket]);
    for (size_t position = 0; position < count; ++position) {
      // Entries go before the bucket lists, which hold the pointers needed to reach them.
      free_entry(allocator, entry_at(impl->buckets[bucket], position));
    }
  }
  free_buckets(allocator, impl->buckets, impl->capacity);
  allocator.deallocate(impl, allocator.state);
  hash_map->impl = nullptr;
  return CORVA_RET_OK;
}

corva_ret_t corva_hash_map_get_capacity(const corva_hash_map_t * hash_map, size_t * capacity)
{
  corva_ret_t ret = check_map(hash_map);
  if (ret != CORVA_RET_OK) {
    return ret;
  }
  if (capacity == nullptr) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  *capacity = hash_map->impl->capacity;
  return CORVA_RET_OK;
}

corva_ret_t corva_hash_map_get_size(const corva_hash_map_t * hash_map, size_t * size)
{
  corva_ret_t ret = check_map(hash_map);
  if (ret != CORVA_RET_OK) {
    return ret;
  }
  if (size == nullptr) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  *size = hash_map->impl->size;
  return CORVA_RET_OK;
}

corva_ret_t corva_hash_map_set(corva_hash_map_t * hash_map, const void * key, const void * data)
{
  corva_ret_t ret = check_map(hash_map);
  if (ret != CORVA_RET_OK) {
    return ret;
  }
  if (key == nullptr || data == nullptr) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  Impl * impl = hash_map->impl;
  size_t hashed_key = impl->hash(key);
  Found found{};
  if (find_entry(impl, key, hashed_key, &found)) {
    // Only the data is replaced. The stored key remains the one first inserted, and size does not
    // change.
    std::memcpy(found.entry->data, data, impl->data_size);
  } else {
    ret = insert_new(impl, key, data, hashed_key);
    if (ret != CORVA_RET_OK) {
      return ret;
    }
  }
  // Also runs after an overwrite, so a growth that failed earlier gets another try. With capacity
  // 4 the threshold is 3, and the third entry doubles the buckets to 8.
  if (impl->size >= growth_threshold(impl->capacity)) {
    grow(impl);
  }
  return CORVA_RET_OK;
}

corva_ret_t corva_hash_map_unset(corva_hash_map_t * hash_map, const void * key)
{
  corva_ret_t ret = check_map(hash_map);
  if (ret != CORVA_RET_OK) {
    return ret;
  }
  if (key == nullptr) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  Impl * impl = hash_map->impl;
  Found found{};
  // Removing an absent key counts as success, unlike get, which reports it as not found.
  if (!find_entry(impl, key, impl->hash(key), &found)) {
    return CORVA_RET_OK;
  }
  // Unlinked before it is freed, so that no bucket points to freed memory and a failure here
  // leaves the entry in use.
  ret = corva_array_list_remove(&impl->buckets[found.bucket], found.position);
  if (ret != CORVA_RET_OK) {
    return ret;
  }
  free_entry(impl->allocator, found.entry);
  impl->size -= 1;
  return CORVA_RET_OK;
}

bool corva_hash_map_key_exists(const corva_hash_map_t * hash_map, const void * key)
{
  if (check_map(hash_map) != CORVA_RET_OK || key == nullptr) {
    return false;
  }
  const Impl * impl = hash_map->impl;
  Found found{};
  return find_entry(impl, key, impl->hash(key), &found);
}

corva_ret_t corva_hash_map_get(const corva_hash_map_t * hash_map, const void * key, void * data)
{
  corva_ret_t ret = check_map(hash_map);
  if (ret != CORVA_RET_OK) {
    return ret;
  }
  if (key == nullptr || data == nullptr) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  const Impl * impl = hash_map->impl;
  Found found{};
  if (!find_entry(impl, key, impl->hash(key), &found)) {
    return CORVA_RET_NOT_FOUND;
  }
  // The caller gets a copy and must provide room for data_size bytes.
  std::memcpy(data, found.entry->data, impl->data_size);
  return CORVA_RET_OK;
}

corva_ret_t corva_hash_map_get_next_key_and_data(
  const corva_hash_map_t * hash_map, const void * previous_key, void * key, void * data)
{
  corva_ret_t ret = check_map(hash_map);
  if (ret != CORVA_RET_OK) {
    return ret;
  }
  if (key == nullptr || data == nullptr) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  const Impl * impl = hash_map->impl;
  size_t bucket = 0;
  size_t position = 0;
  if (previous_key != nullptr) {
    Found found{};
    if (!find_entry(impl, key, impl->hash(key), &found)) {
      return CORVA_RET_NOT_FOUND;
    }
    bucket = found.bucket;
    position = found.position + 1;
  }
  // Later buckets start at position 0. A position just past the end of its bucket simply moves the
  // search on to the next bucket that has an entry.
  for (; bucket < impl->capacity; ++bucket, position = 0) {
    if (position < bucket_size(impl->buckets[bucket])) {
      const Entry * entry = entry_at(impl->buckets[bucket], position);
      std::memcpy(key, entry->key, impl->key_size);
      std::memcpy(data, entry->data, impl->data_size);
      return CORVA_RET_OK;
    }
  }
  return CORVA_RET_HASH_MAP_NO_MORE_ENTRIES;
}

}  // extern "C"
