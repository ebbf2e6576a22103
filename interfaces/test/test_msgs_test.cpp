// The test_msgs package: its declared defaults bit for bit, its sizes and
// maxima, its wire bytes, and what its readers do with input that does not
// fit. The generic suite runs over every one of its types besides.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "marl/marl.h"
#include "test_msgs/action/fibonacci.h"
#include "test_msgs/action/fibonacci__type_support_daxwire.h"
#include "test_msgs/action/fibonacci__type_support_introspection.h"
#include "test_msgs/action/nested_message.h"
#include "test_msgs/action/nested_message__type_support_daxwire.h"
#include "test_msgs/msg/arrays.h"
#include "test_msgs/msg/arrays__type_support_daxwire.h"
#include "test_msgs/msg/basic_types__type_support_daxwire.h"
#include "test_msgs/msg/bounded_plain_sequences.h"
#include "test_msgs/msg/bounded_plain_sequences__type_support_daxwire.h"
#include "test_msgs/msg/bounded_plain_sequences__type_support_introspection.h"
#include "test_msgs/msg/bounded_sequences.h"
#include "test_msgs/msg/bounded_sequences__type_support_daxwire.h"
#include "test_msgs/msg/builtins.h"
#include "test_msgs/msg/builtins__type_support_daxwire.h"
#include "test_msgs/msg/constants.h"
#include "test_msgs/msg/defaults.h"
#include "test_msgs/msg/defaults__type_support_daxwire.h"
#include "test_msgs/msg/multi_nested.h"
#include "test_msgs/msg/multi_nested__type_support_daxwire.h"
#include "test_msgs/msg/multi_nested__type_support_introspection.h"
#include "test_msgs/msg/nested__type_support_daxwire.h"
#include "test_msgs/msg/strings.h"
#include "test_msgs/msg/strings__type_support_daxwire.h"
#include "test_msgs/msg/unbounded_sequences.h"
#include "test_msgs/msg/unbounded_sequences__type_support_daxwire.h"
#include "test_msgs/msg/w_strings.h"
#include "test_msgs/msg/w_strings__type_support_daxwire.h"
#include "test_msgs/msg/w_strings__type_support_introspection.h"
#include "test_msgs/srv/arrays.h"
#include "test_msgs/srv/arrays__type_support_daxwire.h"
#include "test_msgs/srv/basic_types__type_support_daxwire.h"
#include "unique_identifier_msgs/msg/uuid__type_support_introspection.h"
#include "wire_helpers.hpp"
#include "zal_testing/default_allocator_scope.hpp"
#include "zalidl_typesupport_daxwire_c/message_type_support.h"
#include "zalidl_typesupport_introspection_c/message_introspection.h"
#include "zalidl_typesupport_introspection_c/service_introspection.h"

namespace
{

using wire_helpers::Bytes;
using wire_helpers::cb;
using wire_helpers::read;
using wire_helpers::write;

// Copies the representation, since reading a float through an integer pointer is undefined.
// Comparing bits separates 0.0 from -0.0, which == does not. For example 1.125f is 0x3F800000 for
// 1.0 plus 0x100000 for the eighth, giving 0x3F900000.
uint32_t bits(float value)
{
  uint32_t out;
  memcpy(&out, &value, sizeof(out));
  return out;
}

// The same for 64 bits, chosen by overload from the argument type: 1.125 gives 0x3FF2000000000000.
uint64_t bits(double value)
{
  uint64_t out;
  memcpy(&out, &value, sizeof(out));
  return out;
}

// Builds the text from the size field and not from the terminator, so a wrong size shows up as a
// wrong text.
std::string text(const zalidl_runtime_c__String & str)
{
  return std::string(str.data, str.size);
}

// Copies the 16-bit units between data and data + size, which lets gtest compare and print them as
// a vector.
std::vector<uint16_t> units(const zalidl_runtime_c__U16String & str)
{
  return std::vector<uint16_t>(str.data, str.data + str.size);
}

// A record made by the type's create, destroyed at scope end.
template <typename R, R * (*Create)(), void (*Destroy)(R *)>
class Made
{
public:
  // Keeps whatever Create returns, null included, so a test can check get() before it touches the
  // record.
  Made()
  : p_(Create()) {}
  // Runs when a test leaves early through a failed ASSERT as well, so the records need no cleanup
  // code in the tests.
  ~Made() { Destroy(p_); }
  // A copy would hold the same pointer, and the record would be destroyed twice.
  Made(const Made &) = delete;
  Made & operator=(const Made &) = delete;
  // The wrapper being const does not make the record const: both accessors give a pointer through
  // which fields can be changed.
  R * operator->() const { return p_; }
  R * get() const { return p_; }

private:
  // Owned by this object and set once, in the constructor.
  R * p_;
};

using Defaults = Made<test_msgs__msg__Defaults, &test_msgs__msg__Defaults__create,
    &test_msgs__msg__Defaults__destroy>;
using ArraysRequest = Made<test_msgs__srv__Arrays_Request, &test_msgs__srv__Arrays_Request__create,
    &test_msgs__srv__Arrays_Request__destroy>;
using ArraysMessage = Made<test_msgs__msg__Arrays, &test_msgs__msg__Arrays__create,
    &test_msgs__msg__Arrays__destroy>;
using Strings = Made<test_msgs__msg__Strings, &test_msgs__msg__Strings__create,
    &test_msgs__msg__Strings__destroy>;
using WStrings = Made<test_msgs__msg__WStrings, &test_msgs__msg__WStrings__create,
    &test_msgs__msg__WStrings__destroy>;
using PlainSequences = Made<test_msgs__msg__BoundedPlainSequences,
    &test_msgs__msg__BoundedPlainSequences__create, &test_msgs__msg__BoundedPlainSequences__destroy>;
using BoundedSequences = Made<test_msgs__msg__BoundedSequences,
    &test_msgs__msg__BoundedSequences__create, &test_msgs__msg__BoundedSequences__destroy>;
using UnboundedSequences = Made<test_msgs__msg__UnboundedSequences,
    &test_msgs__msg__UnboundedSequences__create, &test_msgs__msg__UnboundedSequences__destroy>;
using MultiNested = Made<test_msgs__msg__MultiNested, &test_msgs__msg__MultiNested__create,
    &test_msgs__msg__MultiNested__destroy>;

// ---- Defaults ----

TEST(TestMsgsDefaults, CreateStoresEveryDefaultBitForBit)
{
  Defaults d;
  ASSERT_NE(d.get(), nullptr);
  EXPECT_TRUE(d->bool_value);
  EXPECT_EQ(d->byte_value, 50);
  EXPECT_EQ(d->char_value, 100);
  // The two floating-point defaults are compared as bits, so a value that was merely close would
  // fail.
  EXPECT_EQ(bits(d->float32_value), 0x3F900000U);
  EXPECT_EQ(bits(d->float64_value), 0x3FF2000000000000ULL);
  EXPECT_EQ(d->int8_value, -50);
  EXPECT_EQ(d->uint8_value, 200);
  EXPECT_EQ(d->int16_value, -1000);
  EXPECT_EQ(d->uint16_value, 2000);
  EXPECT_EQ(d->int32_value, -30000);
  EXPECT_EQ(d->uint32_value, 60000U);
  EXPECT_EQ(d->int64_value, -40000000);
  EXPECT_EQ(d->uint64_value, 50000000U);

  // init replaces whatever the memory held; fini changes nothing.
  test_msgs__msg__Defaults garbage;
  // A field that init forgot would keep 0xA5 and make the comparison with the created record fail.
  memset(&garbage, 0xA5, sizeof(garbage));
  ASSERT_TRUE(test_msgs__msg__Defaults__init(&garbage));
  EXPECT_TRUE(test_msgs__msg__Defaults__are_equal(&garbage, d.get()));
  test_msgs__msg__Defaults__fini(&garbage);
  EXPECT_TRUE(test_msgs__msg__Defaults__are_equal(&garbage, d.get()));

  // Starts out zeroed, so init does not meet stray pointers or sizes.
  test_msgs__msg__Defaults__Sequence seq{};
  // The elements must carry the declared defaults and not zeros, which the loop checks against the
  // created record.
  ASSERT_TRUE(test_msgs__msg__Defaults__Sequence__init(&seq, 3));
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(test_msgs__msg__Defaults__are_equal(&seq.data[i], d.get())) << i;
  }
  test_msgs__msg__Defaults__Sequence__fini(&seq);
}

