// What the tests of the robotics packages share: finding a type by its record
// name in the generated registries, writing and reading a record through its
// XRCE CDR callbacks, and checking tables of sizes and maxima, so that each
// package's figures stand as one table.
#ifndef ZALIDL_INTERFACES_TEST__TYPE_TABLES_HPP_
#define ZALIDL_INTERFACES_TEST__TYPE_TABLES_HPP_

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "marl/marl.h"
#include "zalidl_test_registry/registry.hpp"

namespace type_tables
{

using zalidl_test_registry::TypeEntry;
using Bytes = std::vector<uint8_t>;
using Registry = const TypeEntry * (*)(size_t *);

inline const TypeEntry * find_type(std::initializer_list<Registry> registries, const char * name)
{
  for (Registry registry : registries) {
    size_t count = 0;
    const TypeEntry * entries = registry(&count);
    for (size_t i = 0; i < count; ++i) {
      if (strcmp(entries[i].name, name) == 0) {
        return &entries[i];
      }
    }
  }
  return nullptr;
}

inline const zalidl_daxwire_message_callbacks_t * cb(const zalidl_message_type_support_t * handle)
{
  return zalidl_daxwire_message_callbacks_of(handle);
}

// Reads `bytes` into `msg`; the stream position the reader reached goes to
// *end.
inline bool read(const zalidl_daxwire_message_callbacks_t * callbacks, Bytes bytes, void * msg,
  size_t * end = nullptr)
{
  marl_buffer_t cdr;
  marl_init_buffer(&cdr, bytes.data(), bytes.size());
  const bool ok = callbacks->cdr_deserialize(&cdr, msg);
  if (end != nullptr) {
    *end = cdr.offset;
  }
  return ok;
}

// Writes into a zeroed buffer of exactly the computed size; the bytes written.
inline Bytes write(const zalidl_daxwire_message_callbacks_t * callbacks, const void * msg)
{
  Bytes out(callbacks->get_serialized_size(msg), 0);
  marl_buffer_t cdr;
  marl_init_buffer(&cdr, out.data(), out.size());
  EXPECT_TRUE(callbacks->cdr_serialize(msg, &cdr));
  out.resize(cdr.offset);
  return out;
}

template <typename T>
T * as(void * p)
{
  return static_cast<T *>(p);
}

template <typename T, void (*Destroy)(T *)>
struct Destroyer
{
  void operator()(T * p) const { Destroy(p); }
};

// A record made by its type's create, destroyed at scope end.
#define MADE(TYPE) \
  std::unique_ptr<TYPE, type_tables::Destroyer<TYPE, &TYPE##__destroy>>(TYPE##__create())

// A record as created (numbers zero, texts and sequences empty), changed by
// `shape` where the case needs it, takes `expected` bytes from `position`.
struct SizeCase
{
  const char * type;
  bool (*shape)(void *);
  size_t position;
  size_t expected;
};

// The size function and the bytes the writer moves agree with each case.
inline void expect_sizes(
  std::initializer_list<Registry> registries, const SizeCase * cases, size_t count)
{
  for (size_t i = 0; i < count; ++i) {
    const SizeCase & c = cases[i];
    SCOPED_TRACE(std::string(c.type) + " at " + std::to_string(c.position) + ", " +
      std::to_string(c.expected) + " bytes");
    const TypeEntry * type = find_type(registries, c.type);
    ASSERT_NE(type, nullptr);
    void * msg = type->create();
    ASSERT_NE(msg, nullptr);
    if (c.shape != nullptr) {
      EXPECT_TRUE(c.shape(msg));
    }
    const zalidl_daxwire_message_callbacks_t * callbacks = cb(type->handle());
    EXPECT_EQ(callbacks->get_serialized_size_from_offset(msg, c.position), c.expected);
    Bytes out(c.expected, 0);
    marl_buffer_t cdr;
    marl_init_buffer_origin(&cdr, out.data(), out.size(), c.position);
    EXPECT_TRUE(callbacks->cdr_serialize(msg, &cdr));
    EXPECT_EQ(cdr.offset - c.position, c.expected);
    type->destroy(msg);
  }
}

struct MaxCase
{
  const char * type;
  size_t position;
  size_t expected;
  bool full_bounded;
};

inline void expect_maxima(
  std::initializer_list<Registry> registries, const MaxCase * cases, size_t count)
{
  for (size_t i = 0; i < count; ++i) {
    const MaxCase & c = cases[i];
    SCOPED_TRACE(std::string(c.type) + " at " + std::to_string(c.position));
    const TypeEntry * type = find_type(registries, c.type);
    ASSERT_NE(type, nullptr);
    bool full_bounded = !c.full_bounded;
    EXPECT_EQ(type->max_serialized_size(&full_bounded, c.position), c.expected);
    EXPECT_EQ(full_bounded, c.full_bounded);
  }
}

}  // namespace type_tables

#endif  // ZALIDL_INTERFACES_TEST__TYPE_TABLES_HPP_
