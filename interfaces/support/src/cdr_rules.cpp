#include "zalidl_typesupport_daxwire_c/cdr_rules.h"

#include <stdint.h>
#include <string.h>

#include <type_traits>

#include "marl/array.h"
#include "marl/basic_types.h"
#include "marl/sequence.h"

namespace
{

constexpr size_t kCountSize = 4;

// Skips `count` elements of `element_size` bytes that did not fit the record,
// after a reader refused them (the buffer stands right after their count). The
// byte count comes from the network: it is computed in 64 bits and, when no
// further block can follow, checked against the bytes the buffer still holds.
bool skip_elements(marl_buffer_t * cdr, uint32_t count, size_t element_size)
{
  cdr->error = false;
  cdr->last_data_size = 1;  // makes align_to compute the padding afresh
  marl_align_to(cdr, element_size);
  const uint64_t bytes = static_cast<uint64_t>(count) * element_size;
  if (bytes > SIZE_MAX ||
    (cdr->on_full_buffer == nullptr && bytes > marl_buffer_remaining(cdr)))
  {
    cdr->error = true;
    return false;
  }
  marl_advance_buffer(cdr, static_cast<size_t>(bytes));
  return false;  // the member was not read; reading goes on when the skip succeeded
}

// Received bools become 0 or 1: any other byte in a bool is undefined behaviour
// the moment the record is compared or copied.
void normalise_bools(bool * data, size_t count)
{
  unsigned char * bytes = reinterpret_cast<unsigned char *>(data);
  for (size_t i = 0; i < count; ++i) {
    bytes[i] = bytes[i] != 0 ? 1 : 0;
  }
}

template <typename T>
struct Cdr;

#define ZALIDL_DAXWIRE__CDR_OPS(SUFFIX, TYPE) \
  template <> \
  struct Cdr<TYPE> \
  { \
    static bool write_sequence(marl_buffer_t * cdr, const TYPE * data, uint32_t size) \
    { \
      return marl_serialize_sequence_##SUFFIX(cdr, data, size); \
    } \
    static bool read_sequence( \
      marl_buffer_t * cdr, TYPE * data, size_t capacity, uint32_t * size) \
    { \
      return marl_deserialize_sequence_##SUFFIX(cdr, data, capacity, size); \
    } \
  };
ZALIDL_DAXWIRE__FOR_EACH_PRIMITIVE(ZALIDL_DAXWIRE__CDR_OPS)
#undef ZALIDL_DAXWIRE__CDR_OPS

template <typename T>
bool write_sequence(marl_buffer_t * cdr, const T * data, size_t size)
{
  if (size > UINT32_MAX) {
    cdr->error = true;  // the count cannot travel in 32 bits
    return false;
  }
  return Cdr<T>::write_sequence(cdr, data, static_cast<uint32_t>(size));
}

template <typename T>
bool read_sequence(marl_buffer_t * cdr, T * data, size_t capacity, size_t * size)
{
  if (data == nullptr) {
    capacity = 0;  // a sequence without data receives nothing
  }
  uint32_t count = 0;
  const bool read = Cdr<T>::read_sequence(cdr, data, capacity, &count);
  if constexpr (std::is_same<T, bool>::value) {
    normalise_bools(data, count <= capacity ? count : 0);
  }
  if (read) {
    *size = count;
    return true;
  }
  if (count > capacity) {
    // The count itself was read; only the room was missing.
    *size = 0;
    return skip_elements(cdr, count, sizeof(T));
  }
  return false;
}

}  // namespace

extern "C" {

#define ZALIDL_DAXWIRE__DEFINE_SEQUENCE(SUFFIX, TYPE) \
  bool zalidl_daxwire_write_sequence_##SUFFIX(marl_buffer_t * cdr, const TYPE * data, size_t size) \
  { \
    return write_sequence<TYPE>(cdr, data, size); \
  } \
  bool zalidl_daxwire_read_sequence_##SUFFIX( \
    marl_buffer_t * cdr, TYPE * data, size_t capacity, size_t * size) \
  { \
    return read_sequence<TYPE>(cdr, data, capacity, size); \
  }
ZALIDL_DAXWIRE__FOR_EACH_PRIMITIVE(ZALIDL_DAXWIRE__DEFINE_SEQUENCE)
#undef ZALIDL_DAXWIRE__DEFINE_SEQUENCE

bool zalidl_daxwire_read_array_bool(marl_buffer_t * cdr, bool * data, size_t count)
{
  const bool read = marl_deserialize_array_bool(cdr, data, count);
  normalise_bools(data, count);
  return read;
}

