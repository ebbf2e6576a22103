// One test over every generated record type, through the registries the
// generator writes for tests: structure functions, the XRCE CDR round trip,
// sizes against bytes written and maxima, every truncated input, and every
// allocation failure.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "builtin_interfaces/test_registry.hpp"
#include "marl/marl.h"
#include "std_msgs/test_registry.hpp"
#include "unique_identifier_msgs/test_registry.hpp"
#include "zal_testing/default_allocator_scope.h"
#include "zalidl_test_interfaces/test_registry.hpp"

namespace
{

using zalidl_test_registry::TypeEntry;

std::vector<const TypeEntry *> all_types()
{
  using Registry = const TypeEntry * (*)(size_t *);
  const Registry registries[] = {
    &zalidl_test_registry::registry_builtin_interfaces,
    &zalidl_test_registry::registry_unique_identifier_msgs,
    &zalidl_test_registry::registry_std_msgs,
    &zalidl_test_registry::registry_zalidl_test_interfaces,
  };
  std::vector<const TypeEntry *> types;
  for (Registry registry : registries) {
    size_t count = 0;
    const TypeEntry * entries = registry(&count);
    for (size_t i = 0; i < count; ++i) {
      types.push_back(&entries[i]);
    }
  }
  return types;
}

// A record made by the type's create, destroyed at scope end.
class Record
{
public:
  explicit Record(const TypeEntry * type)
  : type_(type), p_(type->create()) {}
  ~Record() { type_->destroy(p_); }
  Record(const Record &) = delete;
  Record & operator=(const Record &) = delete;
  void * get() const { return p_; }

private:
  const TypeEntry * type_;
  void * p_;
};

// Every sequence record has this layout (data, size, capacity).
struct AnySequence
{
  void * data;
  size_t size;
  size_t capacity;
};

const zalidl_daxwire_message_callbacks_t * callbacks(const TypeEntry * type)
{
  return zalidl_daxwire_message_callbacks_of(type->handle());
}

constexpr uint32_t kShapes = 8;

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
    ASSERT_TRUE(type->fill(b.get(), 2, shape + 1));
    ASSERT_TRUE(type->copy(a.get(), b.get()));
    EXPECT_TRUE(type->are_equal(a.get(), b.get()));
    EXPECT_TRUE(type->copy(a.get(), a.get()));
    EXPECT_TRUE(type->are_equal(a.get(), b.get()));
    // Copying again into an output that already owns memory reuses it.
    ASSERT_TRUE(type->fill(other.get(), 3, shape + 2));
    ASSERT_TRUE(type->copy(other.get(), b.get()));
    EXPECT_TRUE(type->are_equal(other.get(), b.get()));
    EXPECT_FALSE(type->copy(nullptr, b.get()));
    EXPECT_FALSE(type->are_equal(a.get(), nullptr));
    EXPECT_FALSE(type->init(nullptr));
    type->fini(nullptr);
  }
}

TEST_P(GenericTypeTest, SequenceFunctionsKeepTheirInvariants)
{
  const TypeEntry * type = GetParam();
  AnySequence in{}, out{};
  ASSERT_TRUE(type->sequence_init(&in, 3));
  EXPECT_EQ(in.size, 3U);
  EXPECT_EQ(in.capacity, 3U);
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(type->fill(static_cast<char *>(in.data) + i * type->size_of,
      static_cast<uint32_t>(i), static_cast<uint32_t>(i)));
  }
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
  if (type->size_of > 1) {
    EXPECT_FALSE(type->sequence_init(&in, SIZE_MAX / 2 + 1));
    EXPECT_EQ(scope.counting.allocations, 0);
  }
}

TEST_P(GenericTypeTest, SerializedRoundTripIsExactAndBounded)
{
  const TypeEntry * type = GetParam();
  const zalidl_daxwire_message_callbacks_t * cb = callbacks(type);
  ASSERT_NE(cb, nullptr);
  EXPECT_NE(cb->message_namespace, nullptr);
  EXPECT_EQ(std::string(type->name).rfind(std::string(cb->message_name)),
    strlen(type->name) - strlen(cb->message_name));
  if (!type->serializable) {
    Record a(type);
    std::vector<uint8_t> bytes(64, 0);
    marl_buffer_t cdr;
    marl_init_buffer(&cdr, bytes.data(), bytes.size());
    EXPECT_FALSE(cb->cdr_serialize(a.get(), &cdr));
    EXPECT_EQ(cdr.offset, 0U);
    EXPECT_EQ(cb->get_serialized_size(a.get()), 0U);
    bool full = true;
    EXPECT_EQ(type->max_serialized_size(&full, 0), 0U);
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
    const size_t written = cdr.offset;
    EXPECT_LE(written, size);

    marl_init_buffer(&cdr, bytes.data(), bytes.size());
    ASSERT_TRUE(cb->cdr_deserialize(&cdr, c.get()));
    EXPECT_EQ(cdr.offset, written);
    EXPECT_TRUE(type->are_equal(a.get(), c.get()));

    std::vector<uint8_t> again(size, 0);
    marl_init_buffer(&cdr, again.data(), again.size());
    ASSERT_TRUE(cb->cdr_serialize(c.get(), &cdr));
    EXPECT_EQ(again, bytes);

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
      EXPECT_LE(cdr.offset - origin, at);
      bool full_at = false;
      const size_t max_at = type->max_serialized_size(&full_at, origin);
      EXPECT_EQ(full_at, full);
      if (full_at) {
        EXPECT_LE(at, max_at);
      }
    }

    // Every truncated input fails, reading nothing beyond its end (ASan
    // watches the exact-size copies).
    for (size_t cut = 0; cut < written; ++cut) {
      std::unique_ptr<uint8_t[]> prefix(new uint8_t[cut == 0 ? 1 : cut]);
      memcpy(prefix.get(), bytes.data(), cut);
      ASSERT_TRUE(type->fill(d.get(), 13, shape));
      marl_init_buffer(&cdr, prefix.get(), cut);
      EXPECT_FALSE(cb->cdr_deserialize(&cdr, d.get())) << "prefix of " << cut << " bytes";
    }
  }
  EXPECT_FALSE(cb->cdr_serialize(nullptr, nullptr));
  EXPECT_EQ(cb->get_serialized_size(nullptr), 0U);
}

TEST_P(GenericTypeTest, EveryAllocationFailureIsReportedAndLeavesNothingAllocated)
{
  const TypeEntry * type = GetParam();
  zal_testing::DefaultAllocatorScope scope;
  zal_testing::CountingAllocator & counting = scope.counting;
  // create: fail each allocation in turn until it succeeds.
  for (long fail = 0;; ++fail) {
    counting.fail_after(fail);
    void * p = type->create();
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
        type->destroy(out);
        if (copied) {
          break;
        }
        ASSERT_LT(copy_fail, 1000);
      }
      // sequence init of two elements
      for (long seq_fail = 0;; ++seq_fail) {
        AnySequence seq{};
        counting.fail_after(seq_fail);
        const bool made = type->sequence_init(&seq, 2);
        counting.fail_at = -1;
        if (!made) {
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
    EXPECT_EQ(counting.live, 0) << "after failing allocation " << fail;
    ASSERT_LT(fail, 1000);
  }
  EXPECT_EQ(counting.live, 0);
}

std::string type_name(const ::testing::TestParamInfo<const TypeEntry *> & info)
{
  return info.param->name;
}

INSTANTIATE_TEST_SUITE_P(AllGeneratedTypes, GenericTypeTest, ::testing::ValuesIn(all_types()),
  type_name);

}  // namespace
