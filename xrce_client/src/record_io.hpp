// Shared machinery of the XRCE record writers and readers.
//
// Each record's wire layout is written once, as a function template
// `fields(io, record)` over a direction: `Writer` moves the members of a const
// record into the buffer, `Reader` fills a record from it. The exported
// dax_serialize_X / dax_deserialize_X pairs instantiate it through
// DAX_DEFINE_RECORD_PAIRS, so the two directions cannot drift apart.
//
// Members that are records of their own go through that record's exported
// pair (RecordPair<T>), so every family file sees the others only through the
// public header.

#ifndef DAXWIRE_CLIENT__SRC__RECORD_IO_HPP_
#define DAXWIRE_CLIENT__SRC__RECORD_IO_HPP_

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include <marl/marl.h>

#include "daxwire_client/xrce_serialization.h"

namespace daxwire_client_detail
{

// The exported pair of each record, for members that are records.
template<typename T>
struct RecordPair;

#define DAX_DECLARE_RECORD_PAIR(Name) \
  template<> \
  struct RecordPair<Name> \
  { \
    static bool write(marl_buffer_t * b, const Name * r) {return dax_serialize_ ## Name(b, r);} \
    static bool read(marl_buffer_t * b, Name * r) {return dax_deserialize_ ## Name(b, r);} \
  };
DAX_FOR_EACH_XRCE_RECORD(DAX_DECLARE_RECORD_PAIR)
#undef DAX_DECLARE_RECORD_PAIR

// The CDR operations of each primitive member type.
template<typename T>
struct Primitive;

#define DAX_PRIMITIVE(T) \
  template<> \
  struct Primitive<T> \
  { \
    static bool write(marl_buffer_t * b, T v) {return marl_serialize_ ## T(b, v);} \
    static bool read(marl_buffer_t * b, T * v) {return marl_deserialize_ ## T(b, v);} \
  };
DAX_PRIMITIVE(bool)
DAX_PRIMITIVE(uint8_t)
DAX_PRIMITIVE(int16_t)
DAX_PRIMITIVE(uint16_t)
DAX_PRIMITIVE(int32_t)
DAX_PRIMITIVE(uint32_t)
DAX_PRIMITIVE(uint64_t)
#undef DAX_PRIMITIVE

inline bool fail(marl_buffer_t * b)
{
  b->error = true;
  return false;
}

// Writes zeros up to the alignment of a `size`-byte value, so that no stale
// memory (of a stream slot or a scratch block) goes out as padding. False
// when the padding could not be written.
inline bool zero_padding(marl_buffer_t * b, size_t size)
{
  static constexpr uint8_t kZeros[8] = {};
  const size_t pad = marl_buffer_alignment(b, size);
  return pad == 0u || marl_serialize_array_uint8_t(b, kZeros, pad);
}

struct Writer
{
  static constexpr bool kReading = false;
  template<typename T>
  using Ref = const T &;

  marl_buffer_t * b;

  bool ok() const {return !b->error;}

  template<typename T>
  bool value(const T & v)
  {
    if constexpr (sizeof(T) > 1u) {
      if (!zero_padding(b, sizeof(T))) {
        return false;
      }
    }
    return Primitive<T>::write(b, v);
  }

  template<size_t N>
  bool bytes(const uint8_t (& data)[N])
  {
    return marl_serialize_array_uint8_t(b, data, N);
  }

  bool string(const char * const & text)
  {
    if (text == nullptr) {
      return fail(b);
    }
    return zero_padding(b, 4u) && marl_serialize_string(b, text);
  }

  template<size_t N>
  bool byte_sequence(const uint32_t & size, const uint8_t (& data)[N])
  {
    if (size > N) {
      return fail(b);
    }
    return zero_padding(b, 4u) && marl_serialize_sequence_uint8_t(b, data, size);
  }

  template<typename T>
  bool record(const T & r)
  {
    return RecordPair<T>::write(b, &r);
  }

  template<typename T, size_t N>
  bool sequence(const uint32_t & size, const T (& data)[N])
  {
    if (size > N) {
      return fail(b);
    }
    if (!value(size)) {
      return false;
    }
    for (uint32_t i = 0; i < size && ok(); ++i) {
      member(data[i]);
    }
    return ok();
  }

  // One member of any kind: primitive, string, byte group or record.
  template<typename T>
  bool member(const T & m)
  {
    if constexpr (std::is_arithmetic_v<T>) {
      return value(m);
    } else if constexpr (std::is_same_v<T, char *>) {
      return string(m);
    } else if constexpr (std::is_array_v<T>) {
      return bytes(m);
    } else {
      return record(m);
    }
  }

  template<typename T>
  bool optional(const bool & present, const T & m)
  {
    if (!value(present)) {
      return false;
    }
    return present ? member(m) : true;
  }

  // Writers trust the record's own string pointers.
  void string_case(bool, char * const &) {}
};

struct Reader
{
  static constexpr bool kReading = true;
  template<typename T>
  using Ref = T &;

  marl_buffer_t * b;

  bool ok() const {return !b->error;}

  template<typename T>
  bool value(T & v)
  {
    return Primitive<T>::read(b, &v);
  }

  template<size_t N>
  bool bytes(uint8_t (& data)[N])
  {
    return marl_deserialize_array_uint8_t(b, data, N);
  }

  // A string goes only where the caller pointed: a null pointer refuses it.
  bool string(char * const & text)
  {
    if (text == nullptr) {
      return fail(b);
    }
    return marl_deserialize_string(b, text, DAX_STRING_CAPACITY);
  }

  template<size_t N>
  bool byte_sequence(uint32_t & size, uint8_t (& data)[N])
  {
    return marl_deserialize_sequence_uint8_t(b, data, N, &size);
  }

  template<typename T>
  bool record(T & r)
  {
    return RecordPair<T>::read(b, &r);
  }

  // The count is stored before it is checked, so a refused count stands in
  // `size`; no element is read then.
  template<typename T, size_t N>
  bool sequence(uint32_t & size, T (& data)[N])
  {
    if (!value(size)) {
      return false;
    }
    if (size > N) {
      return fail(b);
    }
    for (uint32_t i = 0; i < size && ok(); ++i) {
      member(data[i]);
    }
    return ok();
  }

  template<typename T>
  bool member(T & m)
  {
    if constexpr (std::is_arithmetic_v<T>) {
      return value(m);
    } else if constexpr (std::is_same_v<T, char *>) {
      return string(m);
    } else if constexpr (std::is_array_v<T>) {
      return bytes(m);
    } else {
      return record(m);
    }
  }

  template<typename T>
  bool optional(bool & present, T & m)
  {
    if (!value(present)) {
      return false;
    }
    return present ? member(m) : true;
  }

  // A union's string pointer shares its storage with the bytes of the other
  // cases. It is trusted only when the storage held a string before this read
  // (`held_string`); otherwise it may be left-over data from the network, and
  // it is cleared so that the string is refused, never written through it.
  void string_case(bool held_string, char * & text)
  {
    if (!held_string) {
      text = nullptr;
    }
  }
};

// Skips one string without keeping it; its count is bounded like a kept one.
inline bool skip_string(marl_buffer_t * b)
{
  uint32_t count = 0;
  if (!marl_deserialize_uint32_t(b, &count)) {
    return false;
  }
  if (count > DAX_STRING_CAPACITY) {
    return fail(b);
  }
  marl_advance_buffer(b, count);
  return !b->error;
}

// The record type a `fields` function takes in direction Io.
template<typename Io, typename T>
using Ref = typename Io::template Ref<T>;

template<typename Io, typename R>
bool run(marl_buffer_t * b, R * r)
{
  if (b == nullptr) {
    return false;
  }
  if (r == nullptr) {
    return fail(b);
  }
  Io io{b};
  fields(io, *r);
  return io.ok();
}

}  // namespace daxwire_client_detail

// Defines the exported pair of every record of a family from its `fields`.
#define DAX_DEFINE_RECORD_PAIRS(Name) \
  extern "C" bool dax_serialize_ ## Name(marl_buffer_t * buffer, const Name * record) \
  { \
    return daxwire_client_detail::run<daxwire_client_detail::Writer>(buffer, record); \
  } \
  extern "C" bool dax_deserialize_ ## Name(marl_buffer_t * buffer, Name * record) \
  { \
    return daxwire_client_detail::run<daxwire_client_detail::Reader>(buffer, record); \
  }

#endif  // DAXWIRE_CLIENT__SRC__RECORD_IO_HPP_
