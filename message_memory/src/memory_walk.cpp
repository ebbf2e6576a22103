#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "corva/allocator.h"
#include "member_kinds.hpp"
#include "pixo_utilities/memory.h"
#include "pixo_utilities/string_utilities.h"
#include "walk.hpp"

namespace pixo_utilities_detail
{
namespace
{

bool is_measuring(pixo_utilities_memory_operation_t operation)
{
  return operation == PIXO_UTILITIES_OPERATION_DYNAMIC_SIZE ||
         operation == PIXO_UTILITIES_OPERATION_STATIC_SIZE;
}

bool add(Walk & walk, size_t * sum, size_t bytes)
{
  if (bytes > SIZE_MAX - *sum) {
    walk.refused = true;
    return false;
  }
  *sum += bytes;
  return true;
}

bool multiply(Walk & walk, size_t count, size_t size, size_t * bytes)
{
  if (__builtin_mul_overflow(count, size, bytes)) {
    walk.refused = true;
    return false;
  }
  return true;
}

// Extends the path by the member's name and ".". The buffer was sized for the
// type's longest path, so this never reallocates it; copies of the record that
// callers up the walk hold stay valid. A path that would not fit refuses the
// walk (only a caller of the walk functions can pass one too small).
bool push_path(Walk & walk, const char * name, size_t * pushed)
{
  *pushed = 0;
  if (walk.path == nullptr) {
    return true;
  }
  zalidl_runtime_c__String & path = *walk.path;
  const size_t length = strlen(name);
  if (path.data == nullptr || path.size >= path.capacity ||
    length >= path.capacity - path.size - 1)
  {
    walk.refused = true;
    return false;
  }
  path = pixo_string_utilities_append(path, name);
  path = pixo_string_utilities_append(path, ".");
  *pushed = length + 1;
  return true;
}

void pop_path(Walk & walk, size_t pushed)
{
  if (walk.path != nullptr) {
    *walk.path = pixo_string_utilities_remove_tail_chars(*walk.path, pushed);
  }
}

// The size of the first rule naming the current member: its path with or
// without the trailing ".".
bool member_rule(const Walk & walk, size_t * size)
{
  if (walk.path == nullptr || walk.path->size == 0) {
    return false;
  }
  const char * path = walk.path->data;
  const size_t without_dot = walk.path->size - 1;
  for (size_t i = 0; i < walk.conf.n_rules; ++i) {
    const char * rule = walk.conf.rules[i].rule;
    if (strcmp(rule, path) == 0 || (strncmp(rule, path, without_dot) == 0 && rule[without_dot] == '\0')) {
      *size = walk.conf.rules[i].size;
      return true;
    }
  }
  return false;
}

// The size of the first rule naming the strings of the current sequence of
// strings: its path followed by "data"; what follows is not compared.
bool string_data_rule(const Walk & walk, size_t * size)
{
  if (walk.path == nullptr || walk.path->size == 0) {
    return false;
  }
  for (size_t i = 0; i < walk.conf.n_rules; ++i) {
    const char * rule = walk.conf.rules[i].rule;
    if (strncmp(rule, walk.path->data, walk.path->size) == 0 &&
      strncmp(rule + walk.path->size, "data", 4) == 0)
    {
      *size = walk.conf.rules[i].size;
      return true;
    }
  }
  return false;
}

// The alignment of a record of the type, from its members: the strictest of
// its numbers, its string and sequence records and its nested records.
size_t record_alignment(Walk & walk, const Members * members)
{
  size_t alignment = 1;
  for (uint32_t i = 0; i < members->member_count && !walk.refused; ++i) {
    const Member & member = members->members[i];
    size_t member_alignment = 1;
    if (member.type_id > kLastTypeId) {
      walk.refused = true;
    } else if (is_sequence(member)) {
      member_alignment = alignof(BlockRecord);
    } else if (member.type_id == ZALIDL_FIELD_TYPE_STRING) {
      member_alignment = alignof(zalidl_runtime_c__String);
    } else if (member.type_id == ZALIDL_FIELD_TYPE_MESSAGE) {
      const Members * nested = nested_members(member);
      if (nested == nullptr || nested->members == nullptr) {
        walk.refused = true;
      } else {
        member_alignment = record_alignment(walk, nested);
      }
    } else {
      member_alignment = kElementKinds[member.type_id].alignment;
    }
    alignment = member_alignment > alignment ? member_alignment : alignment;
  }
  return alignment;
}

// One string or sequence member, about to get (or give back) its block.
struct Block
{
  BlockRecord * record;      // null in the measuring operations
  size_t element_size;
  size_t alignment;
  size_t count;              // elements (characters for a string)
  const Members * nested;    // a sequence of messages: the element type
  bool strings;              // a sequence of strings
  size_t string_upper_bound;
};

// What a member gave to its record's sum; `ended` when its own block could not
// be attached, which ends the walk of that record.
struct MemberResult
{
  size_t bytes;
  bool ended;
};

// Walks `count` records of the nested type laid one after the other from
// `first` (null when there is no message, as in the measuring operations) and
// sums what each gave.
size_t walk_records(Walk & walk, const Members * nested, uint8_t * first, size_t count)
{
  size_t sum = 0;
  for (size_t j = 0; j < count && !walk.refused; ++j) {
    void * element = first != nullptr ? first + j * nested->size_of : nullptr;
    add(walk, &sum, walk_message(walk, nested, element));
  }
  return sum;
}

size_t walk_children(Walk & walk, const Block & block, size_t count)
{
  size_t sum = 0;
  if (block.nested != nullptr) {
    uint8_t * elements = nullptr;
    if (!is_measuring(walk.operation) && block.record != nullptr) {
      elements = static_cast<uint8_t *>(block.record->data);
    }
    sum = walk_records(walk, block.nested, elements, count);
  } else if (block.strings) {
    add(walk, &sum, walk_string_sequence(
        walk, reinterpret_cast<zalidl_runtime_c__String__Sequence *>(block.record), count,
        block.string_upper_bound));
  }
  return sum;
}

// Destroy goes by what the record holds, not by the configuration: the
// elements up to its own capacity, and nothing behind a null data pointer.
MemberResult destroy_block(Walk & walk, const Block & block)
{
  BlockRecord * record = block.record;
  if (record == nullptr || record->data == nullptr) {
    return {0, false};
  }
  size_t sum = 0;
  if (!multiply(walk, record->capacity, block.element_size, &sum)) {
    return {0, false};
  }
  add(walk, &sum, walk_children(walk, block, record->capacity));
  walk.allocator.deallocate(record->data, walk.allocator.state);
  *record = BlockRecord{nullptr, 0, 0};
  return {sum, false};
}

MemberResult handle_block(Walk & walk, const Block & block)
{
  if (walk.operation == PIXO_UTILITIES_OPERATION_DESTROY) {
    return destroy_block(walk, block);
  }
  size_t bytes = 0;
  if (!multiply(walk, block.count, block.element_size, &bytes)) {
    return {0, false};
  }
  size_t sum = 0;
  switch (walk.operation) {
    case PIXO_UTILITIES_OPERATION_DYNAMIC_SIZE:
      sum = bytes;
      break;
    case PIXO_UTILITIES_OPERATION_STATIC_SIZE: {
        uint8_t * unused = nullptr;
        if (!carve(bytes, block.alignment, true, &unused, &sum)) {
          walk.refused = true;
          return {0, false};
        }
        if (block.alignment > walk.max_alignment) {
          walk.max_alignment = block.alignment;
        }
        break;
      }
    case PIXO_UTILITIES_OPERATION_CREATE: {
        void * data = block.record != nullptr ?
          walk.allocator.allocate(bytes, walk.allocator.state) : nullptr;
        if (data == nullptr) {
          if (block.record != nullptr) {
            *block.record = BlockRecord{nullptr, 0, 0};
          }
          walk.failed = true;
          return {0, true};
        }
        memset(data, 0, bytes);
        *block.record = BlockRecord{data, 0, block.count};
        sum = bytes;
        break;
      }
    case PIXO_UTILITIES_OPERATION_CREATE_STATIC: {
        uint8_t * data = nullptr;
        if (block.record == nullptr || !carve(bytes, block.alignment, false, &data, &sum) ||
          data == nullptr)
        {
          if (block.record != nullptr) {
            *block.record = BlockRecord{nullptr, 0, 0};
          }
          walk.failed = true;
          return {0, true};
        }
        memset(data, 0, bytes);
        *block.record = BlockRecord{data, 0, block.count};
        break;
      }
    default:
      walk.refused = true;
      return {0, false};
  }
  add(walk, &sum, walk_children(walk, block, block.count));
  return {sum, false};
}

// The room of one string: its bound plus the terminator, or the default
// capacity of an unbounded string, unless a rule names it. False, the walk
// refused, when that room could not even hold the terminator of "" or the
// bound leaves no room for it in a size_t.
bool string_capacity(Walk & walk, size_t string_upper_bound, bool (*rule)(const Walk &, size_t *),
  size_t * capacity)
{
  if (string_upper_bound == SIZE_MAX) {
    walk.refused = true;
    return false;
  }
  *capacity = string_upper_bound != 0 ? string_upper_bound + 1 : walk.conf.max_string_capacity;
  rule(walk, capacity);
  if (*capacity == 0) {
    walk.refused = true;
    return false;
  }
  return true;
}

// A string member, or every element of a fixed array of strings: each
// element is a string record of its own and gets the same room, so a value
// can be read into any of them.
MemberResult handle_strings(Walk & walk, Block block, size_t elements)
{
  uint8_t * const first = reinterpret_cast<uint8_t *>(block.record);
  size_t sum = 0;
  for (size_t i = 0; i < elements && !walk.refused; ++i) {
    block.record = first != nullptr ?
      reinterpret_cast<BlockRecord *>(first + i * sizeof(zalidl_runtime_c__String)) : nullptr;
    const MemberResult result = handle_block(walk, block);
    if (result.ended) {
      return result;
    }
    add(walk, &sum, result.bytes);
  }
  return {sum, false};
}

MemberResult walk_member(Walk & walk, const Member & member, uint8_t * field)
{
  Block block{reinterpret_cast<BlockRecord *>(field), 0, 1, 0, nullptr, false,
    member.string_upper_bound};
  const bool static_layout = walk.operation == PIXO_UTILITIES_OPERATION_STATIC_SIZE ||
    walk.operation == PIXO_UTILITIES_OPERATION_CREATE_STATIC;
  if (is_sequence(member)) {
    size_t default_count = walk.conf.max_basic_type_sequence_capacity;
    if (member.type_id == ZALIDL_FIELD_TYPE_MESSAGE) {
      block.nested = nested_members(member);
      if (block.nested == nullptr || block.nested->members == nullptr) {
        walk.refused = true;
        return {0, false};
      }
      block.element_size = block.nested->size_of;
      block.alignment = static_layout ? record_alignment(walk, block.nested) : 1;
      default_count = walk.conf.max_message_sequence_capacity;
    } else if (member.type_id == ZALIDL_FIELD_TYPE_STRING) {
      block.element_size = sizeof(zalidl_runtime_c__String);
      block.alignment = alignof(zalidl_runtime_c__String);
      block.strings = true;
    } else {
      block.element_size = kElementKinds[member.type_id].size;
      block.alignment = kElementKinds[member.type_id].alignment;
    }
    const bool bounded = member.is_upper_bound && member.array_size != 0;
    block.count = bounded ? member.array_size : default_count;
    member_rule(walk, &block.count);
    return handle_block(walk, block);
  }
  // Not a sequence: a plain member, or a fixed array of array_size elements.
  const size_t elements = member.is_array ? member.array_size : 1;
  if (member.type_id == ZALIDL_FIELD_TYPE_STRING) {
    block.element_size = 1;
    if (!string_capacity(walk, member.string_upper_bound, &member_rule, &block.count)) {
      return {0, false};
    }
    return handle_strings(walk, block, elements);
  }
  if (member.type_id == ZALIDL_FIELD_TYPE_MESSAGE) {
    // In place, and every element of a fixed array of messages alike, so a
    // value can be read into any of them.
    const Members * nested = nested_members(member);
    if (nested == nullptr) {
      walk.refused = true;
      return {0, false};
    }
    return {walk_records(walk, nested, field, elements), false};
  }
  return {0, false};
}

}  // namespace

pixo_utilities_memory_conf_t with_defaults(pixo_utilities_memory_conf_t conf)
{
  if (conf.max_string_capacity == 0) {
    conf.max_string_capacity = kDefaultStringCapacity;
  }
  if (conf.max_message_sequence_capacity == 0) {
    conf.max_message_sequence_capacity = kDefaultSequenceCapacity;
  }
  if (conf.max_basic_type_sequence_capacity == 0) {
    conf.max_basic_type_sequence_capacity = kDefaultSequenceCapacity;
  }
  return conf;
}

Walk make_walk(
  pixo_utilities_memory_operation_t operation, const pixo_utilities_memory_conf_t & conf,
  zalidl_runtime_c__String * path)
{
  Walk walk{operation, with_defaults(conf), corva_get_default_allocator(), nullptr, false, false, 1};
  if (conf.allocator != nullptr) {
    walk.allocator = *conf.allocator;
  }
  if (walk.conf.n_rules != 0) {
    walk.path = path;
    if (walk.conf.rules == nullptr) {
      walk.refused = true;
    }
    for (size_t i = 0; !walk.refused && i < walk.conf.n_rules; ++i) {
      walk.refused = walk.conf.rules[i].rule == nullptr;
    }
  }
  if ((operation == PIXO_UTILITIES_OPERATION_CREATE ||
    operation == PIXO_UTILITIES_OPERATION_DESTROY) &&
    (walk.allocator.allocate == nullptr || walk.allocator.deallocate == nullptr))
  {
    walk.refused = true;
  }
  return walk;
}

size_t walk_message(Walk & walk, const Members * members, void * message)
{
  if (members == nullptr || (members->member_count != 0 && members->members == nullptr)) {
    walk.refused = true;
    return 0;
  }
  size_t sum = 0;
  for (uint32_t i = 0; !walk.refused && i < members->member_count; ++i) {
    const Member & member = members->members[i];
    if (member.type_id > kLastTypeId || member.name == nullptr) {
      walk.refused = true;
      break;
    }
    size_t pushed = 0;
    if (!push_path(walk, member.name, &pushed)) {
      break;
    }
    uint8_t * field = message != nullptr ? static_cast<uint8_t *>(message) + member.offset : nullptr;
    const MemberResult result = walk_member(walk, member, field);
    pop_path(walk, pushed);
    if (result.ended) {
      // The rest of this record stays zero; the records around it go on.
      return 0;
    }
    add(walk, &sum, result.bytes);
  }
  return walk.refused ? 0 : sum;
}

size_t walk_string_sequence(
  Walk & walk, zalidl_runtime_c__String__Sequence * sequence, size_t count,
  size_t string_upper_bound)
{
  size_t capacity = 0;
  if (!string_capacity(walk, string_upper_bound, &string_data_rule, &capacity)) {
    return 0;
  }
  size_t sum = 0;
  switch (walk.operation) {
    case PIXO_UTILITIES_OPERATION_DYNAMIC_SIZE:
      multiply(walk, count, capacity, &sum);
      break;
    case PIXO_UTILITIES_OPERATION_STATIC_SIZE:
      for (size_t i = 0; i < count && !walk.refused; ++i) {
        uint8_t * unused = nullptr;
        size_t advanced = 0;
        if (!carve(capacity, 1, true, &unused, &advanced)) {
          walk.refused = true;
        }
        add(walk, &sum, advanced);
      }
      break;
    case PIXO_UTILITIES_OPERATION_CREATE:
    case PIXO_UTILITIES_OPERATION_CREATE_STATIC:
      if (count != 0 && (sequence == nullptr || sequence->data == nullptr)) {
        walk.failed = true;
        break;
      }
      // After a failure the remaining strings stay zero records.
      for (size_t i = 0; i < count; ++i) {
        uint8_t * data = nullptr;
        size_t advanced = capacity;
        if (walk.operation == PIXO_UTILITIES_OPERATION_CREATE) {
          data = static_cast<uint8_t *>(walk.allocator.allocate(capacity, walk.allocator.state));
        } else if (!carve(capacity, 1, false, &data, &advanced)) {
          data = nullptr;
        }
        if (data == nullptr) {
          walk.failed = true;
          break;
        }
        memset(data, 0, capacity);
        sequence->data[i] = zalidl_runtime_c__String{reinterpret_cast<char *>(data), 0, capacity};
        add(walk, &sum, advanced);
      }
      break;
    case PIXO_UTILITIES_OPERATION_DESTROY:
      if (sequence == nullptr || sequence->data == nullptr) {
        break;
      }
      for (size_t i = 0; i < sequence->capacity; ++i) {
        zalidl_runtime_c__String & str = sequence->data[i];
        if (str.data != nullptr) {
          walk.allocator.deallocate(str.data, walk.allocator.state);
          add(walk, &sum, str.capacity);
        }
        str = zalidl_runtime_c__String{nullptr, 0, 0};
      }
      break;
    default:
      walk.refused = true;
      break;
  }
  return walk.refused ? 0 : sum;
}

}  // namespace pixo_utilities_detail