// Equality follows the rules of ==, not the bits: zeros of different sign are equal, while NaN
// differs from NaN. The zeros are tested first and stay in place, so the NaN pair alone causes the
// second result.
TEST(TestMsgsDefaults, FloatsCompareByValue)
{
  Defaults a, b;
  a->float64_value = 0.0;
  b->float64_value = -0.0;
  EXPECT_TRUE(test_msgs__msg__Defaults__are_equal(a.get(), b.get()));
  a->float32_value = NAN;
  b->float32_value = NAN;
  EXPECT_FALSE(test_msgs__msg__Defaults__are_equal(a.get(), b.get()));
}

// Alignment counts from the start of the stream, so the size of a record depends on where it
// begins. Both functions return the bytes from the offset to the end of the record, leading and
// inner padding included.
TEST(TestMsgsDefaults, SizeAndMaximumFollowTheStartOffset)
{
  Defaults d;
  struct Case
  {
    size_t offset;
    size_t size;
  };
  // From offset 1 the three single bytes end at 4, no pad is needed and the record ends at 48,
  // giving 47. From offset 2 they end at 5, float32 moves to 8, float64 to 16 and the end to 56,
  // giving 54. Offset 4 reaches the same end, giving 52.
  const Case cases[] = {{0, 48}, {1, 47}, {2, 54}, {4, 52}};
  for (const Case & c : cases) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(get_serialized_size_test_msgs__msg__Defaults(d.get(), c.offset), c.size);
    // Starts as the opposite of the expected value, so the function has to set it. The maximum
    // equals the real size because no field of this type varies in length.
    bool full = false;
    EXPECT_EQ(max_serialized_size_test_msgs__msg__Defaults(&full, c.offset), c.size);
    EXPECT_TRUE(full);
  }
}

TEST(TestMsgsDefaults, WireBytesAreTheThirteenFieldsInOrder)
{
  Defaults d;
  const auto * callbacks =
    cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__test_msgs__msg__Defaults());
  // The wire type support joins package and folder with a double colon, unlike the introspection
  // tables, which use two underscores.
  EXPECT_STREQ(callbacks->message_namespace, "test_msgs::msg");
  EXPECT_STREQ(callbacks->message_name, "Defaults");
  // Numbers are little-endian: int16 -1000 is 0xFC18 and appears as 0x18, 0xFC. The pad bytes at
  // offsets 3, 22 and 23 are compared too and must be zero.
  const Bytes expected = {
    0x01, 50, 100, 0,                                // bool, byte, char, pad
    0x00, 0x00, 0x90, 0x3F,                          // float32 1.125
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF2, 0x3F,  // float64 1.125
    0xCE, 200, 0x18, 0xFC, 0xD0, 0x07, 0, 0,         // int8, uint8, int16, uint16, pad
    0xD0, 0x8A, 0xFF, 0xFF, 0x60, 0xEA, 0x00, 0x00,  // int32 -30000, uint32 60000
    0x00, 0xA6, 0x9D, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF,  // int64 -40000000
    0x80, 0xF0, 0xFA, 0x02, 0x00, 0x00, 0x00, 0x00,  // uint64 50000000
  };
  const Bytes bytes = write(callbacks, d.get());
  EXPECT_EQ(bytes, expected);
  test_msgs__msg__Defaults back;
  // None of the thirteen defaults is zero, so a field that the reader left alone would differ in
  // the comparison below.
  memset(&back, 0, sizeof(back));
  ASSERT_TRUE(read(callbacks, bytes, &back));
  EXPECT_TRUE(test_msgs__msg__Defaults__are_equal(&back, d.get()));
}

// ---- Arrays, BasicTypes, Constants ----

// The defaults shared by the Arrays request, response and message.
template <typename R>
void expect_array_defaults(const R & a)
{
  // The first and third patterns differ in the sign bit alone, and the middle one is positive
  // zero, so a -0.0 there would fail.
  const uint64_t float64_bits[] = {0x400921CAC083126FULL, 0, 0xC00921CAC083126FULL};
  const uint32_t float32_bits[] = {0x3F900000U, 0, 0xBF900000U};
  // The zero and both ends of the range: a default that passed through a narrower type or through
  // a double would not keep INT64_MAX.
  const int64_t int64s[] = {0, INT64_MAX, INT64_MIN};
  const uint64_t uint64s[] = {0, 1, UINT64_MAX};
  const char * const texts[] = {"", "max value", "min value"};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(bits(a.float64_values_default[i]), float64_bits[i]);
    EXPECT_EQ(bits(a.float32_values_default[i]), float32_bits[i]);
    EXPECT_EQ(a.int64_values_default[i], int64s[i]);
    EXPECT_EQ(a.uint64_values_default[i], uint64s[i]);
    EXPECT_EQ(text(a.string_values_default[i]), texts[i]);
    // The members without declared defaults must be empty or zero even though their neighbours of
    // the same type are not.
    EXPECT_EQ(a.string_values[i].size, 0U);
    EXPECT_EQ(a.float64_values[i], 0.0);
    EXPECT_EQ(a.uint64_values[i], 0U);
    EXPECT_EQ(a.basic_types_values[i].string_value.size, 0U);
    // The Constants record has this one placeholder byte as its storage, which is why its size is
    // checked to be 1 further down.
    EXPECT_EQ(a.constants_values[i].structure_needs_at_least_one_member, 0);
  }
  const bool bools[] = {false, true, false};
  // The char fields are unsigned and stop at 127 here, while byte and uint8 share one table that
  // goes up to 255.
  const uint8_t chars[] = {0, 1, 127};
  const int8_t int8s[] = {0, 127, -128};
  const int32_t int32s[] = {0, INT32_MAX, INT32_MIN};
  const uint32_t uint32s[] = {0, 1, UINT32_MAX};
  const int16_t int16s[] = {0, INT16_MAX, INT16_MIN};
  const uint16_t uint16s[] = {0, 1, UINT16_MAX};
  const uint8_t bytes[] = {0, 1, 255};
  // A count of 3 is enough for the one-byte types. The wider types below take sizeof of the
  // expected table, because memcmp counts bytes and not elements.
  EXPECT_EQ(memcmp(a.bool_values_default, bools, 3), 0);
  EXPECT_EQ(memcmp(a.char_values_default, chars, 3), 0);
  EXPECT_EQ(memcmp(a.byte_values_default, bytes, 3), 0);
  EXPECT_EQ(memcmp(a.uint8_values_default, bytes, 3), 0);
  EXPECT_EQ(memcmp(a.int8_values_default, int8s, 3), 0);
  EXPECT_EQ(memcmp(a.int16_values_default, int16s, sizeof(int16s)), 0);
  EXPECT_EQ(memcmp(a.uint16_values_default, uint16s, sizeof(uint16s)), 0);
  EXPECT_EQ(memcmp(a.int32_values_default, int32s, sizeof(int32s)), 0);
  EXPECT_EQ(memcmp(a.uint32_values_default, uint32s, sizeof(uint32s)), 0);
  // Nested records must get their own declared defaults, so they are compared with a newly created
  // record.
  Defaults fresh;
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(test_msgs__msg__Defaults__are_equal(&a.defaults_values[i], fresh.get())) << i;
  }
}

