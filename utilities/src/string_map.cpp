/*
 * Maps text keys to text values in two parallel slot arrays searched from the front, without
 * hashing or sorting. The map owns copies of both texts, made and freed with the allocator given
 * to init. Setting a new key fills the first free slot, and unsetting leaves a hole that a later
 * key may take. Growth goes through reserve, which moves the text pointers into new arrays without
 * copying the texts. A handle must be zero-initialised before init, and its impl stays null until
 * init succeeds and again after fini.
 */
#include "corva/string_map.h"

#include <cstring>

#include "checked_size.hpp"
#include "corva/error_handling.h"
#include "corva/strdup.h"

// A slot in use has both texts and a free one has null in both arrays; the functions below change
// the two together. Both arrays have capacity entries and are null while the capacity is 0.
struct corva_string_map_impl_s
{
  char ** keys;    // owned texts; null marks a free slot
  char ** values;  // owned texts, parallel to keys
  size_t capacity;
  size_t size;     // number of non-null keys
  corva_allocator_t allocator;
};

namespace
{

using Impl = corva_string_map_impl_s;

// Cannot clash with a real index, as reserve refuses a capacity that large.
constexpr size_t kNoSlot = static_cast<size_t>(-1);

// Tells a null handle, which is a bad argument, from a handle that was never initialised or was
// already finalised.
corva_ret_t check_map(const corva_string_map_t * string_map)
{
  if (string_map == nullptr) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  if (string_map->impl == nullptr) {
    return CORVA_RET_STRING_MAP_INVALID;
  }
  return CORVA_RET_OK;
}

// A key given as its first `limit` characters, or fewer when it ends sooner.
// The length is found without reading past `limit` characters, so a caller may
// pass a window into a longer text or a buffer that is not terminated.
struct KeyView
{
  const char * text;
  size_t length;
};

// For "abcdef" and limit 3 the length is 3; for "ab" and limit 3 it is 2, since the terminator
// ends the key. The key must not be null.
KeyView bounded_key(const char * key, size_t limit)
{
  size_t length = 0;
  while (length < limit && key[length] != '\0') {
    ++length;
  }
  return KeyView{key, length};
}

// The terminator check turns a prefix match into equality: for key "ab", a stored "abc" passes
// strncmp but has 'c' at index 2. That index is within the stored text, because its first
// key.length characters have just matched characters that are not NUL.
bool stored_key_equals(const char * stored, KeyView key)
{
  return std::strncmp(stored, key.text, key.length) == 0 && stored[key.length] == '\0';
}

// Visits slots up to the capacity, not the size, because holes may lie between entries. With
// capacity 0 the loop never touches the null arrays.
size_t find_slot(const Impl * impl, KeyView key)
{
  for (size_t slot = 0; slot < impl->capacity; ++slot) {
    if (impl->keys[slot] != nullptr && stored_key_equals(impl->keys[slot], key)) {
      return slot;
    }
  }
  return kNoSlot;
}

KeyView whole_key(const char * key) { return KeyView{key, std::strlen(key)}; }

void free_text(const corva_allocator_t & allocator, char * text)
{
  allocator.deallocate(text, allocator.state);
}

// Frees the texts but keeps the slot arrays, so a cleared map can be refilled up to its old
// capacity without growing.
void free_entries(Impl * impl)
{
  for (size_t slot = 0; slot < impl->capacity; ++slot) {
    if (impl->keys[slot] != nullptr) {
      free_text(impl->allocator, impl->keys[slot]);
      impl->keys[slot] = nullptr;
    }
    if (impl->values[slot] != nullptr) {
      free_text(impl->allocator, impl->values[slot]);
      impl->values[slot] = nullptr;
    }
  }
  impl->size = 0;
}

// Releases the arrays only. The texts must already be freed or have been moved to other arrays,
// otherwise their last pointers are lost here.
void free_slot_arrays(Impl * impl)
{
  impl->allocator.deallocate(impl->keys, impl->allocator.state);
  impl->allocator.deallocate(impl->values, impl->allocator.state);
  impl->keys = nullptr;
  impl->values = nullptr;
  impl->capacity = 0;
}

// Hands out the stored value itself, not a copy. The pointer survives a reserve, which moves
// pointers and not texts, but ends when the key is set again or removed, or when the map is
// cleared or finalised.
const char * lookup(const corva_string_map_t * string_map, KeyView key)
{
  size_t slot = find_slot(string_map->impl, key);
  return slot == kNoSlot ? nullptr : string_map->impl->values[slot];
}

}  // namespace