using pixo_utilities_detail::Members;

extern "C" {

size_t handle_message_memory(
  const Members * members, void * message, pixo_utilities_memory_operation_t operation,
  pixo_utilities_memory_conf_t conf, zalidl_runtime_c__String member_path)
{
  pixo_utilities_detail::Walk walk = pixo_utilities_detail::make_walk(operation, conf, &member_path);
  if (walk.refused) {
    return 0;
  }
  const size_t sum = pixo_utilities_detail::walk_message(walk, members, message);
  return walk.refused ? 0 : sum;
}

size_t handle_string_sequence_memory(
  zalidl_runtime_c__String__Sequence * sequence, size_t count,
  pixo_utilities_memory_operation_t operation, size_t string_upper_bound,
  pixo_utilities_memory_conf_t conf, zalidl_runtime_c__String member_path)
{
  pixo_utilities_detail::Walk walk = pixo_utilities_detail::make_walk(operation, conf, &member_path);
  if (walk.refused) {
    return 0;
  }
  return pixo_utilities_detail::walk_string_sequence(walk, sequence, count, string_upper_bound);
}

size_t get_longest_member_name(const Members * members)
{
  if (members == nullptr || members->members == nullptr) {
    return 0;
  }
  size_t longest = 0;
  for (uint32_t i = 0; i < members->member_count; ++i) {
    const pixo_utilities_detail::Member & member = members->members[i];
    if (member.name == nullptr) {
      continue;
    }
    size_t length = strlen(member.name) + 1;
    if (member.type_id == ZALIDL_FIELD_TYPE_MESSAGE) {
      length += get_longest_member_name(pixo_utilities_detail::nested_members(member));
    }
    longest = length > longest ? length : longest;
  }
  return longest;
}

}  // extern "C"