// The request and the message are unrelated C structs with the same field names, so a template can
// run one set of checks over both.
TEST(TestMsgsArrays, CreateStoresTheDefaultArraysAndEmptyTexts)
{
  ArraysRequest request;
  ASSERT_NE(request.get(), nullptr);
  expect_array_defaults(*request.get());
  ArraysMessage message;
  ASSERT_NE(message.get(), nullptr);
  expect_array_defaults(*message.get());
  EXPECT_EQ(sizeof(test_msgs__msg__Constants), 1U);
}

TEST(TestMsgsArrays, StringArraysAreComparedAndTravel)
{
  ArraysRequest a, b;
  EXPECT_TRUE(test_msgs__srv__Arrays_Request__are_equal(a.get(), b.get()));
  // Changes the middle element, so a comparison that looked at the first element alone would still
  // report equality.
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&a->string_values[1], "over the wire"));
  EXPECT_FALSE(test_msgs__srv__Arrays_Request__are_equal(a.get(), b.get()));
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&a->string_values_default[2], "changed"));

  // The string arrays count in the size and are written like any fixed
  // array of strings, so a peer reads every member in step.
  const auto * callbacks = cb(
    zalidl_typesupport_daxwire_c__get_message_type_support_handle__test_msgs__srv__Arrays_Request());
  const Bytes bytes = write(callbacks, a.get());
  // The size function and the writer work out padding separately. A mismatch here would mean that
  // buffers sized by the former do not fit the latter.
  EXPECT_EQ(bytes.size(), callbacks->get_serialized_size(a.get()));
  // The receiver's strings need the room; a string of its own size gives it.
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&b->string_values[1], "0123456789abc"));
  // The reader fills the memory that the receiver already holds and does not enlarge it. The
  // placeholders match the sent texts in length: 13 characters for "over the wire" and 7 for
  // "changed".
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&b->string_values_default[2], "0123456"));
  ASSERT_TRUE(read(callbacks, bytes, b.get()));
  EXPECT_TRUE(test_msgs__srv__Arrays_Request__are_equal(a.get(), b.get()));
}

// ---- Strings and WStrings ----

TEST(TestMsgsStrings, InitStoresTheQuotedTexts)
{
  Strings s;
  ASSERT_NE(s.get(), nullptr);
  const std::string hello_double = "Hello\"world!";
  const std::string hello_single = "Hello'world!";
  EXPECT_EQ(text(s->string_value), "");
  EXPECT_EQ(text(s->string_value_default1), "Hello world!");
  EXPECT_EQ(text(s->string_value_default2), hello_single);
  EXPECT_EQ(text(s->string_value_default3), hello_double);
  // Five letters, the quote and six more characters: the size counts neither the terminator nor an
  // escape character.
  EXPECT_EQ(s->string_value_default3.size, 12U);
  EXPECT_EQ(text(s->string_value_default4), hello_single);
  EXPECT_EQ(text(s->string_value_default5), hello_double);
  // The bounded fields go through the same text() helper, as they have the same C type as the
  // others. The bound is not part of the record.
  EXPECT_EQ(text(s->bounded_string_value), "");
  EXPECT_EQ(text(s->bounded_string_value_default1), "Hello world!");
  EXPECT_EQ(text(s->bounded_string_value_default2), hello_single);
  EXPECT_EQ(text(s->bounded_string_value_default3), hello_double);
  EXPECT_EQ(text(s->bounded_string_value_default4), hello_single);
  EXPECT_EQ(text(s->bounded_string_value_default5), hello_double);
}

TEST(TestMsgsStrings, TheBoundShowsOnlyInTheMaximum)
{
  Strings s;
  // Starts as true, so that the clearing by the unbounded fields can be seen.
  bool full = true;
  // Six bounded strings of 22, each 4 + 22 + 1 bytes after its alignment;
  // the unbounded ones add nothing and clear the flag.
  EXPECT_EQ(max_serialized_size_test_msgs__msg__Strings(&full, 0), 167U);
  // Each length field is aligned to 4, so the six strings start at 0, 28, 56, 84, 112 and 140, and
  // the last one ends at 140 + 27 = 167. A cleared flag means that a real record may be larger
  // than this number.
  EXPECT_FALSE(full);
  // A longer text than the bound is written all the same.
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&s->bounded_string_value,
    "thirty characters, not twenty"));
  const auto * callbacks =
    cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__test_msgs__msg__Strings());
  const Bytes bytes = write(callbacks, s.get());
  EXPECT_EQ(bytes.size(), callbacks->get_serialized_size(s.get()));
  // The sent text has 29 characters against a bound of 22, and the receiver makes room for 30.
  // Neither side refuses it, so a caller that cares about the bound has to check it before
  // writing.
  Strings back;
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&back->bounded_string_value,
    "room for thirty characters...."));
  ASSERT_TRUE(read(callbacks, bytes, back.get()));
  EXPECT_TRUE(test_msgs__msg__Strings__are_equal(s.get(), back.get()));
  // The function takes no record, so the longer text cannot change its result.
  EXPECT_EQ(max_serialized_size_test_msgs__msg__Strings(&full, 0), 167U);
}