extern "C" {

corva_string_map_t corva_get_zero_initialized_string_map(void)
{
  return corva_string_map_t{nullptr};
}

// Reads the handle's impl before writing it, so an uninitialised handle must not be passed. An
// initial capacity of 0 is fine: no slot arrays are allocated until the first set.
corva_ret_t corva_string_map_init(
  corva_string_map_t * string_map, size_t initial_capacity, corva_allocator_t allocator)
{
  if (string_map == nullptr || !corva_allocator_is_valid(&allocator)) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  if (string_map->impl != nullptr) {
    return CORVA_RET_STRING_MAP_ALREADY_INIT;
  }
  Impl * impl = static_cast<Impl *>(allocator.allocate(sizeof(Impl), allocator.state));
  if (impl == nullptr) {
    return CORVA_RET_BAD_ALLOC;
  }
  *impl = Impl{nullptr, nullptr, 0, 0, allocator};
  // Reserve works through the handle, so the still empty map is attached first and detached again
  // if reserve fails.
  string_map->impl = impl;
  corva_ret_t ret = corva_string_map_reserve(string_map, initial_capacity);
  if (ret != CORVA_RET_OK) {
    allocator.deallocate(impl, allocator.state);
    string_map->impl = nullptr;
  }
  return ret;
}

// An uninitialised or already finalised map is accepted and answers OK.
corva_ret_t corva_string_map_fini(corva_string_map_t * string_map)
{
  if (string_map == nullptr) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  Impl * impl = string_map->impl;
  if (impl == nullptr) {
    return CORVA_RET_OK;
  }
  free_entries(impl);
  free_slot_arrays(impl);
  // The allocator lives inside the block about to be freed, so it is copied out first.
  corva_allocator_t allocator = impl->allocator;
  allocator.deallocate(impl, allocator.state);
  string_map->impl = nullptr;
  return CORVA_RET_OK;
}

corva_ret_t corva_string_map_get_capacity(
  const corva_string_map_t * string_map, size_t * capacity)
{
  if (string_map == nullptr || capacity == nullptr) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  corva_ret_t ret = check_map(string_map);
  if (ret != CORVA_RET_OK) {
    return ret;
  }
  *capacity = string_map->impl->capacity;
  return CORVA_RET_OK;
}

corva_ret_t corva_string_map_get_size(const corva_string_map_t * string_map, size_t * size)
{
  if (string_map == nullptr || size == nullptr) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  corva_ret_t ret = check_map(string_map);
  if (ret != CORVA_RET_OK) {
    return ret;
  }
  *size = string_map->impl->size;
  return CORVA_RET_OK;
}

// Sets the capacity to the number asked for, which may shrink the map, but not below its size:
// with 3 entries in 8 slots, a request for 2 leaves 3 slots.
corva_ret_t corva_string_map_reserve(corva_string_map_t * string_map, size_t capacity)
{
  corva_ret_t ret = check_map(string_map);
  if (ret != CORVA_RET_OK) {
    return ret;
  }
  Impl * impl = string_map->impl;
  // Never fewer slots than entries: shrinking must not drop any.
  if (capacity < impl->size) {
    capacity = impl->size;
  }
  if (capacity == impl->capacity) {
    return CORVA_RET_OK;
  }
  // Only a map without entries gets here, since the capacity was raised to the size above; there
  // are no texts to lose.
  if (capacity == 0) {
    free_slot_arrays(impl);
    return CORVA_RET_OK;
  }
  // Both arrays must be countable together, not each alone: with 4-byte
  // pointers SIZE_MAX / 4 slots make two arrays of 0xFFFFFFFC bytes, which no
  // 32-bit address space holds, and are refused here rather than asked of
  // the allocator.
  size_t bytes = 0;
  size_t both = 0;
  if (!corva_detail::checked_multiply(capacity, sizeof(char *), &bytes) ||
    !corva_detail::checked_multiply(bytes, 2, &both))
  {
    return CORVA_RET_BAD_ALLOC;
  }
  // Fresh arrays rather than two reallocations: when the second of two
  // reallocations failed, the first array would already have its new size and
  // the pair would disagree. This way a failure changes nothing.
  const corva_allocator_t & a = impl->allocator;
  char ** keys = static_cast<char **>(a.allocate(bytes, a.state));
  char ** values = static_cast<char **>(a.allocate(bytes, a.state));
  // One of the two requests may have succeeded, so both results are given back; the old arrays are
  // still in place.
  if (keys == nullptr || values == nullptr) {
    a.deallocate(keys, a.state);
    a.deallocate(values, a.state);
    return CORVA_RET_BAD_ALLOC;
  }
  size_t next = 0;
  if (capacity < impl->capacity) {
    // Holes may leave entries in slots beyond the new capacity: move every
    // entry to the front, keeping their order.
    for (size_t slot = 0; slot < impl->capacity; ++slot) {
      if (impl->keys[slot] != nullptr) {
        keys[next] = impl->keys[slot];
        values[next] = impl->values[slot];
        ++next;
      }
    }
  } else {
    // Growing keeps each entry in its slot, holes included, so the order of iteration does not
    // change.
    for (; next < impl->capacity; ++next) {
      keys[next] = impl->keys[next];
      values[next] = impl->values[next];
    }
  }
  for (; next < capacity; ++next) {
    keys[next] = nullptr;
    values[next] = nullptr;
  }
  // The texts now belong to the new arrays, so only the old pointer arrays are freed.
  free_slot_arrays(impl);
  impl->keys = keys;
  impl->values = values;
  impl->capacity = capacity;
  return CORVA_RET_OK;
}

corva_ret_t corva_string_map_clear(corva_string_map_t * string_map)
{
  corva_ret_t ret = check_map(string_map);
  if (ret != CORVA_RET_OK) {
    return ret;
  }
  free_entries(string_map->impl);
  return CORVA_RET_OK;
}

// Replacing the value of an existing key needs no free slot and so works in a full map; only a new
// key can answer that space is lacking.
corva_ret_t corva_string_map_set_no_resize(
  corva_string_map_t * string_map, const char * key, const char * value)
{
  corva_ret_t ret = check_map(string_map);
  if (ret != CORVA_RET_OK) {
    return ret;
  }
  if (key == nullptr || value == nullptr) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  Impl * impl = string_map->impl;
  size_t slot = find_slot(impl, whole_key(key));
  if (slot != kNoSlot) {
    // Copy before freeing: value may be the stored value itself.
    char * copy = corva_strdup(value, impl->allocator);
    if (copy == nullptr) {
      return CORVA_RET_BAD_ALLOC;
    }
    free_text(impl->allocator, impl->values[slot]);
    impl->values[slot] = copy;
    return CORVA_RET_OK;
  }
  if (impl->size == impl->capacity) {
    return CORVA_RET_NOT_ENOUGH_SPACE;
  }
  slot = 0;
  // With size below capacity at least one key is null, so the search ends inside the array.
  while (impl->keys[slot] != nullptr) {
    ++slot;
  }
  char * key_copy = corva_strdup(key, impl->allocator);
  char * value_copy = corva_strdup(value, impl->allocator);
  // Both copies must exist before the slot is touched, so a failure leaves no key without a value
  // and the size unchanged.
  if (key_copy == nullptr || value_copy == nullptr) {
    free_text(impl->allocator, key_copy);
    free_text(impl->allocator, value_copy);
    return CORVA_RET_BAD_ALLOC;
  }
  impl->keys[slot] = key_copy;
  impl->values[slot] = value_copy;
  impl->size += 1;
  return CORVA_RET_OK;
}

// Tries without growing first, so an existing key or a free slot costs no new arrays. If growth is
// refused, the map keeps its entries and capacity.
corva_ret_t corva_string_map_set(
  corva_string_map_t * string_map, const char * key, const char * value)
{
  corva_ret_t ret = corva_string_map_set_no_resize(string_map, key, value);
  if (ret != CORVA_RET_NOT_ENOUGH_SPACE) {
    return ret;
  }
  // Lack of space is dealt with here rather than reported, so the error state is cleared before
  // the retry.
  corva_reset_error();
  size_t capacity = string_map->impl->capacity;
  // Doubling starts from one slot, so a map begun at capacity 0 grows to 1, 2, 4 and 8.
  size_t new_capacity = 1;
  if (capacity != 0 && !corva_detail::checked_multiply(capacity, 2, &new_capacity)) {
    return CORVA_RET_BAD_ALLOC;
  }
  ret = corva_string_map_reserve(string_map, new_capacity);
  if (ret != CORVA_RET_OK) {
    return ret;
  }
  return corva_string_map_set_no_resize(string_map, key, value);
}

// The slot becomes a hole and the capacity stays as it is; other entries do not move.
corva_ret_t corva_string_map_unset(corva_string_map_t * string_map, const char * key)
{
  corva_ret_t ret = check_map(string_map);
  if (ret != CORVA_RET_OK) {
    return ret;
  }
  if (key == nullptr) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  Impl * impl = string_map->impl;
  size_t slot = impl->capacity == 0 ? kNoSlot : find_slot(impl, whole_key(key));
  if (slot == kNoSlot) {
    return CORVA_RET_STRING_KEY_NOT_FOUND;
  }
  // The caller's key may be this very text, as when it came from the iteration, so key must not be
  // read from here on.
  free_text(impl->allocator, impl->keys[slot]);
  free_text(impl->allocator, impl->values[slot]);
  impl->keys[slot] = nullptr;
  impl->values[slot] = nullptr;
  impl->size -= 1;
  return CORVA_RET_OK;
}

bool corva_string_map_key_exists(const corva_string_map_t * string_map, const char * key)
{
  // The tests run left to right, so impl is read only once the handle is known to have one.
  return key != nullptr && check_map(string_map) == CORVA_RET_OK &&
         find_slot(string_map->impl, whole_key(key)) != kNoSlot;
}

bool corva_string_map_key_existsn(
  const corva_string_map_t * string_map, const char * key, size_t key_length)
{
  return key != nullptr && check_map(string_map) == CORVA_RET_OK &&
         find_slot(string_map->impl, bounded_key(key, key_length)) != kNoSlot;
}

const char * corva_string_map_get(const corva_string_map_t * string_map, const char * key)
{
  if (key == nullptr || check_map(string_map) != CORVA_RET_OK) {
    return nullptr;
  }
  return lookup(string_map, whole_key(key));
}

const char * corva_string_map_getn(
  const corva_string_map_t * string_map, const char * key, size_t key_length)
{
  if (key == nullptr || check_map(string_map) != CORVA_RET_OK) {
    return nullptr;
  }
  return lookup(string_map, bounded_key(key, key_length));
}

// A null key starts the walk, and each returned key leads to the next in slot order. With slots
// holding null, "a", null, "b" the answers are "a", "b", then null. An equal text at another
// address is not recognised and ends the walk, as does a map without impl.
const char * corva_string_map_get_next_key(
  const corva_string_map_t * string_map, const char * key)
{
  if (check_map(string_map) != CORVA_RET_OK) {
    return nullptr;
  }
  const Impl * impl = string_map->impl;
  size_t slot = 0;
  if (key != nullptr) {
    // Identity, not equality: the caller hands back a pointer it got from us.
    while (slot < impl->capacity && impl->keys[slot] != key) {
      ++slot;
    }
    if (slot == impl->capacity) {
      return nullptr;
    }
    ++slot;
  }
  for (; slot < impl->capacity; ++slot) {
    if (impl->keys[slot] != nullptr) {
      return impl->keys[slot];
    }
  }
  return nullptr;
}

// Merges into an initialised destination: its other keys stay and shared keys take the source's
// value. On failure the entries already copied remain there.
corva_ret_t corva_string_map_copy(
  const corva_string_map_t * source, corva_string_map_t * destination)
{
  if (source == nullptr || destination == nullptr) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  if (source->impl == nullptr || destination->impl == nullptr) {
    return CORVA_RET_STRING_MAP_INVALID;
  }
  const Impl * impl = source->impl;
  for (size_t slot = 0; slot < impl->capacity; ++slot) {
    if (impl->keys[slot] == nullptr) {
      continue;
    }
    if (impl->values[slot] == nullptr) {
      return CORVA_RET_ERROR;
    }
    corva_ret_t ret = corva_string_map_set(destination, impl->keys[slot], impl->values[slot]);
    if (ret != CORVA_RET_OK) {
      return ret;
    }
  }
  return CORVA_RET_OK;
}

}  // extern "C"
