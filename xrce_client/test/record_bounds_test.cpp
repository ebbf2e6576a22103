// Records read from network bytes: every count is bounded, strings go only
// where the caller pointed, and an agent's properties are skipped whole.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "daxwire_client/xrce_serialization.h"
#include "wire_support.hpp"

namespace
{

using daxwire_test::Bytes;
using daxwire_test::cat;
using daxwire_test::read_record;
using daxwire_test::scratch;

// Four bytes with the lowest first, the order the readers here expect: 513 is 0x0201 and becomes
// 01 02 00 00.
Bytes u32(uint32_t v)
{
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
    static_cast<uint8_t>(v >> 24)};
}

// A CDR string of `length` characters 'a' and its NUL, count `count`.
Bytes cdr_string(uint32_t count, size_t length)
{
  // Everything starts as 'a'; the count then takes the first four bytes and the NUL the last.
  // `count` is not derived from `length`, and since a CDR count includes the NUL, 512 characters
  // need a count of 513.
  Bytes out(4 + length + 1, 'a');
  for (size_t i = 0; i < 4; ++i) {
    out[i] = static_cast<uint8_t>(count >> (8 * i));
  }
  out.back() = 0x00;
  return out;
}

// A reader over bytes that must fail, leave the error flag set and stop at
// the offending count (bytes_read), without touching what lies past it.
struct Refusal
{
  std::string name;
  Bytes bytes;
  // Where the reader must stand after the refusal: just behind the offending count, so 4 when the
  // record starts with it, 8 when four bytes precede it.
  size_t bytes_read;
  std::function<bool(marl_buffer_t *)> read;
};

// Wraps a typed read function so that records of different types fit one table. R is named at the
// call, which lets plain lambdas convert to the std::function parameters. `prepare` runs before
// the read and sets string destinations.
template<typename R>
std::function<bool(marl_buffer_t *)> reader(
  bool (* read)(marl_buffer_t *, R *), std::function<void(R &)> check = nullptr,
  std::function<void(R &)> prepare = nullptr)
{
  // Captured by copy, because the returned function is called long after these parameters are
  // gone.
  return [read, check, prepare](marl_buffer_t * mb) {
           // make_unique value-initialises the record, so a member the reader left alone is still
           // zero and `check` can tell that nothing was copied.
           auto record = std::make_unique<R>();
           if (prepare) {
             prepare(*record);
           }
           // The result is held back until `check` has run, so the record is examined after a
           // refused read too.
           const bool ok = read(mb, record.get());
           if (check) {
             check(*record);
           }
           return ok;
         };
}