bool zalidl_daxwire_write_string(marl_buffer_t * cdr, zalidl_runtime_c__String * str)
{
  if (str->data == nullptr) {
    str->size = 0;
    return marl_serialize_sequence_char(cdr, "", 0);
  }
  const void * nul = memchr(str->data, '\0', str->capacity);
  const size_t length =
    nul != nullptr ? static_cast<size_t>(static_cast<const char *>(nul) - str->data) : str->capacity;
  if (length >= UINT32_MAX) {
    cdr->error = true;  // the count (length + 1) cannot travel in 32 bits
    return false;
  }
  str->size = length;
  const uint32_t count = static_cast<uint32_t>(length + 1);
  if (nul != nullptr) {
    return marl_serialize_sequence_char(cdr, str->data, count);
  }
  // No terminator inside the buffer: send what it holds and a NUL of our own.
  return marl_serialize_uint32_t(cdr, count) && marl_serialize_array_char(cdr, str->data, length) &&
         marl_serialize_char(cdr, '\0');
}

bool zalidl_daxwire_write_strings(
  marl_buffer_t * cdr, zalidl_runtime_c__String * strings, size_t count)
{
  bool ok = true;
  for (size_t i = 0; i < count && ok; ++i) {
    ok = zalidl_daxwire_write_string(cdr, &strings[i]);
  }
  return ok;
}

bool zalidl_daxwire_write_count(marl_buffer_t * cdr, size_t count)
{
  if (count > UINT32_MAX) {
    cdr->error = true;
    return false;
  }
  return marl_serialize_uint32_t(cdr, static_cast<uint32_t>(count));
}

bool zalidl_daxwire_read_string(marl_buffer_t * cdr, zalidl_runtime_c__String * str)
{
  const size_t capacity = str->data != nullptr ? str->capacity : 0;
  uint32_t count = 0;
  if (marl_deserialize_sequence_char(cdr, str->data, capacity, &count)) {
    if (count == 0) {
      str->size = 0;
      if (capacity > 0) {
        str->data[0] = '\0';
      }
    } else {
      str->size = count - 1;
      str->data[count - 1] = '\0';  // the text ends inside the buffer whatever was sent
    }
    return true;
  }
  if (count > capacity) {
    // Too long for the record: skip it and leave the string empty, so that
    // its old text is not taken for the received one.
    str->size = 0;
    if (capacity > 0) {
      str->data[0] = '\0';
    }
    return skip_elements(cdr, count, 1);
  }
  // The buffer ended inside the string: some characters may have been copied
  // over the old text; keep the old size and terminate there.
  if (capacity > 0) {
    if (str->size >= capacity) {
      str->size = capacity - 1;
    }
    str->data[str->size] = '\0';
  }
  return false;
}

bool zalidl_daxwire_read_strings(
  marl_buffer_t * cdr, zalidl_runtime_c__String * strings, size_t count)
{
  bool all_read = true;
  for (size_t i = 0; i < count; ++i) {
    if (!zalidl_daxwire_read_string(cdr, &strings[i])) {
      all_read = false;
      if (marl_buffer_has_error(cdr)) {
        break;  // the buffer is exhausted; a skipped element lets reading go on
      }
    }
  }
  return all_read;
}

bool zalidl_daxwire_read_count(marl_buffer_t * cdr, size_t capacity, size_t * size)
{
  uint32_t count = 0;
  if (!marl_deserialize_uint32_t(cdr, &count)) {
    *size = 0;
    return false;
  }
  if (count > capacity) {
    cdr->error = true;
    return false;
  }
  *size = count;
  return true;
}

size_t zalidl_daxwire_max_unbounded(bool * full_bounded)
{
  *full_bounded = false;
  return 0;
}

size_t zalidl_daxwire_max_bounded_string(size_t c, size_t bound)
{
  return zalidl_daxwire__capped_elements(c, zalidl_daxwire_pad(c, kCountSize) + kCountSize + 1, bound, 1);
}

size_t zalidl_daxwire_max_bounded_strings(size_t c, size_t bound, size_t n)
{
  const size_t initial = c;
  for (size_t i = 0; i < n; ++i) {
    c += zalidl_daxwire_max_bounded_string(c, bound);
  }
  return c - initial;
}

size_t zalidl_daxwire_max_bounded_primitive_sequence(size_t c, size_t s, size_t bound)
{
  const size_t count = zalidl_daxwire_pad(c, kCountSize) + kCountSize;
  return zalidl_daxwire__capped_elements(c, count + marl_alignment(c + count, s), bound, s);
}

void zalidl_daxwire_max_merge(bool * full_bounded, bool nested_full_bounded)
{
  if (!nested_full_bounded) {
    *full_bounded = false;
  }
}

size_t zalidl_daxwire_max_end(bool * full_bounded, size_t initial, size_t c)
{
  if (c == SIZE_MAX) {
    *full_bounded = false;
  }
  return c - initial;
}

}  // extern "C"
