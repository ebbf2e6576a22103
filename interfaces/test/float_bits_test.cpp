// Floating-point members keep their bits through the generated code: a record
// written and read back, in both byte orders, in one block and across block
// ends, and a record copied, hold the very bits of the signalling NaNs they
// were given. On i386 a float assigned, passed or returned by value goes
// through the x87 stack, which sets the quiet bit of a signalling NaN: these
// tests fail there when a generated path, or a rule it calls, does that.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <vector>

#include "marl/marl.h"
#include "sensor_msgs/msg/camera_info.h"
#include "sensor_msgs/msg/camera_info__type_support_daxwire.h"
#include "wire_helpers.hpp"
#include "zalidl_test_interfaces/msg/all_kinds.h"
#include "zalidl_test_interfaces/msg/all_kinds__type_support_daxwire.h"

namespace
{

using wire_helpers::cb;
using wire_helpers::Chain;
using Bits = std::vector<uint64_t>;

// Signalling NaNs (quiet bit clear), each with a payload of its own so that a
// value read into the wrong member shows too.
void plant(float * value, uint32_t payload)
{
  const uint32_t bits = 0x7FA00000U + payload;
  memcpy(value, &bits, sizeof bits);
}

void plant(double * value, uint32_t payload)
{
  const uint64_t bits = 0x7FF4000000000000ULL + payload;
  memcpy(value, &bits, sizeof bits);
}

void add_bits(Bits * out, const float & value)
{
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  out->push_back(bits);
}

void add_bits(Bits * out, const double & value)
{
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  out->push_back(bits);
}

// A type with floating-point members: it plants signalling NaNs (payloads from
// `seed`) in every one of them, sequences sized to hold two, and lists their
// bits in member order.
struct FloatType
{
  const char * name;
  const zalidl_message_type_support_t * (*handle)();
  void * (*create)();
  void (*destroy)(void *);
  bool (*copy)(const void *, void *);
  bool (*plant)(void *, uint32_t seed);
  Bits (*bits)(const void *);
};

using AllKinds = zalidl_test_interfaces__msg__AllKinds;
using CameraInfo = sensor_msgs__msg__CameraInfo;

const FloatType kTypes[] = {
  {"AllKinds: single, array and sequence members, moved in runs and alone",
    &zalidl_typesupport_daxwire_c__get_message_type_support_handle__zalidl_test_interfaces__msg__AllKinds,
    []() -> void * { return zalidl_test_interfaces__msg__AllKinds__create(); },
    [](void * r) { zalidl_test_interfaces__msg__AllKinds__destroy(static_cast<AllKinds *>(r)); },
    [](const void * in, void * out) {
      return zalidl_test_interfaces__msg__AllKinds__copy(
        static_cast<const AllKinds *>(in), static_cast<AllKinds *>(out));
    },
    [](void * untyped, uint32_t seed) {
      auto * r = static_cast<AllKinds *>(untyped);
      if (!zalidl_runtime_c__float__Sequence__init(&r->f32_seq, 2) ||
        !zalidl_runtime_c__double__Sequence__init(&r->f64_seq, 2))
      {
        return false;
      }
      plant(&r->f32, seed);
      plant(&r->f64, seed + 1);
      plant(&r->doubles[0], seed + 2);
      plant(&r->doubles[1], seed + 3);
      plant(&r->f32_seq.data[0], seed + 4);
      plant(&r->f32_seq.data[1], seed + 5);
      plant(&r->f64_seq.data[0], seed + 6);
      plant(&r->f64_seq.data[1], seed + 7);
      return true;
    },
    [](const void * untyped) {
      const auto * r = static_cast<const AllKinds *>(untyped);
      Bits bits;
      add_bits(&bits, r->f32);
      add_bits(&bits, r->f64);
      add_bits(&bits, r->doubles[0]);
      add_bits(&bits, r->doubles[1]);
      for (size_t i = 0; i < r->f32_seq.size; ++i) {
        add_bits(&bits, r->f32_seq.data[i]);
      }
      for (size_t i = 0; i < r->f64_seq.size; ++i) {
        add_bits(&bits, r->f64_seq.data[i]);
      }
      return bits;
    }},
  {"CameraInfo: a sequence and fixed arrays of float64",
    &zalidl_typesupport_daxwire_c__get_message_type_support_handle__sensor_msgs__msg__CameraInfo,
    []() -> void * { return sensor_msgs__msg__CameraInfo__create(); },
    [](void * r) { sensor_msgs__msg__CameraInfo__destroy(static_cast<CameraInfo *>(r)); },
    [](const void * in, void * out) {
      return sensor_msgs__msg__CameraInfo__copy(
        static_cast<const CameraInfo *>(in), static_cast<CameraInfo *>(out));
    },
    [](void * untyped, uint32_t seed) {
      auto * r = static_cast<CameraInfo *>(untyped);
      if (!zalidl_runtime_c__double__Sequence__init(&r->d, 2)) {
        return false;
      }
      uint32_t payload = seed;
      for (double * value : {&r->d.data[0], &r->d.data[1]}) {
        plant(value, payload++);
      }
      for (double * array : {r->k, r->r}) {
        for (size_t i = 0; i < 9; ++i) {
          plant(&array[i], payload++);
        }
      }
      for (double & value : r->p) {
        plant(&value, payload++);
      }
      return true;
    },
    [](const void * untyped) {
      const auto * r = static_cast<const CameraInfo *>(untyped);
      Bits bits;
      for (size_t i = 0; i < r->d.size; ++i) {
        add_bits(&bits, r->d.data[i]);
      }
      for (const double * array : {r->k, r->r}) {
        for (size_t i = 0; i < 9; ++i) {
          add_bits(&bits, array[i]);
        }
      }
      for (const double & value : r->p) {
        add_bits(&bits, value);
      }
      return bits;
    }},
};

// A record of the type, destroyed at scope end.
class Record
{
public:
  Record(const FloatType & type, uint32_t seed)
  : type_(type), p_(type.create())
  {
    EXPECT_NE(p_, nullptr);
    EXPECT_TRUE(p_ != nullptr && type.plant(p_, seed));
  }
  ~Record() { type_.destroy(p_); }
  Record(const Record &) = delete;
  Record & operator=(const Record &) = delete;
  void * get() const { return p_; }
  Bits bits() const { return type_.bits(p_); }

private:
  const FloatType & type_;
  void * p_;
};

TEST(FloatBitsTest, CopyKeepsTheBitsOfEveryFloatingPointMember)
{
  for (const FloatType & type : kTypes) {
    SCOPED_TRACE(type.name);
    Record sent(type, 1);
    Record copy(type, 100);
    ASSERT_TRUE(type.copy(sent.get(), copy.get()));
    EXPECT_EQ(copy.bits(), sent.bits());
  }
}

TEST(FloatBitsTest, WrittenAndReadBackInEveryOrderAndSplitTheBitsStay)
{
  for (const FloatType & type : kTypes) {
    const zalidl_daxwire_message_callbacks_t * callbacks = cb(type.handle());
    Record sent(type, 1);
    const size_t size = callbacks->get_serialized_size(sent.get());
    for (marl_endianness_t order : {MARL_LITTLE_ENDIANNESS, MARL_BIG_ENDIANNESS}) {
      // In one block: the fitting paths (runs, inline values) in the
      // machine's order, the exported operations in the other.
      Chain whole{std::vector<uint8_t>(size, 0), size};
      marl_buffer_t cdr;
      whole.start(&cdr, order);
      ASSERT_TRUE(callbacks->cdr_serialize(sent.get(), &cdr));
      // In blocks of a few bytes: refused runs, values split across blocks
      // at every byte (a value that begins a block must fit it whole).
      for (size_t block : {size, size_t{8}, size_t{9}, size_t{11}, size_t{13}}) {
        SCOPED_TRACE(testing::Message() << type.name << ", order " << order << ", blocks of " << block);
        Chain split{std::vector<uint8_t>(size, 0), block};
        split.start(&cdr, order);
        ASSERT_TRUE(callbacks->cdr_serialize(sent.get(), &cdr));
        EXPECT_EQ(split.arena, whole.arena);

        Record received(type, 100);
        split.start(&cdr, order);
        ASSERT_TRUE(callbacks->cdr_deserialize(&cdr, received.get()));
        EXPECT_EQ(received.bits(), sent.bits());
      }
    }
  }
}

}  // namespace
