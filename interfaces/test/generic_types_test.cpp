// One test over every generated record type, through the registries the
// generator writes for tests: structure functions, the XRCE CDR round trip,
// sizes against bytes written and maxima, every truncated input, every
// allocation failure, and the introspection description against the compiled
// record (a record filled through introspection alone must equal the one it
// was read from).
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "action_msgs/test_registry.hpp"
#include "actionlib_msgs/test_registry.hpp"
#include "builtin_interfaces/test_registry.hpp"
#include "composition_interfaces/test_registry.hpp"
#include "diagnostic_msgs/test_registry.hpp"
#include "example_interfaces/test_registry.hpp"
#include "geometry_msgs/test_registry.hpp"
#include "lifecycle_msgs/test_registry.hpp"
#include "marl/marl.h"
#include "nav_msgs/test_registry.hpp"
#include "nex_interfaces/test_registry.hpp"
#include "pixo_msgs/test_registry.hpp"
#include "sensor_msgs/test_registry.hpp"
#include "shape_msgs/test_registry.hpp"
#include "statistics_msgs/test_registry.hpp"
#include "std_msgs/test_registry.hpp"
#include "std_srvs/test_registry.hpp"
#include "stereo_msgs/test_registry.hpp"
#include "test_msgs/test_registry.hpp"
#include "trajectory_msgs/test_registry.hpp"
#include "unique_identifier_msgs/test_registry.hpp"
#include "visualization_msgs/test_registry.hpp"
#include "zal_testing/default_allocator_scope.hpp"
#include "zalgraph_msgs/test_registry.hpp"
#include "zalidl_runtime/string.h"
#include "zalidl_runtime/u16string.h"
#include "zalidl_test_interfaces/test_registry.hpp"
#include "zalidl_typesupport_introspection_c/message_introspection.h"