TEST(TestMsgsWStrings, InitStoresTheWideTextsAndTheTypeDoesNotTravel)
{
  WStrings w;
  ASSERT_NE(w.get(), nullptr);
  EXPECT_EQ(w->wstring_value.size, 0U);
  // Sizes count 16-bit units. 0x00F6 takes one unit like the plain letters, so this text and the
  // next both have 12.
  EXPECT_EQ(units(w->wstring_value_default1), std::vector<uint16_t>(
      {'H', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}));
  EXPECT_EQ(units(w->wstring_value_default2), std::vector<uint16_t>(
      {'H', 'e', 'l', 'l', 0x00F6, ' ', 'w', 0x00F6, 'r', 'l', 'd', '!'}));
  EXPECT_EQ(units(w->wstring_value_default3), std::vector<uint16_t>(
      {0x30CF, 0x30ED, 0x30FC, 0x30EF, 0x30FC, 0x30EB, 0x30C9}));
  // Elements of a fixed array exist from the start and must be initialised, while the two
  // sequences below begin without elements.
  for (const auto & element : w->array_of_wstrings) {
    EXPECT_EQ(element.size, 0U);
  }
  EXPECT_EQ(w->bounded_sequence_of_wstrings.data, nullptr);
  EXPECT_EQ(w->unbounded_sequence_of_wstrings.size, 0U);

  const auto * callbacks =
    cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__test_msgs__msg__WStrings());
  uint8_t bytes[16] = {0};
  marl_buffer_t cdr;
  marl_init_buffer(&cdr, bytes, sizeof(bytes));
  // The write is refused before anything reaches the stream, as the unmoved offset shows.
  EXPECT_FALSE(callbacks->cdr_serialize(w.get(), &cdr));
  EXPECT_EQ(cdr.offset, 0U);
  // Both size functions answer 0 for this type. Here it goes with the refused write and does not
  // describe an empty message that could be sent.
  EXPECT_EQ(callbacks->get_serialized_size(w.get()), 0U);
  bool full = true;
  EXPECT_EQ(max_serialized_size_test_msgs__msg__WStrings(&full, 0), 0U);
  EXPECT_FALSE(full);
}

TEST(TestMsgsWStrings, ResizeOfTheBoundedSequenceIgnoresTheBound)
{
  WStrings w;
  const auto * members = zalidl_typesupport_introspection_c__message_members_of(
    zalidl_typesupport_introspection_c__get_message_type_support_handle__test_msgs__msg__WStrings());
  // Members are found by position, so the name is checked first. An inserted field would otherwise
  // make the test look at the wrong member.
  const zalidl_typesupport_introspection_c__MessageMember & member = members->members[5];
  ASSERT_STREQ(member.name, "bounded_sequence_of_wstrings");
  // Two values describe an array together: 3 with the flag is a bound, 3 without it a fixed
  // length, and 0 a sequence without a bound.
  EXPECT_EQ(member.array_size, 3U);
  EXPECT_TRUE(member.is_upper_bound);
  EXPECT_EQ(members->members[4].array_size, 3U);
  EXPECT_FALSE(members->members[4].is_upper_bound);
  EXPECT_EQ(members->members[6].array_size, 0U);
  // The offset is in bytes, hence the cast to char * before the addition.
  void * field = reinterpret_cast<char *>(w.get()) + member.offset;
  // Five elements are accepted although the bound is 3: the table reports the bound, and keeping
  // to it is left to the caller.
  ASSERT_TRUE(member.resize_function(field, 5));
  ASSERT_EQ(member.size_function(field), 5U);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(w->bounded_sequence_of_wstrings.data[i].size, 0U);
  }
}

// ---- Sequences ----

template <typename R>
void expect_sequence_defaults(const R & s)
{
  const uint64_t float64_bits[] = {0x400921CAC083126FULL, 0, 0xC00921CAC083126FULL};
  const int64_t int64s[] = {0, INT64_MAX, INT64_MIN};
  const uint64_t uint64s[] = {0, 1, UINT64_MAX};
  // The sizes come first because the loop reads three elements from each sequence. A failed ASSERT
  // in a helper leaves the helper only, and the calling test goes on.
  ASSERT_EQ(s.float64_values_default.size, 3U);
  ASSERT_EQ(s.int64_values_default.size, 3U);
  ASSERT_EQ(s.uint64_values_default.size, 3U);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(bits(s.float64_values_default.data[i]), float64_bits[i]);
    EXPECT_EQ(s.int64_values_default.data[i], int64s[i]);
    EXPECT_EQ(s.uint64_values_default.data[i], uint64s[i]);
  }
  ASSERT_EQ(s.char_values_default.size, 3U);
  // For these types the last element stands for the whole: 127 and -128 are the ends of the signed
  // range, which an element left at zero would miss.
  EXPECT_EQ(s.char_values_default.data[2], 127);
  ASSERT_EQ(s.int8_values_default.size, 3U);
  EXPECT_EQ(s.int8_values_default.data[2], -128);
  ASSERT_EQ(s.bool_values_default.size, 3U);
  // Index 1 is the one element that is true by default.
  EXPECT_TRUE(s.bool_values_default.data[1]);
  // The sequences without defaults are empty and own nothing.
  EXPECT_EQ(s.bool_values.data, nullptr);
  EXPECT_EQ(s.uint64_values.capacity, 0U);
  EXPECT_EQ(s.basic_types_values.data, nullptr);
  EXPECT_EQ(s.constants_values.data, nullptr);
  EXPECT_EQ(s.defaults_values.data, nullptr);
}

template <typename R>
void expect_string_defaults(const R & s)
{
  // The string checks are kept apart from the others, because the plain sequences record runs
  // through the numeric checks alone.
  EXPECT_EQ(s.string_values.data, nullptr);
  ASSERT_EQ(s.string_values_default.size, 3U);
  EXPECT_EQ(text(s.string_values_default.data[0]), "");
  EXPECT_EQ(text(s.string_values_default.data[1]), "max value");
  EXPECT_EQ(text(s.string_values_default.data[2]), "min value");
}

// Runs the shared checks over the three record types. Each pointer is tested before it is
// dereferenced for the helpers.
TEST(TestMsgsSequences, CreateGivesTheDefaultSequencesThreeElements)
{
  PlainSequences plain;
  ASSERT_NE(plain.get(), nullptr);
  expect_sequence_defaults(*plain.get());
  BoundedSequences bounded;
  ASSERT_NE(bounded.get(), nullptr);
  expect_sequence_defaults(*bounded.get());
  expect_string_defaults(*bounded.get());
  UnboundedSequences unbounded;
  ASSERT_NE(unbounded.get(), nullptr);
  expect_sequence_defaults(*unbounded.get());
  expect_string_defaults(*unbounded.get());
}