TEST(XrceRecordBounds, CountsAboveTheirBoundAreRefused)
{
  // The agent rows show how bytes_read is found: cookie, version, vendor and flag take 9 bytes,
  // padding brings them to 12, and the property count ends at 16. In the last row that count is a
  // valid 1, so reading goes on to the name's own count, which ends at 20.
  const std::vector<Refusal> table{
    {"byte sequence of 513", cat({u32(513), Bytes(513, 0x01)}), 4,
      reader<BinarySequence_t>(dax_deserialize_BinarySequence_t, [](BinarySequence_t & r) {
          // The refused count stays in `size`, so after a failed read `size` may exceed the array
          // and must not be used as a loop bound.
          EXPECT_EQ(r.size, 513u);
          // The bytes sent are 0x01, so a zero here means none of them reached the record.
          EXPECT_EQ(r.data[0], 0x00);
        })},
    {"sample data of 600", cat({u32(600), Bytes(600, 0x01)}), 4,
      reader<SampleData>(dax_deserialize_SampleData)},
    {"locator sequence of 5", cat({u32(5), Bytes(40, 0x00)}), 4,
      reader<TransportLocatorSeq>(dax_deserialize_TransportLocatorSeq,
      [](TransportLocatorSeq & r) {
        EXPECT_EQ(r.size, 5u);
        EXPECT_EQ(r.data[0].format, 0u);
      })},
    {"string sequence of 9", cat({u32(9), Bytes(40, 0x00)}), 4,
      reader<StringSequence_t>(dax_deserialize_StringSequence_t)},
    {"property sequence of 2", cat({u32(2), Bytes(40, 0x00)}), 4,
      reader<PropertySeq>(dax_deserialize_PropertySeq)},
    {"data representation with 9 data", cat({{0x08, 0x00, 0x00, 0x00}, u32(9), Bytes(40, 0x00)}), 8,
      reader<DataRepresentation>(dax_deserialize_DataRepresentation)},
    {"sample sequence of 9", cat({u32(9), Bytes(40, 0x00)}), 4,
      reader<SampleSeq>(dax_deserialize_SampleSeq)},
    {"delta sequence of 9", cat({u32(9), Bytes(40, 0x00)}), 4,
      reader<SampleDeltaSequence>(dax_deserialize_SampleDeltaSequence)},
    {"packed sequence of 9", cat({u32(9), Bytes(40, 0x00)}), 4,
      reader<SamplePackedSeq>(dax_deserialize_SamplePackedSeq)},
    {"DATA with 9 samples", cat({{0, 1, 0, 2}, u32(9), Bytes(40, 0x00)}), 8,
      reader<DATA_Payload_SampleSeq>(dax_deserialize_DATA_Payload_SampleSeq)},
    {"agent activity with 5 locators", cat({{0x0D, 0x00, 0x01, 0x00}, u32(5), Bytes(40, 0x00)}), 8,
      reader<ActivityInfoVariant>(dax_deserialize_ActivityInfoVariant)},
    {"string of 513 bytes", cdr_string(513, 512), 4,
      reader<TransportLocatorString>(dax_deserialize_TransportLocatorString, nullptr,
      [](TransportLocatorString & r) {r.value = scratch(0);})},
    {"agent property sequence of 2",
      cat({{0x58, 0x52, 0x43, 0x45, 0x01, 0x00, 0x0D, 0xA1, 0x01, 0x00, 0x00, 0x00}, u32(2),
          Bytes(40, 0x00)}), 16,
      reader<AGENT_Representation>(dax_deserialize_AGENT_Representation)},
    {"agent property name of 513 bytes",
      cat({{0x58, 0x52, 0x43, 0x45, 0x01, 0x00, 0x0D, 0xA1, 0x01, 0x00, 0x00, 0x00}, u32(1),
          cdr_string(513, 512)}), 20,
      reader<AGENT_Representation>(dax_deserialize_AGENT_Representation)},
  };
  for (const Refusal & c : table) {
    SCOPED_TRACE(c.name);
    // A copy, since the table is const and the buffer takes a pointer to writable memory.
    Bytes memory = c.bytes;
    marl_buffer_t mb;
    marl_init_buffer(&mb, memory.data(), memory.size());
    EXPECT_FALSE(c.read(&mb));
    EXPECT_TRUE(mb.error);
    // The position tells a refusal at the count from a failure further on, such as running out of
    // bytes while reading elements.
    EXPECT_EQ(marl_buffer_length(&mb), c.bytes_read);
  }
}

TEST(XrceRecordBounds, StringOf512BytesIsReadAnd513IsNot)
{
  // Filled with a byte that is neither 'a' nor NUL, so strlen gives 511 only if the reader stored
  // the terminator as well.
  std::memset(scratch(0), 0x7F, DAX_STRING_CAPACITY);
  TransportLocatorString locator{scratch(0)};
  ASSERT_TRUE(read_record(dax_deserialize_TransportLocatorString, cdr_string(512, 511), locator));
  EXPECT_EQ(std::strlen(scratch(0)), 511u);

  // Filled again to remove the 'a's of the first read; otherwise the check on the first byte could
  // not show whether the second read copied anything.
  std::memset(scratch(0), 0x7F, DAX_STRING_CAPACITY);
  EXPECT_FALSE(read_record(dax_deserialize_TransportLocatorString, cdr_string(513, 512), locator));
  EXPECT_EQ(scratch(0)[0], 0x7F);  // nothing copied
}