namespace
{

using zalidl_test_registry::TypeEntry;

// Flattens the registries into one list of pointers that the suite at the end of the file takes as
// its parameters. A package whose registry is missing from the array below is not tested here, and
// nothing in this function reports that.
std::vector<const TypeEntry *> all_types()
{
  using Registry = const TypeEntry * (*)(size_t *);
  const Registry registries[] = {
    &zalidl_test_registry::registry_builtin_interfaces,
    &zalidl_test_registry::registry_unique_identifier_msgs,
    &zalidl_test_registry::registry_std_msgs,
    &zalidl_test_registry::registry_action_msgs,
    &zalidl_test_registry::registry_nex_interfaces,
    &zalidl_test_registry::registry_lifecycle_msgs,
    &zalidl_test_registry::registry_composition_interfaces,
    &zalidl_test_registry::registry_pixo_msgs,
    &zalidl_test_registry::registry_statistics_msgs,
    &zalidl_test_registry::registry_std_srvs,
    &zalidl_test_registry::registry_zalgraph_msgs,
    &zalidl_test_registry::registry_example_interfaces,
    &zalidl_test_registry::registry_test_msgs,
    &zalidl_test_registry::registry_geometry_msgs,
    &zalidl_test_registry::registry_shape_msgs,
    &zalidl_test_registry::registry_nav_msgs,
    &zalidl_test_registry::registry_diagnostic_msgs,
    &zalidl_test_registry::registry_trajectory_msgs,
    &zalidl_test_registry::registry_actionlib_msgs,
    &zalidl_test_registry::registry_sensor_msgs,
    &zalidl_test_registry::registry_stereo_msgs,
    &zalidl_test_registry::registry_visualization_msgs,
    &zalidl_test_registry::registry_zalidl_test_interfaces,
  };
  std::vector<const TypeEntry *> types;
  for (Registry registry : registries) {
    // The registry reports its length through this out parameter and returns the first entry of
    // its array.
    size_t count = 0;
    const TypeEntry * entries = registry(&count);
    for (size_t i = 0; i < count; ++i) {
      // Stores the address of the registry's own entry, not a copy, so the arrays must stay in
      // place for the whole test run.
      types.push_back(&entries[i]);
    }
  }
  return types;
}

// A record made by the type's create, destroyed at scope end.
class Record
{
public:
  // A failed create leaves p_ null without reporting it. A test that depends on the record asserts
  // on get() or on a later call that needs it.
  explicit Record(const TypeEntry * type)
  : type_(type), p_(type->create()) {}
  ~Record() { type_->destroy(p_); }
  // Copying is deleted because two owners would destroy the same record twice.
  Record(const Record &) = delete;
  Record & operator=(const Record &) = delete;
  void * get() const { return p_; }

private:
  // Kept because the destructor needs this type's own destroy function.
  const TypeEntry * type_;
  void * p_;
};

// Every sequence record has this layout (data, size, capacity).
struct AnySequence
{
  // Points to elements of the entry's size_of bytes each. The element type is unknown here, so a
  // test computes element addresses itself.
  void * data;
  // Elements in use. It can be below capacity, as after copying a shorter sequence into a longer
  // one.
  size_t size;
  size_t capacity;
};

const zalidl_daxwire_message_callbacks_t * callbacks(const TypeEntry * type)
{
  return zalidl_daxwire_message_callbacks_of(type->handle());
}

// Tests run shapes 0 to 7. The copy test also passes shape + 1 and shape + 2 to fill, so fill must
// accept values up to 9.
constexpr uint32_t kShapes = 8;

// The parameter is a pointer to a registry entry, so a TEST_P body knows its type only through
// that entry's functions and sizes.
class GenericTypeTest : public ::testing::TestWithParam<const TypeEntry *>
{
};

TEST_P(GenericTypeTest, CopyComparesEqualAndSelfCopyChangesNothing)
{
  const TypeEntry * type = GetParam();
  for (uint32_t shape = 0; shape < kShapes; ++shape) {
    Record a(type), b(type), other(type);
    ASSERT_NE(a.get(), nullptr);
    ASSERT_TRUE(type->fill(a.get(), 1, shape));
    // The output is first filled with another seed and shape, so the copy has to replace existing
    // contents and not just write into a fresh record.
    ASSERT_TRUE(type->fill(b.get(), 2, shape + 1));
    ASSERT_TRUE(type->copy(a.get(), b.get()));
    EXPECT_TRUE(type->are_equal(a.get(), b.get()));
    // After the self copy, a is compared with b again. Since b still holds the earlier copy, a
    // difference would mean that copying a onto itself altered it.
    EXPECT_TRUE(type->copy(a.get(), a.get()));
    EXPECT_TRUE(type->are_equal(a.get(), b.get()));
    // Copying again into an output that already owns memory reuses it.
    ASSERT_TRUE(type->fill(other.get(), 3, shape + 2));
    ASSERT_TRUE(type->copy(other.get(), b.get()));
    EXPECT_TRUE(type->are_equal(other.get(), b.get()));
    // Null arguments must be refused with false, and fini must accept null without a result to
    // check.
    EXPECT_FALSE(type->copy(nullptr, b.get()));
    EXPECT_FALSE(type->are_equal(a.get(), nullptr));
    EXPECT_FALSE(type->init(nullptr));
    type->fini(nullptr);
  }
}

// Drives the sequence functions through AnySequence, which works only while its layout matches the
// generated sequence structs.
TEST_P(GenericTypeTest, SequenceFunctionsKeepTheirInvariants)
{
  const TypeEntry * type = GetParam();
  AnySequence in{}, out{};
  ASSERT_TRUE(type->sequence_init(&in, 3));
  EXPECT_EQ(in.size, 3U);
  EXPECT_EQ(in.capacity, 3U);
  for (size_t i = 0; i < 3; ++i) {
    // Element i starts i * size_of bytes into the buffer: with a 24-byte record the three start at
    // 0, 24 and 48. Seed and shape both follow i, so the elements are not filled alike.
    ASSERT_TRUE(type->fill(static_cast<char *>(in.data) + i * type->size_of,
      static_cast<uint32_t>(i), static_cast<uint32_t>(i)));
  }
  // A sequence of no elements must hold no buffer, which makes the copy below allocate one.
  ASSERT_TRUE(type->sequence_init(&out, 0));
  EXPECT_EQ(out.data, nullptr);
  ASSERT_TRUE(type->sequence_copy(&in, &out));
  EXPECT_EQ(out.capacity, 3U);
  EXPECT_TRUE(type->sequence_are_equal(&in, &out));
  EXPECT_TRUE(type->sequence_copy(&out, &out));
  // A shorter input keeps the capacity and the elements beyond the new size.
  in.size = 1;
  ASSERT_TRUE(type->sequence_copy(&in, &out));
  EXPECT_EQ(out.size, 1U);
  EXPECT_EQ(out.capacity, 3U);
  // Setting both sizes back to 3 brings elements 1 and 2 into the comparison again. They must
  // still match, which shows that the copy of one element left the others in out untouched.
  in.size = 3;
  out.size = 3;
  EXPECT_TRUE(type->sequence_are_equal(&in, &out));
  type->sequence_fini(&in);
  type->sequence_fini(&in);  // harmless
  type->sequence_fini(&out);
  EXPECT_EQ(in.data, nullptr);
  EXPECT_EQ(out.capacity, 0U);
  // Sizes whose byte count would wrap around are refused before allocating.
  zal_testing::DefaultAllocatorScope scope;
  // SIZE_MAX / 2 + 1 is half the range of size_t, so two bytes per element already wrap the byte
  // count to exactly 0. With one byte per element nothing wraps, hence the condition.
  if (type->size_of > 1) {
    EXPECT_FALSE(type->sequence_init(&in, SIZE_MAX / 2 + 1));
    EXPECT_EQ(scope.counting.allocations, 0);
  }
}

// Writes a filled record, reads it into a second one and writes that again, then checks the sizes
// from other origins and feeds shortened input to the reader.
TEST_P(GenericTypeTest, SerializedRoundTripIsExactAndBounded)
{
  const TypeEntry * type = GetParam();
  const zalidl_daxwire_message_callbacks_t * cb = callbacks(type);
  ASSERT_NE(cb, nullptr);
  EXPECT_NE(cb->message_namespace, nullptr);
  // Checks that the message name ends the full type name. For "std_msgs__msg__String" and
  // "String", rfind gives 15, which equals 21 - 6.
  EXPECT_EQ(std::string(type->name).rfind(std::string(cb->message_name)),
    strlen(type->name) - strlen(cb->message_name));
  // A type that cannot be serialized is checked only for refusing to write and for clearing the
  // flag of its maximum size. The round trip below needs a successful write, so the test returns
  // early.
  if (!type->serializable) {
    Record a(type);
    std::vector<uint8_t> bytes(64, 0);
    marl_buffer_t cdr;
    marl_init_buffer(&cdr, bytes.data(), bytes.size());
    // Also a record whose wide string lies in a nested record: the members
    // around it travel, but the record does not.
    EXPECT_FALSE(cb->cdr_serialize(a.get(), &cdr));
    // Starts as true so that the check below proves the call cleared it.
    bool full = true;
    // When the wide string is a direct member, nothing at all may be written and both sizes are 0.
    // Otherwise only the refusal and the flag are checked, because other members may already have
    // reached the buffer.
    if (type->wide_member) {
      EXPECT_EQ(cdr.offset, 0U);
      EXPECT_EQ(cb->get_serialized_size(a.get()), 0U);
      EXPECT_EQ(type->max_serialized_size(&full, 0), 0U);
    } else {
      type->max_serialized_size(&full, 0);
    }
    EXPECT_FALSE(full);
    return;
  }
  for (uint32_t shape = 0; shape < kShapes; ++shape) {
    SCOPED_TRACE("shape " + std::to_string(shape));
    Record a(type), c(type), d(type);
    ASSERT_TRUE(type->fill(a.get(), 11, shape));
    ASSERT_TRUE(type->fill(c.get(), 12, shape));  // same capacities, other values

    const size_t size = cb->get_serialized_size(a.get());
    std::vector<uint8_t> bytes(size, 0);
    marl_buffer_t cdr;
    marl_init_buffer(&cdr, bytes.data(), bytes.size());
    ASSERT_TRUE(cb->cdr_serialize(a.get(), &cdr));
    // The computed size is an upper limit and may exceed what was written, so the read position
    // and the cuts below are measured against this value instead of size.
    const size_t written = cdr.offset;
    EXPECT_LE(written, size);

    marl_init_buffer(&cdr, bytes.data(), bytes.size());
    ASSERT_TRUE(cb->cdr_deserialize(&cdr, c.get()));
    EXPECT_EQ(cdr.offset, written);
    EXPECT_TRUE(type->are_equal(a.get(), c.get()));

    // This buffer starts zeroed like the first. Bytes that the writer leaves alone are therefore
    // equal in both, and the whole vectors can be compared, including any tail after the written
    // part.
    std::vector<uint8_t> again(size, 0);
    marl_init_buffer(&cdr, again.data(), again.size());
    ASSERT_TRUE(cb->cdr_serialize(c.get(), &cdr));
    EXPECT_EQ(again, bytes);

    // Starts as false, so it is true below only if the call sets it. The maximum is taken as a
    // bound on size only in that case.
    bool full = false;
    const size_t max = type->max_serialized_size(&full, 0);
    EXPECT_EQ(cb->max_serialized_size(), max);
    if (full) {
      EXPECT_LE(size, max);
    }
    // From other stream positions the size still covers every byte written.
    for (size_t origin = 1; origin < 8; ++origin) {
      const size_t at = cb->get_serialized_size_from_offset(a.get(), origin);
      std::vector<uint8_t> shifted(at, 0);
      marl_init_buffer_origin(&cdr, shifted.data(), shifted.size(), origin);
      ASSERT_TRUE(cb->cdr_serialize(a.get(), &cdr));
      // The buffer's offset counts from the stream origin, so the origin is subtracted to get the
      // bytes written by this call.
      EXPECT_LE(cdr.offset - origin, at);
      bool full_at = false;
      const size_t max_at = type->max_serialized_size(&full_at, origin);
      EXPECT_EQ(full_at, full);
      if (full_at) {
        // The size is compared with the maximum computed for the same origin, because the padding
        // in both depends on it.
        EXPECT_LE(at, max_at);
      }
    }

    // Every truncated input fails, reading nothing beyond its end (ASan
    // watches the exact-size copies). A failed read changes no capacity, so
    // one filled record receives every cut. Records of several kilobytes
    // (arrays and sequences of records that hold sequences themselves) are
    // cut at every byte of their first and last kilobyte and at a stride
    // between, which meets every alignment; their element types' own entries
    // are cut at every byte.
    ASSERT_TRUE(type->fill(d.get(), 13, shape));
    constexpr size_t kEveryByte = 1024;
    // An odd stride passes through all remainders modulo 8: cuts 1024, 1035 and 1046 leave 0, 3
    // and 6, and eight steps in a row meet all eight.
    constexpr size_t kStride = 11;
    // With 5000 bytes written, cuts go one by one up to 1024, then in steps of 11 while cut + 1024
    // is below 5000. The last such step lands on 3983, and from there they go one by one again.
    // With 4096 bytes or fewer, no cut is skipped.
    for (size_t cut = 0; cut < written;
      cut += (written > 4 * kEveryByte && cut >= kEveryByte && cut + kEveryByte < written)
      ? kStride : 1)
    {
      // The allocation is exactly as long as the prefix, so a read past it leaves the heap block.
      // For a cut of 0 one byte is allocated, but the buffer is still given length 0.
      std::unique_ptr<uint8_t[]> prefix(new uint8_t[cut == 0 ? 1 : cut]);
      memcpy(prefix.get(), bytes.data(), cut);
      marl_init_buffer(&cdr, prefix.get(), cut);
      EXPECT_FALSE(cb->cdr_deserialize(&cdr, d.get())) << "prefix of " << cut << " bytes";
    }
  }
  // A null record gives the same answer whatever the shape, so this is checked once, after the
  // loop.
  EXPECT_FALSE(cb->cdr_serialize(nullptr, nullptr));
  EXPECT_EQ(cb->get_serialized_size(nullptr), 0U);
}

// Lets one more allocation succeed on each attempt until the operation completes, for create, copy
// and sequence init in turn. The copy and sequence loops run inside the create loop, once create
// has succeeded, because they need a filled source record.
TEST_P(GenericTypeTest, EveryAllocationFailureIsReportedAndLeavesNothingAllocated)
{
  const TypeEntry * type = GetParam();
  zal_testing::DefaultAllocatorScope scope;
  zal_testing::CountingAllocator & counting = scope.counting;
  // create: fail each allocation in turn until it succeeds.
  for (long fail = 0;; ++fail) {
    // The argument is the number of allocations that still succeed: with 0 the first one fails,
    // with 1 the second.
    counting.fail_after(fail);
    void * p = type->create();
    // Failing is switched off straight after the call under test, so that the fill, the further
    // creates and the clean-up are not hit by it.
    counting.fail_at = -1;
    if (p != nullptr) {
      ASSERT_TRUE(type->fill(p, 5, 3));
      // copy into a fresh record, failing each allocation in turn
      for (long copy_fail = 0;; ++copy_fail) {
        void * out = type->create();
        ASSERT_NE(out, nullptr);
        counting.fail_after(copy_fail);
        const bool copied = type->copy(p, out);
        counting.fail_at = -1;
        // The output is destroyed whether or not the copy succeeded, so a copy that stopped
        // halfway must leave a record that destroy can still release.
        type->destroy(out);
        if (copied) {
          break;
        }
        // Ends the loop with a failure if the operation never succeeds; without a limit it would
        // run forever.
        ASSERT_LT(copy_fail, 1000);
      }
      // sequence init of two elements
      for (long seq_fail = 0;; ++seq_fail) {
        AnySequence seq{};
        counting.fail_after(seq_fail);
        const bool made = type->sequence_init(&seq, 2);
        counting.fail_at = -1;
        if (!made) {
          // A refused init must leave no buffer behind, and the fini below must accept that state.
          EXPECT_EQ(seq.data, nullptr);
        }
        type->sequence_fini(&seq);
        if (made) {
          break;
        }
        ASSERT_LT(seq_fail, 1000);
      }
      type->destroy(p);
      break;
    }
    // A create that failed has no record to destroy, so it must already have released whatever it
    // had allocated.
    EXPECT_EQ(counting.live, 0) << "after failing allocation " << fail;
    ASSERT_LT(fail, 1000);
  }
  // Memory lost by a failed copy or sequence init shows up only here, as the total over all the
  // attempts above.
  EXPECT_EQ(counting.live, 0);
}

// ---- Introspection ----

using Members = zalidl_typesupport_introspection_c__MessageMembers;
using Member = zalidl_typesupport_introspection_c__MessageMember;

// The bytes one element of a primitive kind takes in the record.
size_t primitive_size(uint8_t type_id)
{
  // Returns 0 for strings, messages and unknown kinds. The copy functions below rely on that 0 to
  // tell them from primitives.
  switch (type_id) {
    case ZALIDL_FIELD_TYPE_BOOL:
    case ZALIDL_FIELD_TYPE_BYTE:
    case ZALIDL_FIELD_TYPE_UINT8:
    case ZALIDL_FIELD_TYPE_INT8:
      return 1;
    case ZALIDL_FIELD_TYPE_UINT16:
    case ZALIDL_FIELD_TYPE_INT16:
      return 2;
    case ZALIDL_FIELD_TYPE_FLOAT32:
    case ZALIDL_FIELD_TYPE_UINT32:
    case ZALIDL_FIELD_TYPE_INT32:
      return 4;
    case ZALIDL_FIELD_TYPE_FLOAT64:
    case ZALIDL_FIELD_TYPE_UINT64:
    case ZALIDL_FIELD_TYPE_INT64:
      return 8;
    default:
      return 0;
  }
}

// The nested members record, reached the way consumers do: through the
// look-up by the introspection identifier.
const Members * nested_members(const Member & member)
{
  // Meant for message members, whose nested handle the type's getter has filled in. A handle that
  // does not answer to the introspection identifier yields null.
  const zalidl_message_type_support_t * handle = get_message_typesupport_handle(
    member.nested_type_support, zalidl_typesupport_introspection_c__identifier);
  return handle == nullptr ? nullptr : zalidl_typesupport_introspection_c__message_members_of(handle);
}

size_t element_size(const Member & member)
{
  // This is the width inside the record: for a string the size of its struct and not of its text,
  // for a message the size_of of the nested record.
  switch (member.type_id) {
    case ZALIDL_FIELD_TYPE_STRING:
      return sizeof(zalidl_runtime_c__String);
    case ZALIDL_FIELD_TYPE_WSTRING:
      return sizeof(zalidl_runtime_c__U16String);
    case ZALIDL_FIELD_TYPE_MESSAGE:
      return nested_members(member)->size_of;
    default:
      return primitive_size(member.type_id);
  }
}

// Declared ahead because copy_element and this function call each other, one level deeper for each
// nested message.
void copy_through_introspection(const Members * members, const void * in, void * out);

// Copies one element; a primitive through fetch and assign when the member
// has them (index given), else byte for byte.
void copy_element(const Member & member, const void * in, void * out)
{
  // Strings go through their own copy functions, so that each record owns its buffer. The function
  // returns void because a fatal gtest assertion needs that, and such an assertion leaves only
  // this function, not its callers.
  switch (member.type_id) {
    case ZALIDL_FIELD_TYPE_STRING:
      ASSERT_TRUE(zalidl_runtime_c__String__copy(
        static_cast<const zalidl_runtime_c__String *>(in), static_cast<zalidl_runtime_c__String *>(out)));
      return;
    case ZALIDL_FIELD_TYPE_WSTRING:
      ASSERT_TRUE(zalidl_runtime_c__U16String__copy(static_cast<const zalidl_runtime_c__U16String *>(in),
        static_cast<zalidl_runtime_c__U16String *>(out)));
      return;
    case ZALIDL_FIELD_TYPE_MESSAGE:
      copy_through_introspection(nested_members(member), in, out);
      return;
    default:
      // Without this check an unknown kind would copy 0 bytes and go unnoticed at this point.
      ASSERT_NE(primitive_size(member.type_id), 0U) << member.name;
      memcpy(out, in, primitive_size(member.type_id));
  }
}

// Copies `in` into the initialised record `out` using nothing but the
// members records, their offsets and accessors.
void copy_through_introspection(const Members * members, const void * in, void * out)
{
  ASSERT_NE(members, nullptr);
  for (uint32_t i = 0; i < members->member_count; ++i) {
    const Member & m = members->members[i];
    // Traces pile up through the recursion, so a failure in a nested record shows the path of
    // members leading to it.
    SCOPED_TRACE(std::string(members->message_name) + "." + m.name);
    const char * field_in = static_cast<const char *>(in) + m.offset;
    char * field_out = static_cast<char *>(out) + m.offset;
    if (!m.is_array) {
      copy_element(m, field_in, field_out);
      continue;
    }
    const size_t n = m.size_function(field_in);
    // Only sequences have a resize function. It must run before the loop, since the output needs n
    // elements before they can be assigned or copied into.
    if (m.resize_function != nullptr) {
      ASSERT_TRUE(m.resize_function(field_out, n));
    }
    ASSERT_EQ(m.size_function(field_out), n);
    const size_t width = element_size(m);
    // Holds the raw bytes of one element. For a string these include the pointer to the input's
    // buffer, so they are never finalised. At least one byte is reserved, which keeps data()
    // usable at width 0.
    std::vector<unsigned char> fetched(width == 0 ? 1 : width);
    for (size_t k = 0; k < n; ++k) {
      // fetch is a plain copy of the stored element.
      m.fetch_function(field_in, k, fetched.data());
      ASSERT_EQ(memcmp(fetched.data(), m.get_const_function(field_in, k), width), 0);
      // For a primitive the fetched bytes are the complete value. Assigning the fetched bytes of a
      // string or a nested record would make both records own the same buffers, so those are
      // copied in place instead.
      if (primitive_size(m.type_id) != 0) {
        m.assign_function(field_out, k, fetched.data());
      } else {
        copy_element(m, m.get_const_function(field_in, k), m.get_function(field_out, k));
      }
    }
  }
}

// Asks the dispatching handle for both implementations by identifier, then checks the map it works
// from, entry by entry.
TEST_P(GenericTypeTest, DispatchingHandleMapsBothTypeSupportsInOrder)
{
  const TypeEntry * type = GetParam();
  const zalidl_message_type_support_t * handle = type->dispatch();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->typesupport_identifier, zalidl_typesupport_c__typesupport_identifier);
  // The look-up must give the very handle that the type's own getter returns, not an equal one.
  EXPECT_EQ(get_message_typesupport_handle(handle, "zalidl_typesupport_daxwire_c"), type->handle());
  EXPECT_EQ(get_message_typesupport_handle(handle, "zalidl_typesupport_introspection_c"),
    type->introspection());
  EXPECT_EQ(get_message_typesupport_handle(handle, "zalidl_typesupport_other_c"), nullptr);

