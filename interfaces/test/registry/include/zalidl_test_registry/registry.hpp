// What the generated test registries of the interface packages are made of:
// one entry per record type with its functions behind untyped pointers and a
// fill function, and the helpers the generated fill functions use. Test code
// only.
#ifndef ZALIDL_TEST_REGISTRY__REGISTRY_HPP_
#define ZALIDL_TEST_REGISTRY__REGISTRY_HPP_

#include <stddef.h>
#include <stdint.h>

#include <type_traits>

#include "zalidl_runtime/string.h"
#include "zalidl_runtime/u16string.h"
#include "zalidl_typesupport_daxwire_c/message_type_support.h"

namespace zalidl_test_registry
{

struct TypeEntry
{
  const char * name;  // the record's C name
  size_t size_of;
  bool (*init)(void *);
  void (*fini)(void *);
  bool (*are_equal)(const void *, const void *);
  bool (*copy)(const void *, void *);
  void * (*create)();
  void (*destroy)(void *);
  // Sequence functions on a sequence record of the type.
  size_t sequence_size_of;
  bool (*sequence_init)(void *, size_t);
  void (*sequence_fini)(void *);
  bool (*sequence_copy)(const void *, void *);
  bool (*sequence_are_equal)(const void *, const void *);
  const zalidl_message_type_support_t * (*handle)();
  size_t (*max_serialized_size)(bool *, size_t);
  // Gives an initialised record deterministic contents: lengths and sizes from
  // shape_seed, values from value_seed.
  bool (*fill)(void *, uint32_t value_seed, uint32_t shape_seed);
  // false for a type that holds a wide string, in a member of its own or in
  // a nested record
  bool serializable;
  // A member of its own is a wide string: every function of its XRCE CDR type
  // support refuses it (writes nothing, sizes 0).
  bool wide_member;
  const zalidl_message_type_support_t * (*introspection)();
  // The dispatching handle, which leads to both of the above.
  const zalidl_message_type_support_t * (*dispatch)();
};

inline uint32_t mix(uint32_t a, uint32_t b)
{
  uint32_t h = a * 0x9E3779B1u + b + 0x7F4A7C15u;
  h ^= h >> 15;
  h *= 0x85EBCA77u;
  h ^= h >> 13;
  return h;
}

// A length of 0 to 3, within a bound (0: unbounded).
inline size_t length(uint32_t shape, size_t bound)
{
  size_t n = shape % 4u;
  return bound != 0 && n > bound ? bound : n;
}

template <typename T>
T value(uint32_t v)
{
  if constexpr (std::is_same<T, bool>::value) {
    return (v & 1u) != 0;
  } else if constexpr (std::is_floating_point<T>::value) {
    // Quarter steps: exact in both widths, never NaN, so copies compare equal.
    return static_cast<T>(static_cast<int32_t>(v % 2001u) - 1000) / static_cast<T>(4);
  } else {
    return static_cast<T>(v);
  }
}

inline bool fill_string(zalidl_runtime_c__String * str, uint32_t v, size_t n)
{
  char text[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < n && i < sizeof(text); ++i) {
    text[i] = static_cast<char>('a' + mix(v, static_cast<uint32_t>(i)) % 26u);
  }
  return zalidl_runtime_c__String__assignn(str, text, n);
}

inline bool fill_u16string(zalidl_runtime_c__U16String * str, uint32_t v, size_t n)
{
  uint16_t text[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < n && i < 4; ++i) {
    text[i] = static_cast<uint16_t>(0x3B1u + mix(v, static_cast<uint32_t>(i)) % 26u);
  }
  return zalidl_runtime_c__U16String__assignn(str, text, n);
}

template <typename R, bool (*Init)(R *), void (*Fini)(R *), bool (*AreEqual)(const R *, const R *),
  bool (*Copy)(const R *, R *), R * (*Create)(), void (*Destroy)(R *), typename S,
  bool (*SeqInit)(S *, size_t), void (*SeqFini)(S *), bool (*SeqCopy)(const S *, S *),
  bool (*SeqAreEqual)(const S *, const S *)>
struct Erased
{
  static bool init(void * p) { return Init(static_cast<R *>(p)); }
  static void fini(void * p) { Fini(static_cast<R *>(p)); }
  static bool are_equal(const void * a, const void * b)
  {
    return AreEqual(static_cast<const R *>(a), static_cast<const R *>(b));
  }
  static bool copy(const void * a, void * b)
  {
    return Copy(static_cast<const R *>(a), static_cast<R *>(b));
  }
  static void * create() { return Create(); }
  static void destroy(void * p) { Destroy(static_cast<R *>(p)); }
  static bool seq_init(void * p, size_t n) { return SeqInit(static_cast<S *>(p), n); }
  static void seq_fini(void * p) { SeqFini(static_cast<S *>(p)); }
  static bool seq_copy(const void * a, void * b)
  {
    return SeqCopy(static_cast<const S *>(a), static_cast<S *>(b));
  }
  static bool seq_are_equal(const void * a, const void * b)
  {
    return SeqAreEqual(static_cast<const S *>(a), static_cast<const S *>(b));
  }
};

template <typename R, bool (*Init)(R *), void (*Fini)(R *), bool (*AreEqual)(const R *, const R *),
  bool (*Copy)(const R *, R *), R * (*Create)(), void (*Destroy)(R *), typename S,
  bool (*SeqInit)(S *, size_t), void (*SeqFini)(S *), bool (*SeqCopy)(const S *, S *),
  bool (*SeqAreEqual)(const S *, const S *), bool (*Fill)(R *, uint32_t, uint32_t)>
struct Entry
{
  using E = Erased<R, Init, Fini, AreEqual, Copy, Create, Destroy, S, SeqInit, SeqFini, SeqCopy,
      SeqAreEqual>;
  static bool fill(void * p, uint32_t v, uint32_t s) { return Fill(static_cast<R *>(p), v, s); }
  static constexpr TypeEntry make(
    const char * name, const zalidl_message_type_support_t * (*handle)(),
    size_t (*max_serialized_size)(bool *, size_t),
    const zalidl_message_type_support_t * (*introspection)(), bool serializable,
    bool wide_member, const zalidl_message_type_support_t * (*dispatch)())
  {
    return TypeEntry{name, sizeof(R), &E::init, &E::fini, &E::are_equal, &E::copy, &E::create,
      &E::destroy, sizeof(S), &E::seq_init, &E::seq_fini, &E::seq_copy, &E::seq_are_equal, handle,
      max_serialized_size, &fill, serializable, wide_member, introspection, dispatch};
  }
};

}  // namespace zalidl_test_registry

#endif  // ZALIDL_TEST_REGISTRY__REGISTRY_HPP_