TEST(XrceRecordBounds, WritersRefuseCountsAboveTheBoundAndWriteNothing)
{
  // The arrays stay zero; the size alone is out of range. Empty output means that not even the
  // count was written ahead of the refusal.
  auto strings = std::make_unique<StringSequence_t>();
  strings->size = 9;
  auto written = daxwire_test::write_record(dax_serialize_StringSequence_t, *strings);
  EXPECT_FALSE(written.ok);
  EXPECT_TRUE(written.bytes.empty());

  auto blob = std::make_unique<BinarySequence_t>();
  blob->size = 513;
  written = daxwire_test::write_record(dax_serialize_BinarySequence_t, *blob);
  EXPECT_FALSE(written.ok);
  EXPECT_TRUE(written.bytes.empty());

  auto locators = std::make_unique<TransportLocatorSeq>();
  locators->size = 5;
  EXPECT_FALSE(daxwire_test::write_record(dax_serialize_TransportLocatorSeq, *locators).ok);
}

TEST(XrceRecordBounds, NullStringsAndNullRecordsAreRefused)
{
  const Bytes topic = cat({u32(2), {'t', 0x00}});
  // The record below is zero, so topic_name is null: the reader has no place for "t" and the
  // writer has no string to send.
  OBJK_Topic_Binary binary{};
  EXPECT_FALSE(read_record(dax_deserialize_OBJK_Topic_Binary, topic, binary));
  EXPECT_FALSE(daxwire_test::write_record(dax_serialize_OBJK_Topic_Binary, binary).ok);

  // An optional string that is present needs its destination too.
  const Bytes spec{0x80, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 'f', 0x00, 0x00};
  // The filter flag stands at 2, its count at 4 after one byte of padding, and the text at 8. The
  // last zero is the delivery control flag. Both reads use the same bytes; what changes between
  // them is the destination.
  ReadSpecification read_spec{};
  EXPECT_FALSE(read_record(dax_deserialize_ReadSpecification, spec, read_spec));
  read_spec.content_filter_expression = scratch(0);
  EXPECT_TRUE(read_record(dax_deserialize_ReadSpecification, spec, read_spec));
  EXPECT_STREQ(scratch(0), "f");

  // Eight bytes are enough for a whole Time_t, so the null record is what makes the read fail. It
  // also sets the buffer's error flag; with a null buffer, as in the last call, the return value
  // is the sole signal.
  Bytes memory(8, 0x00);
  marl_buffer_t mb;
  marl_init_buffer(&mb, memory.data(), memory.size());
  EXPECT_FALSE(dax_deserialize_Time_t(&mb, nullptr));
  EXPECT_TRUE(mb.error);
  EXPECT_FALSE(dax_serialize_Time_t(nullptr, nullptr));
}

// ObjectVariant storage that last held bytes (a binary representation, an
// agent) is never taken for a string pointer, whatever the bytes were.
TEST(XrceRecordBounds, UnionStringPointerIsUsedOnlyWhenTheStorageHeldAString)
{
  // Kind 2 (topic), format 3: a binary representation of eight 0x41 bytes,
  // which overlays the place of the string pointer.
  const Bytes binary = cat({{0x02, 0x03, 0x00, 0x00}, u32(8), Bytes(8, 0x41), {0x00, 0x11}});
  // Kind 2, format 1, two bytes of padding, count 2, "t" with its NUL, then the two-byte
  // participant id.
  const Bytes by_reference = cat({{0x02, 0x01, 0x00, 0x00}, u32(2), {'t', 0x00, 0x00, 0x11}});
  const Bytes xml_writer = cat({{0x05, 0x02, 0x00, 0x00}, u32(4), {'<', 'w', '>', 0x00, 0x00, 0x21}});
  const Bytes agent = {0x0D, 0x58, 0x52, 0x43, 0x45, 0x01, 0x00, 0x0D, 0xA1, 0x00};

  auto variant = std::make_unique<ObjectVariant>();
  // A zero record gives no destination.
  EXPECT_FALSE(read_record(dax_deserialize_ObjectVariant, by_reference, *variant));

  ASSERT_TRUE(read_record(dax_deserialize_ObjectVariant, binary, *variant));
  EXPECT_FALSE(read_record(dax_deserialize_ObjectVariant, by_reference, *variant));

  // A caller-prepared destination carries over between the kinds that share
  // the representation's layout.
  variant->kind = DAX_KIND_TOPIC;
  // The reader judges the pointer by the kind and format the record holds before the read, so a
  // caller must set both along with the pointer. Were the format still 3, the same storage would
  // count as bytes and the read would be refused, as above.
  variant->topic.base.representation.format = 1;
  variant->topic.base.representation.object_reference = scratch(0);
  ASSERT_TRUE(read_record(dax_deserialize_ObjectVariant, by_reference, *variant));
  EXPECT_STREQ(scratch(0), "t");
  ASSERT_TRUE(read_record(dax_deserialize_ObjectVariant, xml_writer, *variant));
  EXPECT_EQ(variant->kind, DAX_KIND_DATAWRITER);
  // The same address as was given for the topic: changing kind from topic to data writer and
  // format from 1 to 2 kept the destination, and the new text replaces "t" in it.
  EXPECT_EQ(variant->data_writer.base.representation.xml_string_representation, scratch(0));
  EXPECT_STREQ(scratch(0), "<w>");

  // After an agent took the storage, the pointer is gone again.
  ASSERT_TRUE(read_record(dax_deserialize_ObjectVariant, agent, *variant));
  // Refused although a destination was supplied earlier. After a read of another layout the caller
  // has to set kind, format and pointer again.
  EXPECT_FALSE(read_record(dax_deserialize_ObjectVariant, by_reference, *variant));
}