  const auto * map = static_cast<const zalidl_type_support_map_t *>(handle->data);
  ASSERT_EQ(map->size, 2U);
  const std::string name(type->name);
  // The package is the part before the first "__": "std_msgs" in "std_msgs__msg__String".
  EXPECT_EQ(std::string(map->package_name), name.substr(0, name.find("__")));
  // The order matters, as index i selects both the identifier and the symbol that belongs to it.
  const char * const implementations[] = {
    "zalidl_typesupport_introspection_c", "zalidl_typesupport_daxwire_c"};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_STREQ(map->typesupport_identifier[i], implementations[i]);
    EXPECT_EQ(std::string(map->symbol_name[i]),
      std::string(implementations[i]) + "__get_message_type_support_handle__" + name);
  }
}

// Compares the description with what the compiler and the other type support say about the same
// type: total size, names, member positions and which accessors are present.
TEST_P(GenericTypeTest, IntrospectionDescribesTheCompiledRecord)
{
  const TypeEntry * type = GetParam();
  const zalidl_message_type_support_t * handle = type->introspection();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->typesupport_identifier, zalidl_typesupport_introspection_c__identifier);
  EXPECT_EQ(get_message_typesupport_handle(handle, "zalidl_typesupport_introspection_c"), handle);
  EXPECT_EQ(get_message_typesupport_handle(handle, "zalidl_typesupport_daxwire_c"), nullptr);
  EXPECT_EQ(type->introspection(), handle);
  const Members * members = zalidl_typesupport_introspection_c__message_members_of(handle);
  EXPECT_EQ(members->size_of, type->size_of);
  EXPECT_GE(members->member_count, 1U);
  // The texts agree with the XRCE CDR type support's, "::" written "__".
  const zalidl_daxwire_message_callbacks_t * cb = callbacks(type);
  std::string ns(cb->message_namespace);
  // Only the first "::" is replaced, which turns "std_msgs::msg" into "std_msgs__msg". A namespace
  // without one would make replace throw.
  ns.replace(ns.find("::"), 2, "__");
  EXPECT_EQ(std::string(members->message_namespace), ns);
  EXPECT_STREQ(members->message_name, cb->message_name);

  // First byte after the previous member. The next offset may lie beyond it because of alignment
  // padding, but never before it.
  size_t previous_end = 0;
  for (uint32_t i = 0; i < members->member_count; ++i) {
    const Member & m = members->members[i];
    SCOPED_TRACE(m.name);
    EXPECT_EQ(m.default_value, nullptr);
    // Members follow each other in declaration order inside the record.
    EXPECT_GE(m.offset, previous_end);
    // An array_size above 0 is a bound when is_upper_bound is set and a fixed length otherwise: 1
    // with the flag is a sequence, 16 without it is an array stored in the record.
    const bool sequence = m.is_array && (m.array_size == 0 || m.is_upper_bound);
    // A sequence takes only its header, 24 bytes with 8-byte pointers and sizes, whatever it
    // holds. A fixed array of 16 single bytes takes 16.
    const size_t footprint = !m.is_array ? element_size(m)
      : sequence ? sizeof(AnySequence) : element_size(m) * m.array_size;
    previous_end = m.offset + footprint;
    EXPECT_LE(previous_end, members->size_of);
    EXPECT_EQ(m.nested_type_support != nullptr, m.type_id == ZALIDL_FIELD_TYPE_MESSAGE);
    if (m.type_id != ZALIDL_FIELD_TYPE_STRING && m.type_id != ZALIDL_FIELD_TYPE_WSTRING) {
      EXPECT_EQ(m.string_upper_bound, 0U);
    }
    if (!m.is_array) {
      EXPECT_EQ(m.array_size, 0U);
      EXPECT_FALSE(m.is_upper_bound);
    }
    // Single values carry no accessor, fixed arrays all but resize,
    // sequences all six.
    const bool accessors[] = {m.size_function != nullptr, m.get_const_function != nullptr,
      m.get_function != nullptr, m.fetch_function != nullptr, m.assign_function != nullptr};
    for (bool present : accessors) {
      EXPECT_EQ(present, m.is_array);
    }
    EXPECT_EQ(m.resize_function != nullptr, sequence);
  }
  // A second call stores the same nested handles again.
  std::vector<const zalidl_message_type_support_t *> nested;
  // The nested handles are noted before the getter runs again, because the getter works on the
  // same members records.
  for (uint32_t i = 0; i < members->member_count; ++i) {
    nested.push_back(members->members[i].nested_type_support);
  }
  type->introspection();
  for (uint32_t i = 0; i < members->member_count; ++i) {
    EXPECT_EQ(members->members[i].nested_type_support, nested[i]);
  }
}

