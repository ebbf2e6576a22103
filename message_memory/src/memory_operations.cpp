#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "member_kinds.hpp"
#include "pixo_utilities/memory.h"
#include "pixo_utilities/string_utilities.h"
#include "walk.hpp"

namespace
{

using pixo_utilities_detail::Members;
using pixo_utilities_detail::Walk;

// What every public operation starts from: the type's members, the
// configuration with its defaults and, with rules, the path buffer, sized for
// the type's longest member path and freed when the operation returns.
class Setup
{
public:
  Setup(const zalidl_message_type_support_t * type_support, pixo_utilities_memory_conf_t conf)
  : members_(pixo_utilities_detail::members_of(type_support)),
    conf_(pixo_utilities_detail::with_defaults(conf))
  {
    if (members_ != nullptr && conf_.n_rules != 0) {
      path_ = pixo_string_utilities_init_with_size(get_longest_member_name(members_));
    }
  }
  ~Setup() { pixo_string_utilities_destroy(&path_); }
  Setup(const Setup &) = delete;
  Setup & operator=(const Setup &) = delete;

  bool valid() const { return members_ != nullptr && (conf_.n_rules == 0 || path_.data != nullptr); }
  const Members * members() const { return members_; }

  struct Result
  {
    size_t bytes;
    bool ok;               // nothing refused, nothing failed
    size_t max_alignment;  // static operations: the strictest block
  };

  // False when a walk of the operation would be refused before it starts
  // (an allocator without allocate or deallocate).
  bool accepts(pixo_utilities_memory_operation_t operation)
  {
    return !pixo_utilities_detail::make_walk(operation, conf_, &path_).refused;
  }

  Result walk(pixo_utilities_memory_operation_t operation, void * message)
  {
    Walk walk = pixo_utilities_detail::make_walk(operation, conf_, &path_);
    size_t bytes = 0;
    if (!walk.refused) {
      bytes = pixo_utilities_detail::walk_message(walk, members_, message);
    }
    return Result{bytes, !walk.refused && !walk.failed, walk.max_alignment};
  }

private:
  const Members * members_;
  pixo_utilities_memory_conf_t conf_;
  zalidl_runtime_c__String path_{nullptr, 0, 0};
};

void reset_carving(uint8_t * buffer, size_t buffer_size)
{
  pixo_utilities_detail::carving() = pixo_utilities_detail::Carving{buffer, buffer_size, 0};
}

size_t measure(
  const zalidl_message_type_support_t * type_support, pixo_utilities_memory_conf_t conf,
  pixo_utilities_memory_operation_t operation)
{
  Setup setup(type_support, conf);
  if (!setup.valid()) {
    return 0;
  }
  const Setup::Result size = setup.walk(operation, nullptr);
  return size.ok ? size.bytes : 0;
}

// Create and destroy: the dynamic size first, then the operation's walk, with
// the record zeroed before a create and after a destroy; true when the walk
// handled exactly the dynamic size.
bool run_on_heap(
  const zalidl_message_type_support_t * type_support, void * message,
  pixo_utilities_memory_conf_t conf, pixo_utilities_memory_operation_t operation)
{
  Setup setup(type_support, conf);
  if (message == nullptr || !setup.valid()) {
    return false;
  }
  const Setup::Result size = setup.walk(PIXO_UTILITIES_OPERATION_DYNAMIC_SIZE, nullptr);
  if (!size.ok || !setup.accepts(operation)) {
    return false;
  }
  const bool creating = operation == PIXO_UTILITIES_OPERATION_CREATE;
  if (creating) {
    memset(message, 0, setup.members()->size_of);
  }
  const Setup::Result done = setup.walk(operation, message);
  if (!creating) {
    memset(message, 0, setup.members()->size_of);
  }
  return done.ok && done.bytes == size.bytes;
}

}  // namespace

extern "C" {

size_t pixo_utilities_get_dynamic_size(
  const zalidl_message_type_support_t * type_support, pixo_utilities_memory_conf_t conf)
{
  return measure(type_support, conf, PIXO_UTILITIES_OPERATION_DYNAMIC_SIZE);
}

size_t pixo_utilities_get_static_size(
  const zalidl_message_type_support_t * type_support, pixo_utilities_memory_conf_t conf)
{
  reset_carving(nullptr, 0);
  return measure(type_support, conf, PIXO_UTILITIES_OPERATION_STATIC_SIZE);
}

bool pixo_utilities_create_message_memory(
  const zalidl_message_type_support_t * type_support, void * message,
  pixo_utilities_memory_conf_t conf)
{
  return run_on_heap(type_support, message, conf, PIXO_UTILITIES_OPERATION_CREATE);
}

bool pixo_utilities_create_static_message_memory(
  const zalidl_message_type_support_t * type_support, void * message, uint8_t * buffer,
  size_t buffer_size, pixo_utilities_memory_conf_t conf)
{
  reset_carving(nullptr, 0);
  Setup setup(type_support, conf);
  if (message == nullptr || !setup.valid()) {
    return false;
  }
  if (buffer == nullptr) {
    buffer_size = 0;
  }
  const Setup::Result size = setup.walk(PIXO_UTILITIES_OPERATION_STATIC_SIZE, nullptr);
  // Blocks are laid out from the buffer's start, so the start itself must
  // suit the strictest element, or a 64-bit element would land misaligned.
  if (!size.ok || buffer_size < size.bytes ||
    reinterpret_cast<uintptr_t>(buffer) % size.max_alignment != 0)
  {
    return false;
  }
  if (size.bytes != 0) {
    memset(buffer, 0, size.bytes);
  }
  reset_carving(buffer, buffer_size);
  memset(message, 0, setup.members()->size_of);
  const Setup::Result carved = setup.walk(PIXO_UTILITIES_OPERATION_CREATE_STATIC, message);
  return carved.ok && carved.bytes == size.bytes &&
         pixo_utilities_detail::carving().index == carved.bytes;
}

bool pixo_utilities_destroy_message_memory(
  const zalidl_message_type_support_t * type_support, void * message,
  pixo_utilities_memory_conf_t conf)
{
  return run_on_heap(type_support, message, conf, PIXO_UTILITIES_OPERATION_DESTROY);
}

}  // extern "C"