TEST(TestMsgsSequences, TheBoundIsNotEnforcedByRecordFunctionsOrWire)
{
  PlainSequences a, b;
  ASSERT_TRUE(zalidl_runtime_c__int32__Sequence__init(&a->int32_values, 5));
  for (int32_t i = 0; i < 5; ++i) {
    a->int32_values.data[i] = -i;
  }
  // A marker that lies behind the sequences on the wire. It arrives intact only if the reader is
  // still in step after them.
  a->alignment_check = 7;
  // The target starts with an empty int32 sequence, so copy has to provide the five elements
  // itself. This is also what gives the target its room for the read below.
  ASSERT_TRUE(test_msgs__msg__BoundedPlainSequences__copy(a.get(), b.get()));
  EXPECT_TRUE(test_msgs__msg__BoundedPlainSequences__are_equal(a.get(), b.get()));
  const auto * callbacks = cb(
    zalidl_typesupport_daxwire_c__get_message_type_support_handle__test_msgs__msg__BoundedPlainSequences());
  const Bytes bytes = write(callbacks, a.get());
  EXPECT_EQ(bytes.size(), callbacks->get_serialized_size(a.get()));
  b->alignment_check = 0;
  // Dropping the size leaves the memory in place. The reader goes by capacity, so five elements
  // still fit and the size is set again from the wire.
  b->int32_values.size = 0;
  ASSERT_TRUE(read(callbacks, bytes, b.get()));
  EXPECT_EQ(b->int32_values.size, 5U);
  EXPECT_TRUE(test_msgs__msg__BoundedPlainSequences__are_equal(a.get(), b.get()));

  // The introspection resize gives five new elements whatever was there,
  // each false, also when the heap hands out memory that held other bytes.
  const auto * members = zalidl_typesupport_introspection_c__message_members_of(
    zalidl_typesupport_introspection_c__get_message_type_support_handle__test_msgs__msg__BoundedPlainSequences());
  const zalidl_typesupport_introspection_c__MessageMember & bools = members->members[0];
  ASSERT_STREQ(bools.name, "bool_values");
  EXPECT_EQ(bools.array_size, 3U);
  EXPECT_TRUE(bools.is_upper_bound);
  // Two old elements, the first one true: a resize that kept them would show up in the byte check
  // below.
  ASSERT_TRUE(zalidl_runtime_c__boolean__Sequence__init(&a->bool_values, 2));
  a->bool_values.data[0] = true;
  void * field = reinterpret_cast<char *>(a.get()) + bools.offset;
  {
    zal_testing::DefaultAllocatorScope scope;
    // Set before the resize, so that zero bytes afterwards must come from the resize and not from
    // the memory it was given.
    scope.counting.fill_byte = 0xA5;
    ASSERT_TRUE(bools.resize_function(field, 5));
    ASSERT_EQ(bools.size_function(field), 5U);
    // The old sequence had two elements, and the new capacity is exactly what was asked for, with
    // nothing in reserve.
    EXPECT_EQ(a->bool_values.capacity, 5U);
    // Read as bytes: a bool holding 0xA5 could not be read at all.
    uint8_t held[5];
    memcpy(held, a->bool_values.data, sizeof(held));
    for (uint8_t byte : held) {
      EXPECT_EQ(byte, 0U);
    }
  }
  for (size_t i = 0; i < 5; ++i) {
    // Sets the odd positions, 1 and 3. The value is handed over by address because the assign
    // function is untyped, so it must point to the element type of this member.
    const bool value = i % 2 == 1;
    bools.assign_function(field, i, &value);
  }
  EXPECT_FALSE(a->bool_values.data[0]);
  EXPECT_TRUE(a->bool_values.data[3]);
}

// ---- What the readers do with input that does not fit ----

// Reads bytes into msg; returns the result and where the reader stopped.
struct ReadOutcome
{
  bool ok;
  // Tells a read that skipped an element and went on, ending at the full length, from one that
  // stopped on the way.
  size_t offset;
};

// Takes the bytes by value, since the stream wants a pointer to memory that it could write to and
// the caller's copy must stay as it is. The stream ends with the call, so the offset is copied
// out.
ReadOutcome read_at(const zalidl_daxwire_message_callbacks_t * callbacks, Bytes bytes, void * msg)
{
  marl_buffer_t cdr;
  marl_init_buffer(&cdr, bytes.data(), bytes.size());
  const bool ok = callbacks->cdr_deserialize(&cdr, msg);
  return ReadOutcome{ok, cdr.offset};
}

TEST(TestMsgsHostileInput, PrimitiveSequenceTooLongIsSkippedAndTheReadFails)
{
  PlainSequences a, b;
  ASSERT_TRUE(zalidl_runtime_c__int32__Sequence__init(&a->int32_values, 5));
  // Differs from the default of 1, so finding 11 in the receiver proves that this later member was
  // read.
  a->uint64_values_default.data[1] = 11;
  a->alignment_check = 7;
  // Room for three elements against five on the wire.
  ASSERT_TRUE(zalidl_runtime_c__int32__Sequence__init(&b->int32_values, 3));
  const auto * callbacks = cb(
    zalidl_typesupport_daxwire_c__get_message_type_support_handle__test_msgs__msg__BoundedPlainSequences());
  const Bytes bytes = write(callbacks, a.get());
  const ReadOutcome outcome = read_at(callbacks, bytes, b.get());
  // The result is false although the whole input was consumed: an element block that does not fit
  // is stepped over, the failure is remembered and the later members are still stored. After a
  // false result the record can therefore hold new values.
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.offset, bytes.size());  // the stream stayed in step
  // The size is set to 0 rather than to the three elements that would have fitted.
  EXPECT_EQ(b->int32_values.size, 0U);
  EXPECT_EQ(b->uint64_values_default.data[1], 11U);
  EXPECT_EQ(b->alignment_check, 7);
}

TEST(TestMsgsHostileInput, OversizeStringInAStringSequenceIsSkippedAndTheReadFails)
{
  BoundedSequences a, b;
  ASSERT_TRUE(zalidl_runtime_c__String__Sequence__init(&a->string_values, 3));
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&a->string_values.data[0], "ab"));
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&a->string_values.data[1], "too long"));
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&a->string_values.data[2], "cd"));
  // The marker behind the sequence again, to show that reading went on after the oversize text.
  a->alignment_check = 7;
  // Room for two characters in each element but the middle one.
  ASSERT_TRUE(zalidl_runtime_c__String__Sequence__init(&b->string_values, 3));
  // The lengths equal those of "ab" and "cd", so the outer elements fit exactly, while the middle
  // one has no room for the 8 characters of "too long".
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&b->string_values.data[0], "xy"));
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&b->string_values.data[2], "xy"));
  const auto * callbacks = cb(
    zalidl_typesupport_daxwire_c__get_message_type_support_handle__test_msgs__msg__BoundedSequences());
  const Bytes bytes = write(callbacks, a.get());
  const ReadOutcome outcome = read_at(callbacks, bytes, b.get());
  EXPECT_FALSE(outcome.ok);
  // The length in front of a string tells how far to move, so one bad element does not disturb the
  // position of the next.
  EXPECT_EQ(outcome.offset, bytes.size());
  EXPECT_EQ(text(b->string_values.data[0]), "ab");
  // The skipped element is left empty, not cut to the room it has.
  EXPECT_EQ(b->string_values.data[1].size, 0U);
  EXPECT_EQ(text(b->string_values.data[2]), "cd");
  EXPECT_EQ(b->alignment_check, 7);
}

