// READ_DATA requests, and the reader of incoming DATA: which callback gets a
// sample, a request or a reply, what it is handed, and what is skipped.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <marl/marl.h>

#include "access_fixture.hpp"
#include "daxwire_client/read_access.h"

namespace
{

using daxwire_test::Bytes;
using daxwire_test::Client;
using daxwire_test::join;
using daxwire_test::kBestEffortHeader;
using daxwire_test::kReader1;
using daxwire_test::kRequest10;

// Checks two directions of a session. The request tests buffer a READ_DATA submessage, flush it
// and compare the message byte for byte; the AccessReadData tests hand hand-built DATA submessages
// to the session and look at what the callbacks noted. Reading registers three callbacks that
// share one Seen through their args pointer, and its receive queues a message on the link before
// it runs the session. One test calls read_submessage_format directly instead, to see where the
// buffer stands afterwards.
dax_object_id_t reader1() {return dax_object_id(1u, DAX_KIND_DATAREADER);}

TEST(AccessRead, ReadDataWithoutDeliveryControlIsEightBytes)
{
  Client client;
  EXPECT_EQ(dax_buffer_request_data(&client.session, client.be_out, reader1(), client.rel_in, nullptr), 10u);
  // The length 8 is the request id, the object id and four more bytes. The first of those is the
  // stream the data is to come on, 0x80 for rel_in; the last is 0 because no delivery control
  // follows.
  EXPECT_EQ(
    client.flush_one(),
    join({kBestEffortHeader, {0x08, 0x01, 0x08, 0x00}, kRequest10, kReader1, {0x80, 0x00, 0x00, 0x00}}));
}

TEST(AccessRead, ReadDataWithDeliveryControlIsSixteenBytes)
{
  Client client;
  // The bytes of the three wide fields all differ, so swapped fields or a wrong byte order would
  // show: 0x0203 has to go out as 03 02. The control adds 8 bytes to the length, 16 in all.
  const DataDeliveryControl control = {1, 0x0203, 0x0405, 0x0607};
  EXPECT_EQ(dax_buffer_request_data(&client.session, client.be_out, reader1(), client.be_in, &control), 10u);
  EXPECT_EQ(
    client.flush_one(),
    join({kBestEffortHeader, {0x08, 0x01, 0x10, 0x00}, kRequest10, kReader1, {0x01, 0x00, 0x00, 0x01},
        {0x01, 0x00, 0x03, 0x02, 0x05, 0x04, 0x07, 0x06}}));
}

TEST(AccessRead, CancelAsksForNothingFromNoStream)
{
  Client client;
  EXPECT_EQ(dax_buffer_cancel_data(&client.session, client.rel_out, reader1()), 10u);
  // A cancel has the same 16-byte form as a request with delivery control: the control is marked
  // present but all its 8 bytes are zero, and the stream asked for is 0.
  EXPECT_EQ(
    client.flush_one(),
    join({{0x81, 0x80, 0x00, 0x00}, {0x08, 0x01, 0x10, 0x00}, kRequest10, kReader1,
        {0x00, 0x00, 0x00, 0x01}, Bytes(8, 0x00)}));
}

TEST(AccessRead, RequestsThatDoNotFitReturnZero)
{
  Client client;
  // rel_out is the reliable output stream with index 0 (raw 0x80), so index 1 names one this
  // client does not have.
  const dax_stream_id_t absent = dax_stream_id(1u, DAX_STREAM_KIND_RELIABLE, DAX_STREAM_DIR_OUT);
  EXPECT_EQ(dax_buffer_request_data(&client.session, absent, reader1(), client.be_in, nullptr), 0u);
  EXPECT_EQ(dax_buffer_cancel_data(&client.session, absent, reader1()), 0u);
  // A refused request must not use up an id: the last one stays 9, and the next request still gets
  // 10.
  EXPECT_EQ(client.session.info.last_request_id, 9u);
}

// What the callbacks saw.
struct Seen
{
  std::vector<std::string> calls;
  Bytes data;
  uint16_t request_id = 0;
  uint16_t reply_id = 0;
  size_t length = 0;
  uint8_t stream_raw = 0;
  SampleIdentity identity{};
  // When false, on_topic leaves the payload unread, which shows whether the reader itself moves
  // past it.
  bool read_all = true;
};

// A failed read gives an empty result, so it shows up as a mismatch in the caller's comparison.
// Length 0 skips the call, since data() of an empty vector may be null.
Bytes read_bytes(marl_buffer_t * mb, size_t length)
{
  Bytes out(length);
  if (length != 0u && !marl_deserialize_array_uint8_t(mb, out.data(), length)) {
    return {};
  }
  return out;
}

void on_topic(
  dax_session_t *, dax_object_id_t object_id, uint16_t request_id, dax_stream_id_t stream_id,
  marl_buffer_t * mb, uint16_t length, void * args)
{
  auto * seen = static_cast<Seen *>(args);
  // Callback and object id go into one string, so a single comparison of calls checks who was
  // called, for which object, how often and in what order.
  seen->calls.push_back("topic " + std::to_string(object_id.id));
  seen->request_id = request_id;
  seen->stream_raw = stream_id.raw;
  seen->length = length;
  seen->data = seen->read_all ? read_bytes(mb, length) : Bytes{};
}

void on_request(
  dax_session_t *, dax_object_id_t object_id, uint16_t request_id, SampleIdentity * identity,
  marl_buffer_t * mb, uint16_t length, void * args)
{
  auto * seen = static_cast<Seen *>(args);
  seen->calls.push_back("request " + std::to_string(object_id.id));
  seen->request_id = request_id;
  seen->identity = *identity;
  seen->length = length;
  // The request's data is aligned from its own start.
  uint32_t value = 0;
  // The first byte, 0x99 in the test, is read only to move on by one. The uint32 then starts at
  // offset 4, past three padding bytes, and replaces value with 0x1234, noted as 0x34, 0x12.
  EXPECT_TRUE(marl_deserialize_uint8_t(mb, reinterpret_cast<uint8_t *>(&value)));
  EXPECT_TRUE(marl_deserialize_uint32_t(mb, &value));
  seen->data = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
}

void on_reply(
  dax_session_t *, dax_object_id_t object_id, uint16_t request_id, uint16_t reply_id,
  marl_buffer_t * mb, uint16_t length, void * args)
{
  auto * seen = static_cast<Seen *>(args);
  seen->calls.push_back("reply " + std::to_string(object_id.id));
  seen->request_id = request_id;
  seen->reply_id = reply_id;
  seen->length = length;
  seen->data = read_bytes(mb, length);
}

Bytes data_submessage(const Bytes & object, uint16_t request_id, const Bytes & payload, uint8_t format = 0)
{
  // The length counts the request id, the object id and the payload, but not the padding: 5
  // payload bytes give 9, while the submessage grows from 13 to 16 bytes. It is laid low byte
  // first, the request id high byte first.
  const uint16_t length = static_cast<uint16_t>(4u + payload.size());
  const Bytes head = {0x09, static_cast<uint8_t>(0x01 | format), static_cast<uint8_t>(length),
    static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(request_id >> 8),
    static_cast<uint8_t>(request_id), object[0], object[1]};
  Bytes sub = join({head, payload});
  while (sub.size() % 4u != 0u) {
    sub.push_back(0x00);
  }
  return sub;
}

// The session keeps the address of seen, so a Reading must stay where it was built: the session of
// a copy would still report to the original's seen.
struct Reading : Client
{
  Seen seen;
  Reading()
  {
    dax_set_topic_callback(&session, on_topic, &seen);
    dax_set_request_callback(&session, on_request, &seen);
    dax_set_reply_callback(&session, on_reply, &seen);
  }
  bool receive(const Bytes & message)
  {
    link.deliver(message);
    return dax_run_session_until_data(&session, 50);
  }
};

TEST(AccessReadData, SampleOfADataReaderGoesToTheTopicCallback)
{
  Reading r;
  ASSERT_TRUE(r.receive(join({kBestEffortHeader, data_submessage(kReader1, 0x1234, {1, 2, 3, 4, 5})})));
  EXPECT_EQ(r.seen.calls, (std::vector<std::string>{"topic 1"}));
  EXPECT_EQ(r.seen.request_id, 0x1234);
  EXPECT_EQ(r.seen.stream_raw, 0x01);
  EXPECT_EQ(r.seen.length, 5u);
  EXPECT_EQ(r.seen.data, (Bytes{1, 2, 3, 4, 5}));
}

TEST(AccessReadData, RequestOfAReplierComesWithItsIdentity)
{
  Reading r;
  Bytes identity(24);
  for (uint8_t i = 0; i < 24; ++i) {
    identity[i] = static_cast<uint8_t>(0x40 + i);
  }
  identity[16] = 0x05;  // sequence number high = 5
  identity[17] = identity[18] = identity[19] = 0x00;
  const Bytes data = {0x99, 0x00, 0x00, 0x00, 0x34, 0x12, 0x00, 0x00};
  // In 0x0028 the low four bits are the kind, 8, and the rest is the id, 2. Of the 32 payload
  // bytes the identity takes 24, so the callback is told a length of 8.
  ASSERT_TRUE(r.receive(join({kBestEffortHeader,
      data_submessage({0x00, 0x28}, 0x0011, join({identity, data}))})));
  EXPECT_EQ(r.seen.calls, (std::vector<std::string>{"request 2"}));
  EXPECT_EQ(r.seen.length, 8u);
  EXPECT_EQ(r.seen.identity.writer_guid.guid_prefix.data[0], 0x40);
  EXPECT_EQ(r.seen.identity.sequence_number.high, 5);
  EXPECT_EQ(r.seen.data, (Bytes{0x34, 0x12}));
}

TEST(AccessReadData, ReplyOfARequesterNamesTheRequestItAnswers)
{
  Reading r;
  // The payload opens with the record of the request being answered: id 0x010B and object 0x0037.
  // The callback gets that id apart from the DATA's own 0x0022, and only the two bytes after the
  // record are left as data.
  ASSERT_TRUE(r.receive(join({kBestEffortHeader,
      data_submessage({0x00, 0x37}, 0x0022, {0x01, 0x0B, 0x00, 0x37, 0xAA, 0xBB})})));
  EXPECT_EQ(r.seen.calls, (std::vector<std::string>{"reply 3"}));
  EXPECT_EQ(r.seen.request_id, 0x0022);
  EXPECT_EQ(r.seen.reply_id, 0x010B);
  EXPECT_EQ(r.seen.data, (Bytes{0xAA, 0xBB}));
}

TEST(AccessReadData, DataWithoutCallbackIsSkippedAndTheNextSubmessageStillRead)
{
  Reading r;
  dax_set_topic_callback(&r.session, nullptr, nullptr);
  // The first payload has 3 bytes and one of padding. Both must be passed over although nobody
  // reads them, or the second submessage header would be read from the wrong place.
  ASSERT_TRUE(r.receive(join({kBestEffortHeader, data_submessage(kReader1, 1, {1, 2, 3}),
      data_submessage({0x00, 0x47}, 2, {0x00, 0x0A, 0x00, 0x47, 0x0F})})));
  EXPECT_EQ(r.seen.calls, (std::vector<std::string>{"reply 4"}));
  EXPECT_EQ(r.seen.data, (Bytes{0x0F}));
}

TEST(AccessReadData, OtherFormatsAndOtherKindsReachNoCallback)
{
  Reading r;
  // The first submessage has a known kind but format 0x04, the second the plain format but kind 5.
  // Neither may count as data, so the run has to end with false.
  r.link.deliver(join({kBestEffortHeader, data_submessage(kReader1, 1, {1, 2, 3}, 0x04),
      data_submessage({0x00, 0x15}, 2, {1, 2, 3})}));
  EXPECT_FALSE(dax_run_session_until_data(&r.session, 50));
  EXPECT_TRUE(r.seen.calls.empty());
}

TEST(AccessReadData, ReaderPassesThePayloadWhateverTheCallbackRead)
{
  Seen seen;
  seen.read_all = false;
  dax_session_t session{};
  dax_init_session(&session, nullptr, 0u);
  dax_set_topic_callback(&session, on_topic, &seen);
  Bytes payload = {1, 2, 3, 4, 5, 6, 0xEE};
  marl_buffer_t mb;
  // Only 6 of the 7 bytes belong to the payload; 0xEE stands for what follows. The callback reads
  // nothing, so one remaining byte means the reader advanced by the full 6.
  marl_init_buffer(&mb, payload.data(), payload.size());
  read_submessage_format(
    &session, &mb, 6u, 0u, dax_stream_id_from_raw(0x01, DAX_STREAM_DIR_IN), reader1(), 7u);
  EXPECT_TRUE(session.on_data_flag);
  EXPECT_EQ(seen.calls.size(), 1u);
  EXPECT_EQ(marl_buffer_remaining(&mb), 1u);
}

TEST(AccessReadData, FragmentedSampleIsReadAcrossTheReliableStreamsSlots)
{
  Reading r;
  Bytes sample(700);
  for (size_t i = 0; i < sample.size(); ++i) {
    sample[i] = static_cast<uint8_t>(i * 3u);
  }
  // The submessage is 8 + 700 = 708 bytes, split into 400 and 308.
  const Bytes whole = data_submessage(kReader1, 0x0101, sample);
  const Bytes part1(whole.begin(), whole.begin() + 400);
  const Bytes part2(whole.begin() + 400, whole.begin() + 8 + 700);
  auto fragment = [](uint8_t seq, uint8_t flags, const Bytes & part) {
      return join({{0x81, 0x80, seq, 0x00}, {0x0D, flags, static_cast<uint8_t>(part.size()),
          static_cast<uint8_t>(part.size() >> 8)}, part});
    };
  // Flag 0x02 marks the last fragment. Both are queued before the session runs, because the sample
  // is complete only with the second.
  r.link.deliver(fragment(0, 0x00, part1));
  r.link.deliver(fragment(1, 0x02, part2));
  ASSERT_TRUE(dax_run_session_until_data(&r.session, 50));
  EXPECT_EQ(r.seen.calls, (std::vector<std::string>{"topic 1"}));
  EXPECT_EQ(r.seen.data, sample);
  EXPECT_EQ(r.seen.stream_raw, 0x80);
}

}  // namespace