// The members records alone guide the copy, and the compiled comparison judges it. A member they
// leave out keeps its initial value in out and shows up wherever fill gave it another one.
TEST_P(GenericTypeTest, RecordFilledThroughIntrospectionReadsBackThroughTheRecord)
{
  const TypeEntry * type = GetParam();
  const Members * members = zalidl_typesupport_introspection_c__message_members_of(type->introspection());
  for (uint32_t shape = 0; shape < kShapes; ++shape) {
    SCOPED_TRACE("shape " + std::to_string(shape));
    Record in(type), out(type);
    ASSERT_TRUE(type->fill(in.get(), 21, shape));
    copy_through_introspection(members, in.get(), out.get());
    EXPECT_TRUE(type->are_equal(in.get(), out.get()));
  }
}

TEST_P(GenericTypeTest, InitAndFiniHooksAreTheRecordFunctions)
{
  const TypeEntry * type = GetParam();
  const Members * members = zalidl_typesupport_introspection_c__message_members_of(type->introspection());
  // Plain bytes stand in for a record here: init must be able to set up memory that create did not
  // provide, and fini must release only what the members own, since the vector frees the block
  // itself.
  std::vector<unsigned char> memory(members->size_of, 0);
  ASSERT_TRUE(members->init_function(memory.data()));
  Record created(type);
  EXPECT_TRUE(type->are_equal(memory.data(), created.get()));
  members->fini_function(memory.data());
  EXPECT_FALSE(members->init_function(nullptr));
  members->fini_function(nullptr);
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them to be
// unique, which names such as "std_msgs__msg__String" satisfy.
std::string type_name(const ::testing::TestParamInfo<const TypeEntry *> & info)
{
  return info.param->name;
}

INSTANTIATE_TEST_SUITE_P(AllGeneratedTypes, GenericTypeTest, ::testing::ValuesIn(all_types()),
  type_name);

}  // namespace