TEST(TestMsgsHostileInput, FailingRecordElementEndsTheRead)
{
  // The middle element of a sequence of records holds a text that the
  // receiving element has no room for: the read ends there, and neither the
  // element after it nor the members after the sequence are parsed.
  BoundedSequences a, b;
  ASSERT_TRUE(test_msgs__msg__BasicTypes__Sequence__init(&a->basic_types_values, 3));
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&a->basic_types_values.data[1].string_value, "long"));
  a->basic_types_values.data[2].int32_value = 3;
  a->alignment_check = 7;
  // The receiver has as many elements as are sent, so the text in the middle one is the only
  // reason for the failure.
  ASSERT_TRUE(test_msgs__msg__BasicTypes__Sequence__init(&b->basic_types_values, 3));
  // Differs from the sent 7 and from zero, so an untouched marker can be told from one that was
  // read or cleared.
  b->alignment_check = -1;
  const auto * callbacks = cb(
    zalidl_typesupport_daxwire_c__get_message_type_support_handle__test_msgs__msg__BoundedSequences());
  // Unlike an oversize string or number sequence, a failing record is not skipped: the false
  // result is passed up at once.
  EXPECT_FALSE(read(callbacks, write(callbacks, a.get()), b.get()));
  EXPECT_EQ(b->basic_types_values.data[2].int32_value, 0);
  EXPECT_EQ(b->alignment_check, -1);

  // The same in a fixed array of records, two levels down.
  MultiNested m, n;
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&m->array_of_arrays[1].string_values[0], "long"));
  // Placed in the element after the failing one, where it must not arrive.
  m->array_of_arrays[2].int32_values[0] = 4;
  const auto * multi =
    cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__test_msgs__msg__MultiNested());
  EXPECT_FALSE(read(multi, write(multi, m.get()), n.get()));
  // Element 1 failed, so element 2 still has its initial zero.
  EXPECT_EQ(n->array_of_arrays[2].int32_values[0], 0);
}

TEST(TestMsgsHostileInput, RecordSequenceBeyondItsCapacityEndsTheRead)
{
  PlainSequences a, b;
  ASSERT_TRUE(test_msgs__msg__BasicTypes__Sequence__init(&a->basic_types_values, 1));
  // Belongs to a member behind the record sequence. The receiver's default there is 0, so a 5
  // would reveal that reading went on.
  a->int32_values_default.data[0] = 5;
  a->alignment_check = 7;
  b->alignment_check = -1;
  const auto * callbacks = cb(
    zalidl_typesupport_daxwire_c__get_message_type_support_handle__test_msgs__msg__BoundedPlainSequences());
  const Bytes bytes = write(callbacks, a.get());
  const ReadOutcome outcome = read_at(callbacks, bytes, b.get());
  EXPECT_FALSE(outcome.ok);
  // The reader stops short of the end. Records that do not fit are not stepped over as a block of
  // numbers is, so the members behind them stay as they were.
  EXPECT_LT(outcome.offset, bytes.size());
  EXPECT_EQ(b->basic_types_values.size, 0U);
  EXPECT_EQ(b->int32_values_default.data[0], 0);  // not read
  EXPECT_EQ(b->alignment_check, -1);
}

TEST(TestMsgsHostileInput, SequenceOfArraysBeyondItsCapacityEndsTheRead)
{
  MultiNested a, b;
  ASSERT_TRUE(test_msgs__msg__Arrays__Sequence__init(&a->bounded_sequence_of_arrays, 1));
  // Filled as well, so that there is data behind the failing sequence which a reader that went on
  // would store.
  ASSERT_TRUE(
    test_msgs__msg__BoundedSequences__Sequence__init(&a->bounded_sequence_of_bounded_sequences, 1));
  a->bounded_sequence_of_bounded_sequences.data[0].alignment_check = 5;
  // The receiver has room for this second sequence but none for the first, so the first one must
  // be the cause of the failure.
  ASSERT_TRUE(
    test_msgs__msg__BoundedSequences__Sequence__init(&b->bounded_sequence_of_bounded_sequences, 1));
  b->bounded_sequence_of_bounded_sequences.data[0].alignment_check = 99;
  const auto * callbacks =
    cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__test_msgs__msg__MultiNested());
  EXPECT_FALSE(read(callbacks, write(callbacks, a.get()), b.get()));
  EXPECT_EQ(b->bounded_sequence_of_arrays.size, 0U);
  // Still 99 and not the sent 5, so the read ended before this sequence.
  EXPECT_EQ(b->bounded_sequence_of_bounded_sequences.data[0].alignment_check, 99);
}

// ---- Nested and builtin-type messages ----

TEST(TestMsgsNested, CreateInitialisesEveryArrayElementAndLeavesSequencesEmpty)
{
  MultiNested m;
  ASSERT_NE(m.get(), nullptr);
  // Creation has to reach down through two levels: the elements of each fixed array are full
  // records with defaults of their own.
  for (size_t i = 0; i < 3; ++i) {
    expect_array_defaults(m->array_of_arrays[i]);
    expect_sequence_defaults(m->array_of_bounded_sequences[i]);
    expect_string_defaults(m->array_of_unbounded_sequences[i]);
  }
  // A sequence of records costs no memory until it is filled, whether it has a bound or not.
  EXPECT_EQ(m->bounded_sequence_of_arrays.data, nullptr);
  EXPECT_EQ(m->bounded_sequence_of_bounded_sequences.data, nullptr);
  EXPECT_EQ(m->bounded_sequence_of_unbounded_sequences.data, nullptr);
  EXPECT_EQ(m->unbounded_sequence_of_arrays.data, nullptr);
  EXPECT_EQ(m->unbounded_sequence_of_bounded_sequences.data, nullptr);
  EXPECT_EQ(m->unbounded_sequence_of_unbounded_sequences.data, nullptr);
}

TEST(TestMsgsNested, BoundedSequenceOfFourArraysIsHandledLikeAnyOther)
{
  MultiNested a, b;
  ASSERT_TRUE(test_msgs__msg__Arrays__Sequence__init(&a->bounded_sequence_of_arrays, 4));
  // The value sits in the fourth element, past the bound of 3, so code that stopped at the bound
  // would lose it.
  a->bounded_sequence_of_arrays.data[3].int32_values[1] = 42;
  ASSERT_TRUE(test_msgs__msg__MultiNested__copy(a.get(), b.get()));
  EXPECT_TRUE(test_msgs__msg__MultiNested__are_equal(a.get(), b.get()));
  // Serves two checks: the comparison must notice a change past the bound, and the read below has
  // to bring back 42 for the records to match again.
  b->bounded_sequence_of_arrays.data[3].int32_values[1] = 0;
  EXPECT_FALSE(test_msgs__msg__MultiNested__are_equal(a.get(), b.get()));
  const auto * callbacks =
    cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__test_msgs__msg__MultiNested());
  const Bytes bytes = write(callbacks, a.get());
  // The target can take four records because the earlier copy gave it that room.
  ASSERT_TRUE(read(callbacks, bytes, b.get()));
  EXPECT_TRUE(test_msgs__msg__MultiNested__are_equal(a.get(), b.get()));

  // The introspection members carry the bound 3 of members 4 to 6 only.
  const auto * members = zalidl_typesupport_introspection_c__message_members_of(
    zalidl_typesupport_introspection_c__get_message_type_support_handle__test_msgs__msg__MultiNested());
  ASSERT_EQ(members->member_count, 9U);
  for (uint32_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(members->members[i].name);
    // Members 0 to 2 are fixed arrays, 3 to 5 bounded sequences and 6 to 8 unbounded ones. The
    // first six all report 3, and the flag tells fixed from bounded.
    EXPECT_EQ(members->members[i].array_size, i < 6 ? 3U : 0U);
    EXPECT_EQ(members->members[i].is_upper_bound, i >= 3 && i < 6);
    // Fixed arrays have no resize function, so generic code must test the pointer before calling
    // it.
    EXPECT_EQ(members->members[i].resize_function != nullptr, i >= 3);
  }
  // Resizing the unbounded sequence of arrays gives fresh elements.
  const zalidl_typesupport_introspection_c__MessageMember & arrays = members->members[6];
  ASSERT_TRUE(test_msgs__msg__Arrays__Sequence__init(&a->unbounded_sequence_of_arrays, 1));
  // Must be gone after the resize, which replaces the elements instead of keeping the old ones.
  a->unbounded_sequence_of_arrays.data[0].int8_values[0] = 9;
  void * field = reinterpret_cast<char *>(a.get()) + arrays.offset;
  ASSERT_TRUE(arrays.resize_function(field, 2));
  ASSERT_EQ(arrays.size_function(field), 2U);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(a->unbounded_sequence_of_arrays.data[i].int8_values[0], 0);
    // The new elements are fully initialised records with their declared defaults, not zeroed
    // memory.
    expect_array_defaults(a->unbounded_sequence_of_arrays.data[i]);
  }
}

