// Input: [type selector][shape seed][byte order and start position][CDR bytes].
// A record of the selected type is given capacities by the shape seed, then
// read from the bytes. Reading must stay inside the bytes whatever they say;
// a record that was read must be writable again within its computed size,
// and its copy must write the same bytes.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

#include "marl/marl.h"
#include "std_msgs/test_registry.hpp"
#include "zalidl_test_interfaces/test_registry.hpp"

namespace
{

using zalidl_test_registry::TypeEntry;

const TypeEntry * find(const TypeEntry * entries, size_t count, const char * name)
{
  for (size_t i = 0; i < count; ++i) {
    if (strcmp(entries[i].name, name) == 0) {
      return &entries[i];
    }
  }
  abort();
}

struct Targets
{
  const TypeEntry * types[8];
};

Targets make_targets()
{
  size_t std_count = 0;
  size_t test_count = 0;
  const TypeEntry * std_types = zalidl_test_registry::registry_std_msgs(&std_count);
  const TypeEntry * test_types = zalidl_test_registry::registry_zalidl_test_interfaces(&test_count);
  return Targets{{
    find(std_types, std_count, "std_msgs__msg__Header"),
    find(std_types, std_count, "std_msgs__msg__MultiArrayLayout"),
    find(std_types, std_count, "std_msgs__msg__Float32MultiArray"),
    find(std_types, std_count, "std_msgs__msg__MultiArrayDimension"),
    find(test_types, test_count, "zalidl_test_interfaces__msg__AllKinds"),
    find(test_types, test_count, "zalidl_test_interfaces__srv__Query_Response"),
    find(test_types, test_count, "zalidl_test_interfaces__action__Count_FeedbackMessage"),
    find(test_types, test_count, "zalidl_test_interfaces__msg__Defaults"),
  }};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t * data, size_t size)
{
  static const Targets targets = make_targets();
  if (size < 3) {
    return 0;
  }
  const TypeEntry * type = targets.types[data[0] % 8];
  const uint32_t shape = data[1];
  const marl_endianness_t order = (data[2] & 1) != 0 ? MARL_LITTLE_ENDIANNESS : MARL_BIG_ENDIANNESS;
  const size_t origin = (data[2] >> 1) & 7;
  data += 3;
  size -= 3;

  // An exact-size copy, so that any read past the input is caught.
  std::unique_ptr<uint8_t[]> input(new uint8_t[size == 0 ? 1 : size]);
  memcpy(input.get(), data, size);

  void * record = type->create();
  if (record == nullptr || !type->fill(record, 1, shape)) {
    abort();
  }
  const zalidl_daxwire_message_callbacks_t * cb = zalidl_daxwire_message_callbacks_of(type->handle());
  marl_buffer_t cdr;
  marl_init_buffer_origin_offset_endian(&cdr, input.get(), size, origin, 0, order);
  const bool read = cb->cdr_deserialize(&cdr, record);
  if (cdr.iterator > cdr.final) {
    abort();
  }
  if (read) {
    const size_t needed = cb->get_serialized_size_from_offset(record, origin);
    std::unique_ptr<uint8_t[]> output(new uint8_t[needed == 0 ? 1 : needed]());
    marl_buffer_t out;
    marl_init_buffer_origin_offset_endian(&out, output.get(), needed, origin, 0, order);
    if (!cb->cdr_serialize(record, &out) || out.offset - origin > needed) {
      abort();
    }
    // A copy of the record writes the same bytes (compared as bytes: a NaN
    // received in a float never compares equal to itself).
    void * copy = type->create();
    if (copy == nullptr || !type->copy(record, copy)) {
      abort();
    }
    std::unique_ptr<uint8_t[]> again(new uint8_t[needed == 0 ? 1 : needed]());
    marl_init_buffer_origin_offset_endian(&out, again.get(), needed, origin, 0, order);
    if (!cb->cdr_serialize(copy, &out) || memcmp(output.get(), again.get(), needed) != 0) {
      abort();
    }
    type->destroy(copy);
  }
  type->destroy(record);
  return 0;
}