TEST(XrceRecordBounds, LocatorStringPointerIsUsedOnlyWhenTheStorageHeldAString)
{
  // Format 0 with 0x41 in its address and port, which leaves non-zero bytes where a string pointer
  // may lie. The text read that follows must go by the old format, not by whether the pointer is
  // null.
  const Bytes small{0x00, 0x41, 0x41, 0x41};
  const Bytes text = cat({{0x03, 0x00, 0x00, 0x00}, u32(2), {'h', 0x00}});
  TransportLocator locator{};
  ASSERT_TRUE(read_record(dax_deserialize_TransportLocator, small, locator));
  EXPECT_FALSE(read_record(dax_deserialize_TransportLocator, text, locator));

  // Format 3 on the record before the read is how the caller says that `value` is a real
  // destination.
  locator.format = 3;
  locator.string_locator.value = scratch(0);
  ASSERT_TRUE(read_record(dax_deserialize_TransportLocator, text, locator));
  EXPECT_STREQ(scratch(0), "h");

  // An agent activity read into storage that held a data writer's activity
  // trusts none of its locators' pointers.
  auto activity = std::make_unique<ActivityInfoVariant>();
  // Stream number 1, padding to 8, then sample_seq_num made of 0x03 bytes, so that leftovers in
  // the storage can look like a locator of format 3, the string case.
  const Bytes writer = cat({{0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}, Bytes(8, 0x03)});
  // `text` was laid out from position 0 but may be appended here unchanged, because it lands at 8
  // and its padding to 4 stays the same.
  const Bytes agent_with_text = cat({{0x0D, 0x00, 0x01, 0x00}, u32(1), text});
  ASSERT_TRUE(read_record(dax_deserialize_ActivityInfoVariant, writer, *activity));
  EXPECT_FALSE(read_record(dax_deserialize_ActivityInfoVariant, agent_with_text, *activity));
}