// ---- Maxima ----

TEST(TestMsgsMaxima, FromOffsetZero)
{
  struct Case
  {
    const char * name;
    size_t (*max)(bool *, size_t);
    // Counted from offset 0 with padding. Fibonacci_SendGoal_Response, for example, is 1 byte for
    // the bool, 3 of padding and two 4-byte numbers, 12 in all.
    size_t expected;
    // False means that the number is no limit for a real message: Fibonacci_Result has a maximum
    // of 0 here, yet takes 4 bytes even when its sequence is empty.
    bool full;
  };
  // Bounded primitive sequences count their bound; strings, sequences of
  // strings or records and unbounded sequences add nothing and clear the
  // flag. Fixed arrays of records add each element's maximum: Arrays counts
  // its three BasicTypes (48 each, numbers only), Constants (1) and Defaults
  // (53 from the odd offset after the Constants, then 48 each) between its
  // basic arrays, and MultiNested its nine array elements.
  const Case cases[] = {
    {"BoundedPlainSequences", &max_serialized_size_test_msgs__msg__BoundedPlainSequences, 420, false},
    {"BoundedSequences", &max_serialized_size_test_msgs__msg__BoundedSequences, 420, false},
    {"UnboundedSequences", &max_serialized_size_test_msgs__msg__UnboundedSequences, 4, false},
    {"Strings", &max_serialized_size_test_msgs__msg__Strings, 167, false},
    {"Defaults", &max_serialized_size_test_msgs__msg__Defaults, 48, true},
    {"Builtins", &max_serialized_size_test_msgs__msg__Builtins, 16, true},
    {"Nested", &max_serialized_size_test_msgs__msg__Nested, 48, false},
    {"BasicTypes", &max_serialized_size_test_msgs__msg__BasicTypes, 48, false},
    {"BasicTypes_Response", &max_serialized_size_test_msgs__srv__BasicTypes_Response, 48, false},
    {"Arrays", &max_serialized_size_test_msgs__msg__Arrays, 584, false},
    {"Arrays_Request", &max_serialized_size_test_msgs__srv__Arrays_Request, 584, false},
    {"MultiNested", &max_serialized_size_test_msgs__msg__MultiNested, 3016, false},
    {"Fibonacci_Goal", &max_serialized_size_test_msgs__action__Fibonacci_Goal, 4, true},
    {"Fibonacci_Result", &max_serialized_size_test_msgs__action__Fibonacci_Result, 0, false},
    {"Fibonacci_Feedback", &max_serialized_size_test_msgs__action__Fibonacci_Feedback, 0, false},
    {"Fibonacci_SendGoal_Request",
      &max_serialized_size_test_msgs__action__Fibonacci_SendGoal_Request, 20, true},
    {"Fibonacci_SendGoal_Response",
      &max_serialized_size_test_msgs__action__Fibonacci_SendGoal_Response, 12, true},
    {"Fibonacci_GetResult_Request",
      &max_serialized_size_test_msgs__action__Fibonacci_GetResult_Request, 16, true},
    {"Fibonacci_GetResult_Response",
      &max_serialized_size_test_msgs__action__Fibonacci_GetResult_Response, 1, false},
    {"Fibonacci_FeedbackMessage",
      &max_serialized_size_test_msgs__action__Fibonacci_FeedbackMessage, 16, false},
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as the opposite of what is expected, so a function that never touched the flag would
    // fail in either case.
    bool full = !c.full;
    EXPECT_EQ(c.max(&full, 0), c.expected);
    EXPECT_EQ(full, c.full);
  }
}

// ---- Fibonacci and NestedMessage ----

TEST(TestMsgsActions, FibonacciSizesAtOffsetZero)
{
  // Holds one 32-bit number and no memory of its own, so it needs neither init nor fini.
  test_msgs__action__Fibonacci_Goal goal{5};
  EXPECT_EQ(get_serialized_size_test_msgs__action__Fibonacci_Goal(&goal, 0), 4U);

  test_msgs__action__Fibonacci_GetResult_Response response;
  ASSERT_TRUE(test_msgs__action__Fibonacci_GetResult_Response__init(&response));
  test_msgs__action__Fibonacci_FeedbackMessage feedback;
  ASSERT_TRUE(test_msgs__action__Fibonacci_FeedbackMessage__init(&feedback));
  test_msgs__action__Fibonacci_SendGoal_Request send_goal;
  ASSERT_TRUE(test_msgs__action__Fibonacci_SendGoal_Request__init(&send_goal));
  test_msgs__action__Fibonacci_GetResult_Request get_result;
  ASSERT_TRUE(test_msgs__action__Fibonacci_GetResult_Request__init(&get_result));
  EXPECT_EQ(get_serialized_size_test_msgs__action__Fibonacci_SendGoal_Request(&send_goal, 0), 20U);
  EXPECT_EQ(get_serialized_size_test_msgs__action__Fibonacci_GetResult_Request(&get_result, 0), 16U);
  for (size_t n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    // Releases the elements of the previous pass, since init sets up a new sequence and does not
    // free an old one. In the first pass the sequence is still empty.
    zalidl_runtime_c__int32__Sequence__fini(&response.result.sequence);
    ASSERT_TRUE(zalidl_runtime_c__int32__Sequence__init(&response.result.sequence, n));
    zalidl_runtime_c__int32__Sequence__fini(&feedback.feedback.sequence);
    ASSERT_TRUE(zalidl_runtime_c__int32__Sequence__init(&feedback.feedback.sequence, n));
    // Four bytes for the count and four for each element, so an empty sequence takes 4 and three
    // elements take 16.
    EXPECT_EQ(get_serialized_size_test_msgs__action__Fibonacci_Result(&response.result, 0), 4 + 4 * n);
    EXPECT_EQ(get_serialized_size_test_msgs__action__Fibonacci_Feedback(&feedback.feedback, 0),
      4 + 4 * n);
    // The 16 bytes of the goal id come first and end on a multiple of 4, so the count follows
    // without padding: 16 + 4 + 4 * n.
    EXPECT_EQ(get_serialized_size_test_msgs__action__Fibonacci_FeedbackMessage(&feedback, 0),
      20 + 4 * n);
    // The status is one byte, and three bytes of padding bring the count to offset 4: 4 + 4 + 4 *
    // n.
    EXPECT_EQ(get_serialized_size_test_msgs__action__Fibonacci_GetResult_Response(&response, 0),
      8 + 4 * n);
  }
  test_msgs__action__Fibonacci_GetResult_Response__fini(&response);
  test_msgs__action__Fibonacci_FeedbackMessage__fini(&feedback);
  test_msgs__action__Fibonacci_SendGoal_Request__fini(&send_goal);
  test_msgs__action__Fibonacci_GetResult_Request__fini(&get_result);
}

