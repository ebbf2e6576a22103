// Message and submessage headers, stream ids, sequence numbers, object and
// request ids, and the session-level messages.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "daxwire_client/xrce_protocol.h"
#include "wire_support.hpp"

namespace
{

using daxwire_test::Bytes;
using daxwire_test::cat;

// Pins the wire format byte by byte, from headers and ids up to the messages that open and close a
// session. Most tests walk a table of cases, writing into or reading from a small buffer and
// comparing it with bytes laid out by hand. A theme running through them is the session id: below
// 0x80 a header is 8 bytes long and ends in the client key, from 0x80 on it is 4 bytes and has no
// key. The key bytes here and the number that follows are the same key in two forms.
const uint8_t kKey[4] = {0xAA, 0xBB, 0xCC, 0xDD};
// Written most significant byte first this gives the four bytes of kKey, whatever the byte order
// of the machine.
constexpr uint32_t kKeyValue = 0xAABBCCDDu;

// Cuts the memory at the buffer's cursor, so the filler behind the written part does not enter a
// comparison.
Bytes used(const Bytes & memory, const marl_buffer_t & mb)
{
  return Bytes(memory.begin(), memory.begin() + marl_buffer_length(&mb));
}

TEST(XrceMessageHeader, WithAndWithoutClientKey)
{
  struct Case
  {
    uint8_t session_id;
    marl_endianness_t order;
    Bytes expected;
  };
  // The cases sit on both sides of the 0x80 limit. The sequence number 0x1234 appears as 34 12
  // even in the big-endian buffers, because its order does not follow the buffer's.
  const std::vector<Case> table{
    {0x01, MARL_LITTLE_ENDIANNESS, {0x01, 0x80, 0x34, 0x12, 0xAA, 0xBB, 0xCC, 0xDD}},
    {0x7F, MARL_BIG_ENDIANNESS, {0x7F, 0x80, 0x34, 0x12, 0xAA, 0xBB, 0xCC, 0xDD}},
    {0x80, MARL_LITTLE_ENDIANNESS, {0x80, 0x80, 0x34, 0x12}},
    {0x81, MARL_BIG_ENDIANNESS, {0x81, 0x80, 0x34, 0x12}},
  };
  for (const Case & c : table) {
    SCOPED_TRACE(static_cast<int>(c.session_id));
    Bytes memory(8, 0xCC);
    marl_buffer_t mb;
    marl_init_buffer_origin_offset_endian(&mb, memory.data(), memory.size(), 0, 0, c.order);
    EXPECT_TRUE(dax_serialize_message_header(&mb, c.session_id, 0x80, 0x1234, kKey));
    EXPECT_FALSE(mb.error);
    EXPECT_EQ(used(memory, mb), c.expected);

    Bytes in = c.expected;
    marl_init_buffer_origin_offset_endian(&mb, in.data(), in.size(), 0, 0, c.order);
    uint8_t session_id = 0, stream = 0, key[4] = {0, 0, 0, 0};
    uint16_t seq = 0;
    EXPECT_TRUE(dax_deserialize_message_header(&mb, &session_id, &stream, &seq, key));
    EXPECT_FALSE(mb.error);
    EXPECT_EQ(marl_buffer_remaining(&mb), 0u);
    EXPECT_EQ(session_id, c.session_id);
    EXPECT_EQ(stream, 0x80);
    EXPECT_EQ(seq, 0x1234);
    // A header without a key has nothing to compare here; for the others the key must come back
    // unchanged.
    if (c.session_id < 0x80) {
      EXPECT_EQ(0, std::memcmp(key, kKey, 4));
    }
  }
}

TEST(XrceMessageHeader, HeaderThatDoesNotFitReportsFalse)
{
  // Every room short of the header: the writer and the reader say so.
  for (uint8_t session_id : {0x01, 0x80}) {
    const size_t whole = session_id < 0x80 ? 8u : 4u;
    // Room runs from 0 to one byte less than the whole header, 7 or 3, so each field in turn is
    // the one that does not fit.
    for (size_t room = 0; room < whole; ++room) {
      SCOPED_TRACE(testing::Message() << "session " << int{session_id} << " room " << room);
      Bytes memory(8, 0xCC);
      marl_buffer_t mb;
      marl_init_buffer(&mb, memory.data(), room);
      EXPECT_FALSE(dax_serialize_message_header(&mb, session_id, 0x80, 0x1234, kKey));
      EXPECT_TRUE(mb.error);

      Bytes in{session_id, 0x80, 0x34, 0x12, 0xAA, 0xBB, 0xCC, 0xDD};
      marl_init_buffer(&mb, in.data(), room);
      uint8_t id = 0, stream = 0, key[4] = {0, 0, 0, 0};
      uint16_t seq = 0;
      EXPECT_FALSE(dax_deserialize_message_header(&mb, &id, &stream, &seq, key));
      EXPECT_TRUE(mb.error);
    }
  }
  for (size_t room = 0; room < DAX_SUBHEADER_SIZE; ++room) {
    Bytes memory(4, 0xCC);
    marl_buffer_t mb;
    marl_init_buffer(&mb, memory.data(), room);
    EXPECT_FALSE(dax_serialize_submessage_header(&mb, DAX_SUBMSG_ID_DATA, 0x02, 0x0105));
    uint8_t id = 0, flags = 0;
    uint16_t length = 0;
    // The reader gets the same short room as the writer. What the memory holds does not matter, as
    // the missing room alone must make it fail.
    marl_init_buffer(&mb, memory.data(), room);
    EXPECT_FALSE(dax_deserialize_submessage_header(&mb, &id, &flags, &length));
  }
}

TEST(XrceSubmessageHeader, IdsHaveTheirWireValues)
{
  const std::vector<std::pair<unsigned, unsigned>> ids{
    {DAX_SUBMSG_ID_CREATE_CLIENT, 0}, {DAX_SUBMSG_ID_CREATE, 1}, {DAX_SUBMSG_ID_GET_INFO, 2},
    {DAX_SUBMSG_ID_DELETE, 3}, {DAX_SUBMSG_ID_STATUS_AGENT, 4}, {DAX_SUBMSG_ID_STATUS, 5},
    {DAX_SUBMSG_ID_INFO, 6}, {DAX_SUBMSG_ID_WRITE_DATA, 7}, {DAX_SUBMSG_ID_READ_DATA, 8},
    {DAX_SUBMSG_ID_DATA, 9}, {DAX_SUBMSG_ID_ACKNACK, 10}, {DAX_SUBMSG_ID_HEARTBEAT, 11},
    {DAX_SUBMSG_ID_FRAGMENT, 13}, {DAX_SUBMSG_ID_TIMESTAMP, 14},
    {DAX_SUBMSG_ID_TIMESTAMP_REPLY, 15},
  };
  for (const auto & id : ids) {
    EXPECT_EQ(id.first, id.second);
    Bytes memory(4, 0xCC);
    marl_buffer_t mb;
    marl_init_buffer(&mb, memory.data(), memory.size());
    EXPECT_TRUE(dax_serialize_submessage_header(&mb, static_cast<uint8_t>(id.first), 0x02, 0x0105));
    // The length 0x0105 goes out low byte first, as 05 01, after the id and the flags.
    EXPECT_EQ(memory, (Bytes{static_cast<uint8_t>(id.second), 0x02, 0x05, 0x01}));
  }
  EXPECT_EQ(DAX_CREATE_REUSE, 0x02u);
  EXPECT_EQ(DAX_CREATE_REPLACE, 0x04u);
  EXPECT_EQ(DAX_FLAG_LAST_FRAGMENT, 0x02u);
}

TEST(XrceSubmessageHeader, BufferedHeaderIsAlignedLittleEndianAndChecksRoom)
{
  Bytes memory(20, 0xCC);
  marl_buffer_t mb;
  marl_init_buffer_origin_offset_endian(&mb, memory.data(), memory.size(), 0, 0,
    MARL_BIG_ENDIANNESS);
  marl_advance_buffer(&mb, 5);  // the previous submessage ended at 5
  // From 5 the cursor moves up to 8, the next multiple of four, and the header fills 8 to 11,
  // which leaves the length at 12. The flags passed are 0x00, yet 0x01 is written, since bit zero
  // marks little-endian content. The buffer started as big-endian and must be switched to match
  // that mark.
  EXPECT_TRUE(dax_buffer_submessage_header(&mb, DAX_SUBMSG_ID_HEARTBEAT, 5, 0x00));
  EXPECT_EQ(mb.endianness, MARL_LITTLE_ENDIANNESS);
  EXPECT_EQ(marl_buffer_length(&mb), 12u);
  EXPECT_EQ(Bytes(memory.begin() + 8, memory.begin() + 12), (Bytes{0x0B, 0x01, 0x05, 0x00}));
  // After a second header four bytes are left: a 5-byte payload does not fit.
  EXPECT_FALSE(dax_buffer_submessage_header(&mb, DAX_SUBMSG_ID_ACKNACK, 5, 0x00));

  // A header that does not fit at all is no success.
  Bytes small(2, 0x00);
  marl_init_buffer(&mb, small.data(), small.size());
  EXPECT_FALSE(dax_buffer_submessage_header(&mb, DAX_SUBMSG_ID_DELETE, 0, 0x00));
}

TEST(XrceSubmessageHeader, ReadHeaderTakesByteOrderFromFlagBitZero)
{
  struct Case
  {
    uint8_t flags;
    marl_endianness_t order;
    uint8_t flags_out;
  };
  // Bit zero selects the byte order for the payload and is then removed from the flags handed
  // back: 0x03 gives little-endian and 0x02.
  for (const Case & c : {Case{0x03, MARL_LITTLE_ENDIANNESS, 0x02},
      Case{0x02, MARL_BIG_ENDIANNESS, 0x02}, Case{0x00, MARL_BIG_ENDIANNESS, 0x00}})
  {
    Bytes memory{0x77, 0xCC, 0xCC, 0xCC, 0x09, c.flags, 0x10, 0x00};
    marl_buffer_t mb;
    marl_init_buffer(&mb, memory.data(), memory.size());
    // Starting at 1 makes the reader skip the filler up to offset 4 before it reads the header.
    marl_advance_buffer(&mb, 1);
    uint8_t id = 0, flags = 0;
    uint16_t length = 0;
    ASSERT_TRUE(dax_read_submessage_header(&mb, &id, &length, &flags));
    EXPECT_EQ(id, DAX_SUBMSG_ID_DATA);
    EXPECT_EQ(length, 16u);  // the length is little-endian in both orders
    EXPECT_EQ(flags, c.flags_out);
    EXPECT_EQ(mb.endianness, c.order);
  }

  Bytes three{0x09, 0x01, 0x10};
  marl_buffer_t mb;
  marl_init_buffer(&mb, three.data(), three.size());
  uint8_t id = 0xEE, flags = 0xEE;
  uint16_t length = 0xEEEE;
  EXPECT_FALSE(dax_read_submessage_header(&mb, &id, &length, &flags));
  // A refused read leaves the cursor and the output id as they were, so a caller must look at the
  // result before using the outputs.
  EXPECT_EQ(marl_buffer_length(&mb), 0u);
  EXPECT_EQ(id, 0xEE);
}

TEST(XrceSubmessageHeader, PaddingReachesTheNextMultipleOfFour)
{
  // The padding is what is missing to a multiple of four. For 5 it is 3, reaching 8; the largest
  // length, 0xFFFF, leaves a remainder of 3 and needs 1.
  const std::vector<std::pair<uint16_t, uint8_t>> table{
    {0, 0}, {1, 3}, {2, 2}, {3, 1}, {4, 0}, {5, 3}, {0xFFFF, 1}};
  for (const auto & c : table) {
    EXPECT_EQ(dax_submessage_padding(c.first), c.second) << c.first;
  }
}

TEST(XrceStreamId, RawByteCarriesKindAndIndex)
{
  struct Case
  {
    uint8_t index, type, direction, raw;
  };
  // A reliable stream's raw byte is its index plus 0x80, a best-effort one's is its index plus 1,
  // as 0 is taken by the stream of kind none. That leaves best-effort indexes 0 to 126, with raw
  // bytes 0x01 to 0x7F.
  const std::vector<Case> table{
    {0, DAX_STREAM_KIND_RELIABLE, DAX_STREAM_DIR_OUT, 0x80},
    {1, DAX_STREAM_KIND_RELIABLE, DAX_STREAM_DIR_IN, 0x81},
    {127, DAX_STREAM_KIND_RELIABLE, DAX_STREAM_DIR_IN, 0xFF},
    {0, DAX_STREAM_KIND_BEST_EFFORT, DAX_STREAM_DIR_OUT, 0x01},
    {126, DAX_STREAM_KIND_BEST_EFFORT, DAX_STREAM_DIR_IN, 0x7F},
    {0, DAX_STREAM_KIND_NONE, DAX_STREAM_DIR_IN, 0x00},
  };
  for (const Case & c : table) {
    SCOPED_TRACE(static_cast<int>(c.raw));
    const dax_stream_id_t id = dax_stream_id(c.index, c.type, c.direction);
    EXPECT_EQ(id.raw, c.raw);
    EXPECT_EQ(id.index, c.index);
    EXPECT_EQ(id.type, c.type);
    EXPECT_EQ(id.direction, c.direction);
    // The raw byte does not hold the direction, so the caller has to supply it again to get the
    // same id back.
    const dax_stream_id_t back = dax_stream_id_from_raw(c.raw, c.direction);
    EXPECT_EQ(back.raw, c.raw);
    EXPECT_EQ(back.index, c.index);
    EXPECT_EQ(back.type, c.type);
    EXPECT_EQ(back.direction, c.direction);
  }
  // Type none keeps the index as given; reliable indexes wrap modulo 256.
  EXPECT_EQ(dax_stream_id(5, DAX_STREAM_KIND_NONE, DAX_STREAM_DIR_IN).index, 5u);
  // 200 + 128 is 328, which wraps to 72 in one byte. Such a raw value reads as best-effort, so
  // reliable indexes must stay at 127 or below.
  EXPECT_EQ(dax_stream_id(200, DAX_STREAM_KIND_RELIABLE, DAX_STREAM_DIR_IN).raw, 72u);
  // An unknown kind such as 9 is encoded like best-effort: 3 + 1 gives 4.
  EXPECT_EQ(dax_stream_id(3, 9, DAX_STREAM_DIR_IN).raw, 4u);
}

TEST(XrceSeqNum, ComparisonAcrossWrapAround)
{
  struct Case
  {
    uint16_t a, b;
    int expected;
  };
  // The result depends on the distance modulo 65536, not on the plain values: 0 comes after
  // 0xFFFF, and 0x8001 comes before 0. At a distance of exactly 0x8000 neither side is nearer, and
  // the answer is 1 whichever way round the two are given, so the comparison is no strict ordering
  // there.
  const std::vector<Case> table{
    {1, 0, 1}, {0, 1, -1}, {5, 5, 0}, {0, 0xFFFF, 1}, {0xFFFF, 0, -1},
    {0x8000, 0, 1}, {0, 0x8000, 1}, {0x7FFF, 0xFFFF, 1}, {0xFFFF, 0x7FFF, 1},
    {0x7FFF, 0, 1}, {0, 0x7FFF, -1}, {0x8001, 0, -1}, {0, 0x8001, 1},
  };
  for (const Case & c : table) {
    EXPECT_EQ(dax_seq_num_cmp(c.a, c.b), c.expected) << c.a << " vs " << c.b;
  }
}

TEST(XrceSeqNum, AdditionAndSubtractionWrapModulo65536)
{
  EXPECT_EQ(dax_seq_num_add(0xFFFF, 1), 0u);
  // The sum is 0x10010, and dropping the carry above 16 bits leaves 0x10.
  EXPECT_EQ(dax_seq_num_add(0xFFF0, 0x20), 0x10u);
  EXPECT_EQ(dax_seq_num_add(3, 4), 7u);
  EXPECT_EQ(dax_seq_num_sub(0, 1), 0xFFFFu);
  EXPECT_EQ(dax_seq_num_sub(0x10, 0x20), 0xFFF0u);
  EXPECT_EQ(dax_seq_num_sub(7, 4), 3u);
}

TEST(XrceObjectId, PacksTwelveBitsOfIdAndFourOfKind)
{
  struct Case
  {
    uint16_t id;
    uint8_t type;
    uint8_t raw[2];
  };
  // The first byte holds the upper eight bits of the id; the second holds its lower four and then
  // the kind. So 0xABC with kind 6 becomes AB C6.
  const std::vector<Case> table{
    {0xFFF, DAX_KIND_CLIENT, {0xFF, 0xFE}},
    {0x001, DAX_KIND_TOPIC, {0x00, 0x12}},
    {0xFFF, 0xD, {0xFF, 0xFD}},
    {0xABC, DAX_KIND_DATAREADER, {0xAB, 0xC6}},
  };
  for (const Case & c : table) {
    uint8_t raw[2] = {0, 0};
    dax_object_id_to_raw(dax_object_id(c.id, c.type), raw);
    EXPECT_EQ(raw[0], c.raw[0]);
    EXPECT_EQ(raw[1], c.raw[1]);
    const dax_object_id_t back = dax_object_id_from_raw(c.raw);
    EXPECT_EQ(back.id, c.id);
    EXPECT_EQ(back.type, c.type);
  }
  // Bits above the twelfth, and above the fourth of the kind, do not travel.
  uint8_t raw[2] = {0, 0};
  // The id 0x1234 is cut to 0x234 and the kind 0x12 to 2, which packs into 23 42.
  dax_object_id_to_raw(dax_object_id(0x1234, 0x12), raw);
  EXPECT_EQ(raw[0], 0x23);
  EXPECT_EQ(raw[1], 0x42);
  const uint8_t kinds[] = {DAX_KIND_PARTICIPANT, DAX_KIND_TOPIC, DAX_KIND_PUBLISHER,
    DAX_KIND_SUBSCRIBER, DAX_KIND_DATAWRITER, DAX_KIND_DATAREADER, DAX_KIND_REQUESTER,
    DAX_KIND_REPLIER, DAX_KIND_AGENT, DAX_KIND_CLIENT};
  const uint8_t values[] = {1, 2, 3, 4, 5, 6, 7, 8, 0xD, 0xE};
  // The elements are single bytes, so sizeof gives their count.
  for (size_t i = 0; i < sizeof(kinds); ++i) {
    EXPECT_EQ(kinds[i], values[i]);
  }
}

TEST(XrceRequestId, SuccessionSkipsTheReservedIds)
{
  dax_session_info_t info;
  dax_init_session_info(&info, 0x81, kKeyValue);
  BaseObjectRequest request{};
  const dax_object_id_t topic = dax_object_id(1, DAX_KIND_TOPIC);

  struct Step
  {
    uint16_t last;
    uint16_t next;
  };
  // Ids below 10 are not handed out to object requests. A last id of 0, 1, 2 or 9 therefore leads
  // to 10, and so does 0xFFFF, where a plain increment would wrap to 0.
  const std::vector<Step> table{
    {9, 10}, {0, 10}, {1, 10}, {2, 10}, {10, 11}, {0x00FF, 0x0100}, {0xFFFE, 0xFFFF},
    {0xFFFF, 10}};
  for (const Step & s : table) {
    info.last_request_id = s.last;
    EXPECT_EQ(dax_init_base_object_request(&info, topic, &request), s.next) << s.last;
    EXPECT_EQ(info.last_request_id, s.next);
    // The request id is stored high byte first, unlike the sequence number in the message header.
    EXPECT_EQ(request.request_id.data[0], s.next >> 8);
    EXPECT_EQ(request.request_id.data[1], s.next & 0xFF);
    EXPECT_EQ(request.object_id.data[0], 0x00);
    EXPECT_EQ(request.object_id.data[1], 0x12);
  }

  info.last_request_id = 0x0122;
  dax_init_base_object_request(&info, dax_object_id(0xABC, DAX_KIND_DATAWRITER), &request);
  dax_object_id_t object_id{};
  uint16_t request_id = 0;
  dax_parse_base_object_request(&request, &object_id, &request_id);
  EXPECT_EQ(request_id, 0x0123);
  EXPECT_EQ(object_id.id, 0xABC);
  EXPECT_EQ(object_id.type, DAX_KIND_DATAWRITER);
}

TEST(XrceSessionInfo, InitialisationAndHeaderOffset)
{
  dax_session_info_t info;
  // Filling the struct first makes sure that the values checked below were set by the
  // initialisation and were not zero by chance.
  std::memset(&info, 0x55, sizeof(info));
  dax_init_session_info(&info, 0x01, kKeyValue);
  EXPECT_EQ(info.id, 0x01);
  EXPECT_EQ(0, std::memcmp(info.key, kKey, 4));
  EXPECT_EQ(info.last_requested_status, DAX_STATUS_PENDING);
  // Starting at 9 makes the first object request get id 10.
  EXPECT_EQ(info.last_request_id, 9u);
  EXPECT_EQ(dax_session_header_offset(&info), 8u);
  info.id = 0x7F;
  EXPECT_EQ(dax_session_header_offset(&info), 8u);
  info.id = 0x80;
  EXPECT_EQ(dax_session_header_offset(&info), 4u);
  info.id = 0x81;
  EXPECT_EQ(dax_session_header_offset(&info), 4u);
}

TEST(XrceSessionInfo, StampedHeadersOfBothForms)
{
  struct Case
  {
    uint8_t session_id;
    Bytes header;
    Bytes create_header;
  };
  // The create header does not carry the session's own id. It has 0x80 for a session without a key
  // and 0x00 for one with a key, with stream and sequence number zero.
  const std::vector<Case> table{
    {0x81, {0x81, 0x01, 0x07, 0x00}, {0x80, 0x00, 0x00, 0x00}},
    {0x01, {0x01, 0x01, 0x07, 0x00, 0xAA, 0xBB, 0xCC, 0xDD},
      {0x00, 0x00, 0x00, 0x00, 0xAA, 0xBB, 0xCC, 0xDD}},
  };
  for (const Case & c : table) {
    SCOPED_TRACE(static_cast<int>(c.session_id));
    dax_session_info_t info;
    dax_init_session_info(&info, c.session_id, kKeyValue);
    Bytes message(12, 0xCC);
    dax_stamp_session_header(&info, 0x01, 7, message.data());
    EXPECT_EQ(Bytes(message.begin(), message.begin() + c.header.size()), c.header);
    // The byte right after the header must still be the filler, because a message's payload may
    // already be there when the header is stamped.
    EXPECT_EQ(message[c.header.size()], 0xCC);
    dax_stamp_create_session_header(&info, message.data());
    EXPECT_EQ(Bytes(message.begin(), message.begin() + c.create_header.size()), c.create_header);
  }
}

// Besides a matching id, and key where there is one, the message must be longer than 8 bytes. That
// limit holds for the 4-byte header too, so a keyless message of exactly 8 is refused.
TEST(XrceSessionInfo, ReadSessionHeaderAcceptsOnlyThisSession)
{
  dax_session_info_t keyed;
  dax_init_session_info(&keyed, 0x01, kKeyValue);
  dax_session_info_t keyless;
  dax_init_session_info(&keyless, 0x81, kKeyValue);
  struct Case
  {
    const char * name;
    const dax_session_info_t * info;
    Bytes message;
    bool accepted;
  };
  const std::vector<Case> table{
    {"keyed", &keyed, {0x01, 0x81, 0x05, 0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0x0B}, true},
    {"keyed, other key", &keyed, {0x01, 0x81, 0x05, 0x00, 0xAA, 0xBB, 0xCC, 0xDE, 0x0B}, false},
    {"keyed, exactly 8 bytes", &keyed, {0x01, 0x81, 0x05, 0x00, 0xAA, 0xBB, 0xCC, 0xDD}, false},
    {"keyless", &keyless, {0x81, 0x81, 0x05, 0x00, 0x0B, 0x01, 0x05, 0x00, 0x00}, true},
    {"keyless, exactly 8 bytes", &keyless, {0x81, 0x81, 0x05, 0x00, 0x0B, 0x01, 0x05, 0x00}, false},
    {"other session", &keyless, {0x82, 0x81, 0x05, 0x00, 0x0B, 0x01, 0x05, 0x00, 0x00}, false},
  };
  for (const Case & c : table) {
    SCOPED_TRACE(c.name);
    Bytes memory = c.message;
    marl_buffer_t mb;
    marl_init_buffer(&mb, memory.data(), memory.size());
    uint8_t stream = 0;
    dax_seq_num_t seq = 0;
    EXPECT_EQ(dax_read_session_header(c.info, &mb, &stream, &seq), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(stream, 0x81);
      EXPECT_EQ(seq, 5u);
      // After an accepted header the cursor stands on the first submessage, at 8 with a key and at
      // 4 without.
      EXPECT_EQ(marl_buffer_length(&mb), dax_session_header_offset(c.info));
    }
  }
}

TEST(XrceSessionInfo, CreateClientMessageOfBothHeaderForms)
{
  struct Case
  {
    uint8_t session_id;
    Bytes header;
  };
  for (const Case & c : {Case{0x81, {0x80, 0x00, 0x00, 0x00}},
      Case{0x01, {0x00, 0x00, 0x00, 0x00, 0xAA, 0xBB, 0xCC, 0xDD}}})
  {
    SCOPED_TRACE(static_cast<int>(c.session_id));
    dax_session_info_t info;
    dax_init_session_info(&info, c.session_id, kKeyValue);
    Bytes message(28, 0xCC);
    marl_buffer_t mb;
    // Writing starts behind the space kept for the header, which is stamped afterwards. The longer
    // form needs 8 + 4 + 16 bytes, exactly the 28 there are.
    marl_init_buffer_origin_offset(&mb, message.data(), message.size(), 0, c.header.size());
    EXPECT_TRUE(dax_buffer_create_session(&info, &mb, 508));
    dax_stamp_create_session_header(&info, message.data());
    EXPECT_FALSE(mb.error);
    EXPECT_EQ(info.last_request_id, 1u);
    // The payload carries the session id that the create header leaves out. Its last two bytes are
    // the 508 passed in, 0x01FC with the low byte first.
    const Bytes expected = cat({c.header, {0x00, 0x01, 0x10, 0x00},
        {0x58, 0x52, 0x43, 0x45, 0x01, 0x00, 0x0D, 0xA1, 0xAA, 0xBB, 0xCC, 0xDD,
          c.session_id, 0x00, 0xFC, 0x01}});
    EXPECT_EQ(used(message, mb), expected);
  }
}

TEST(XrceSessionInfo, SessionMessagesThatDoNotFitReportFalse)
{
  dax_session_info_t info;
  dax_init_session_info(&info, 0x81, kKeyValue);
  Bytes message(27, 0xCC);
  marl_buffer_t mb;
  // One byte short of the CREATE_CLIENT submessage, and of the DELETE one.
  marl_init_buffer_origin_offset(&mb, message.data(), 23, 0, 4);
  // The whole message takes 4 + 4 + 16 = 24 bytes, and 23 are given.
  EXPECT_FALSE(dax_buffer_create_session(&info, &mb, 508));
  // Here 4 + 4 + 4 = 12 bytes are needed, and 11 are given.
  marl_init_buffer_origin_offset(&mb, message.data(), 11, 0, 4);
  EXPECT_FALSE(dax_buffer_delete_session(&info, &mb));
}

TEST(XrceSessionInfo, DeleteSessionMessage)
{
  dax_session_info_t info;
  dax_init_session_info(&info, 0x81, kKeyValue);
  Bytes message(16, 0xCC);
  marl_buffer_t mb;
  marl_init_buffer_origin_offset(&mb, message.data(), message.size(), 0, 4);
  EXPECT_TRUE(dax_buffer_delete_session(&info, &mb));
  dax_stamp_session_header(&info, 0, 0, message.data());
  EXPECT_FALSE(mb.error);
  // Closing sets the last request id to 2, a value object requests do not get. The status reader
  // later relies on it to recognise the answer.
  EXPECT_EQ(info.last_request_id, 2u);
  EXPECT_EQ(used(message, mb),
    (Bytes{0x81, 0x00, 0x00, 0x00, 0x03, 0x01, 0x04, 0x00, 0x00, 0x02, 0xFF, 0xFE}));
}

TEST(XrceSessionInfo, CreateSessionStatusIsStoredFromAWholeStatusAgent)
{
  const Bytes status_agent{0x01, 0x00, 0x58, 0x52, 0x43, 0x45, 0x01, 0x00, 0x0D, 0xA1, 0x00};
  dax_session_info_t info;
  dax_init_session_info(&info, 0x81, kKeyValue);
  Bytes memory = status_agent;
  marl_buffer_t mb;
  marl_init_buffer(&mb, memory.data(), memory.size());
  dax_read_create_session_status(&info, &mb);
  EXPECT_EQ(info.last_requested_status, 0x01);

  // A truncated answer leaves the status as it was.
  dax_init_session_info(&info, 0x81, kKeyValue);
  // The status is the first byte and lies within these 6, but it must not be stored until the
  // whole answer has been read.
  marl_init_buffer(&mb, memory.data(), 6);
  dax_read_create_session_status(&info, &mb);
  EXPECT_EQ(info.last_requested_status, DAX_STATUS_PENDING);
}

TEST(XrceSessionInfo, DeleteSessionStatusNeedsRequestIdTwoOnBothSides)
{
  struct Case
  {
    const char * name;
    uint16_t last_request_id;
    Bytes status;
    uint8_t expected;
  };
  // A status counts when the session's last request id and the id in the answer are both 2. The
  // truncated case still contains the status byte and lacks just the one after it, yet the stored
  // status stays pending.
  const std::vector<Case> table{
    {"answer to the delete", 2, {0x00, 0x02, 0xFF, 0xFE, 0x00, 0x00}, 0x00},
    {"no delete pending", 10, {0x00, 0x02, 0xFF, 0xFE, 0x00, 0x00}, DAX_STATUS_PENDING},
    {"answer to another request", 2, {0x00, 0x03, 0xFF, 0xFE, 0x00, 0x00}, DAX_STATUS_PENDING},
    {"truncated", 2, {0x00, 0x02, 0xFF, 0xFE, 0x00}, DAX_STATUS_PENDING},
  };
  for (const Case & c : table) {
    SCOPED_TRACE(c.name);
    dax_session_info_t info;
    dax_init_session_info(&info, 0x81, kKeyValue);
    // Set after the initialisation, which would otherwise put it back to 9.
    info.last_request_id = c.last_request_id;
    Bytes memory = c.status;
    marl_buffer_t mb;
    marl_init_buffer(&mb, memory.data(), memory.size());
    dax_read_delete_session_status(&info, &mb);
    EXPECT_EQ(info.last_requested_status, c.expected);
  }
}

}  // namespace