TEST(XrceRecordBounds, ClientPropertiesInAVariantNeedAPreparedClient)
{
  // With the kind byte in front, the properties flag stands at 14, the property count at 16, the
  // name at 24 and the value at 32. The MTU FC 01 follows at 34, already even, so it needs no
  // padding.
  const Bytes client = cat({{0x0E, 0x58, 0x52, 0x43, 0x45, 0x01, 0x00, 0x0D, 0xA1,
        0xAA, 0xBB, 0xCC, 0xDD, 0x81, 0x01, 0x00}, u32(1), u32(2), {'k', 0x00, 0x00, 0x00},
      u32(2), {'v', 0x00, 0xFC, 0x01}});
  auto variant = std::make_unique<ObjectVariant>();
  variant->kind = DAX_KIND_PARTICIPANT;
  variant->participant.base.representation.format = 3;
  // These bytes stand where a client's members would lie. Since the record says participant, none
  // of them may be used as the property's name or value pointer.
  std::memset(variant->participant.base.representation.binary_representation.data, 0x41, 64);
  EXPECT_FALSE(read_record(dax_deserialize_ObjectVariant, client, *variant));

  // Naming the kind as client vouches for the property pointers, so name and value both need a
  // destination before the read.
  variant->kind = DAX_KIND_CLIENT;
  variant->client.properties.data[0].name = scratch(0);
  variant->client.properties.data[0].value = scratch(1);
  ASSERT_TRUE(read_record(dax_deserialize_ObjectVariant, client, *variant));
  EXPECT_STREQ(scratch(0), "k");
  EXPECT_STREQ(scratch(1), "v");
  EXPECT_EQ(variant->client.mtu, 508u);
}

// The agent's properties are not kept but are skipped whole, so what follows
// them is read from the right place.
TEST(XrceRecordBounds, AgentPropertiesAreSkippedWhole)
{
  // Laid out from a multiple of 4: flag at 8, count at 12, name at 20, value at 28, 30 bytes in
  // all. INFO below puts it at position 8, which keeps that padding right.
  const Bytes agent_with_property = cat({{0x58, 0x52, 0x43, 0x45, 0x01, 0x00, 0x0D, 0xA1, 0x01,
        0x00, 0x00, 0x00}, u32(1), u32(4), {'a', 'b', 'c', 0x00}, u32(2), {'v', 0x00}});

  auto status = std::make_unique<STATUS_AGENT_Payload>();
  // A start value that neither check expects, so `left` has to be set by the read.
  size_t left = 99;
  // Here the presence flag stands at 10: one byte of padding before the count.
  const Bytes with_tail = cat({{0x00, 0x00, 0x58, 0x52, 0x43, 0x45, 0x01, 0x00, 0x0D, 0xA1, 0x01,
        0x00}, u32(1), u32(4), {'a', 'b', 'c', 0x00}, u32(2), {'v', 0x00, 0x5A}});
  ASSERT_TRUE(read_record(dax_deserialize_STATUS_AGENT_Payload, with_tail, *status, &left));
  // The one byte left is 0x5A, placed behind the property's value. Stopping early or running over
  // would change this number.
  EXPECT_EQ(left, 1u);
  EXPECT_TRUE(status->agent_info.optional_properties);
  // The flag still tells that the agent sent properties, while a size of 0 says that none can be
  // looked up in the record.
  EXPECT_EQ(status->agent_info.properties.size, 0u);

  // INFO: the activity after an agent with properties is found.
  const Bytes info = cat({{0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x01, 0x0D},
      agent_with_property, {0x01, 0x0D, 0x07, 0x00, 0x00, 0x00}, u32(0)});
  auto payload = std::make_unique<INFO_Payload>();
  ASSERT_TRUE(read_record(dax_deserialize_INFO_Payload, info, *payload, &left));
  EXPECT_EQ(left, 0u);
  EXPECT_TRUE(payload->object_info.optional_activity);
  EXPECT_EQ(payload->object_info.activity.kind, DAX_KIND_AGENT);
  // Found at position 40, after the agent's 30 bytes, the activity flag and the kind. A skip that
  // ended in the wrong place would give another value.
  EXPECT_EQ(payload->object_info.activity.agent.availability, 7);
}

TEST(XrceRecordBounds, ReadStringsAreAlwaysTerminated)
{
  // Two characters sent without their NUL.
  const Bytes unterminated = cat({u32(2), {'h', 'i'}});
  // With no zero in the buffer beforehand, strlen can stay within 2 only if the reader put a NUL
  // there. Whether the read succeeds is left open; the terminator is required either way.
  std::memset(scratch(0), 0x7F, DAX_STRING_CAPACITY);
  TransportLocatorString locator{scratch(0)};
  read_record(dax_deserialize_TransportLocatorString, unterminated, locator);
  EXPECT_LE(std::strlen(scratch(0)), 2u);
}

}  // namespace