TEST(TestMsgsActions, FibonacciRecordsKeepTheirFieldsOnTheWire)
{
  test_msgs__action__Fibonacci_GetResult_Response response;
  ASSERT_TRUE(test_msgs__action__Fibonacci_GetResult_Response__init(&response));
  response.status = -3;
  ASSERT_TRUE(zalidl_runtime_c__int32__Sequence__init(&response.result.sequence, 2));
  response.result.sequence.data[0] = 1;
  response.result.sequence.data[1] = -2;
  const auto * response_cb = cb(
    zalidl_typesupport_daxwire_c__get_message_type_support_handle__test_msgs__action__Fibonacci_GetResult_Response());
  EXPECT_STREQ(response_cb->message_namespace, "test_msgs::action");
  EXPECT_STREQ(response_cb->message_name, "Fibonacci_GetResult_Response");
  const Bytes bytes = write(response_cb, &response);
  // The status -3 is 0xFD, followed by three pad bytes, the count 2, then 1 and -2, the latter as
  // 0xFE and three times 0xFF.
  EXPECT_EQ(bytes, (Bytes{0xFD, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));
  test_msgs__action__Fibonacci_GetResult_Response back;
  ASSERT_TRUE(test_msgs__action__Fibonacci_GetResult_Response__init(&back));
  // The reader allocates nothing, so the receiver needs its two elements before the read.
  ASSERT_TRUE(zalidl_runtime_c__int32__Sequence__init(&back.result.sequence, 2));
  ASSERT_TRUE(read(response_cb, bytes, &back));
  EXPECT_TRUE(test_msgs__action__Fibonacci_GetResult_Response__are_equal(&response, &back));
  test_msgs__action__Fibonacci_GetResult_Response__fini(&back);
  test_msgs__action__Fibonacci_GetResult_Response__fini(&response);

  // Only a bool and two numbers, so plain initialisation is enough and there is nothing to
  // release.
  test_msgs__action__Fibonacci_SendGoal_Response accepted{true, {-5, 999999999}};
  test_msgs__action__Fibonacci_SendGoal_Response accepted_back{};
  const auto * accepted_cb = cb(
    zalidl_typesupport_daxwire_c__get_message_type_support_handle__test_msgs__action__Fibonacci_SendGoal_Response());
  ASSERT_TRUE(read(accepted_cb, write(accepted_cb, &accepted), &accepted_back));
  EXPECT_TRUE(test_msgs__action__Fibonacci_SendGoal_Response__are_equal(&accepted, &accepted_back));
}

TEST(TestMsgsActions, FibonacciResultTooLongForItsSequenceIsSkipped)
{
  test_msgs__action__Fibonacci_Result result;
  ASSERT_TRUE(test_msgs__action__Fibonacci_Result__init(&result));
  ASSERT_TRUE(zalidl_runtime_c__int32__Sequence__init(&result.sequence, 1));
  // There is room for one element, and this value shows whether the reader stored the first of the
  // three before giving up.
  result.sequence.data[0] = 77;
  const Bytes bytes = {3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
  const auto * result_cb = cb(
    zalidl_typesupport_daxwire_c__get_message_type_support_handle__test_msgs__action__Fibonacci_Result());
  // The stream needs memory that it may write to, while the original is const.
  Bytes copy = bytes;
  marl_buffer_t cdr;
  marl_init_buffer(&cdr, copy.data(), copy.size());
  EXPECT_FALSE(result_cb->cdr_deserialize(&cdr, &result));
  EXPECT_EQ(result.sequence.size, 0U);
  // The check against the capacity comes before any element is stored, so the old value is still
  // there although the size is now 0.
  EXPECT_EQ(result.sequence.data[0], 77);
  EXPECT_EQ(cdr.offset, bytes.size());  // the elements were skipped
  test_msgs__action__Fibonacci_Result__fini(&result);
}

TEST(TestMsgsActions, IntrospectionGettersStoreTheNestedHandlesAndFillTheServices)
{
  const auto * members = zalidl_typesupport_introspection_c__message_members_of(
    zalidl_typesupport_introspection_c__get_message_type_support_handle__test_msgs__action__Fibonacci_SendGoal_Request());
  EXPECT_STREQ(members->message_namespace, "test_msgs__action");
  EXPECT_STREQ(members->message_name, "Fibonacci_SendGoal_Request");
  ASSERT_EQ(members->member_count, 2U);
  // Handles are compared by address: the nested entry must be the same object that the getter of
  // the nested type returns, here one from another package.
  EXPECT_EQ(members->members[0].nested_type_support,
    zalidl_typesupport_introspection_c__get_message_type_support_handle__unique_identifier_msgs__msg__UUID());
  EXPECT_EQ(members->members[1].nested_type_support,
    zalidl_typesupport_introspection_c__get_message_type_support_handle__test_msgs__action__Fibonacci_Goal());

  const zalidl_service_type_support_t * service =
    zalidl_typesupport_introspection_c__get_service_type_support_handle__test_msgs__action__Fibonacci_SendGoal();
  // The data pointer of a handle is untyped. The cast fits because this handle came from the
  // introspection getter; the same field of another type support points to something else.
  const auto * service_members =
    static_cast<const zalidl_typesupport_introspection_c__ServiceMembers *>(service->data);
  EXPECT_STREQ(service_members->service_namespace, "test_msgs__action");
  EXPECT_STREQ(service_members->service_name, "Fibonacci_SendGoal");
  // The service refers to the very table that the message getter gave above and holds no copy of
  // it.
  EXPECT_EQ(service_members->request_members, members);
  EXPECT_STREQ(service_members->response_members->message_name, "Fibonacci_SendGoal_Response");

  const auto * result = zalidl_typesupport_introspection_c__message_members_of(
    zalidl_typesupport_introspection_c__get_message_type_support_handle__test_msgs__action__Fibonacci_Result());
  ASSERT_EQ(result->member_count, 1U);
  // A sequence member must have a resize function, which generic code uses to make room before it
  // fills the elements.
  EXPECT_NE(result->members[0].resize_function, nullptr);
}

TEST(TestMsgsActions, NestedMessageNumbersStartAtZero)
{
  test_msgs__action__NestedMessage_GetResult_Response * response =
    test_msgs__action__NestedMessage_GetResult_Response__create();
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(response->status, 0);
  // The zeros are checked inside nested records, down to a duration within a record within the
  // result, so the initialisation must go through each of these levels.
  EXPECT_EQ(response->result.nested_field.int64_value, 0);
  EXPECT_EQ(response->result.nested_different_pkg.sec, 0);
  EXPECT_EQ(response->result.nested_field_no_pkg.duration.nanosec, 0U);
  test_msgs__action__NestedMessage_GetResult_Response__destroy(response);
}

}  // namespace
