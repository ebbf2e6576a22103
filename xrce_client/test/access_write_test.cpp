// WRITE_DATA of samples, requests and replies, whole and fragmented: the exact
// bytes that go out, where the data's alignment starts, and what a fragmented
// write leaves behind when its flush or its caller fails.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include <marl/marl.h>

#include "access_fixture.hpp"
#include "daxwire_client/write_access.h"

namespace
{

using daxwire_test::Bytes;
using daxwire_test::Client;
using daxwire_test::ClientT;
using daxwire_test::join;
using daxwire_test::kBestEffortHeader;
using daxwire_test::kReplier1;
using daxwire_test::kRequest10;
using daxwire_test::kRequester1;
using daxwire_test::kSlotSize;
using daxwire_test::kWriter1;

dax_object_id_t writer1() {return dax_object_id(1u, DAX_KIND_DATAWRITER);}

// Payload bytes of one FRAGMENT per message, in order, and the flags of each.
struct Fragments
{
  Bytes joined;
  std::vector<uint8_t> flags;
  std::vector<uint16_t> lengths;
};

Fragments fragments_of(const std::vector<Bytes> & messages)
{
  Fragments f;
  for (const Bytes & m : messages) {
    EXPECT_GE(m.size(), 8u);
    if (m.size() < 8u) {
      continue;
    }
    EXPECT_EQ(m[4], DAX_SUBMSG_ID_FRAGMENT);
    const uint16_t length = static_cast<uint16_t>(m[6] | (m[7] << 8));
    EXPECT_EQ(m.size(), 8u + length);
    f.flags.push_back(m[5]);
    f.lengths.push_back(length);
    f.joined.insert(f.joined.end(), m.begin() + 8, m.end());
  }
  return f;
}

Bytes pattern(size_t n)
{
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) {
    out[i] = static_cast<uint8_t>(i * 7u + 1u);
  }
  return out;
}

// WRITE_DATA header (little-endian, format 0) and request record of writer 1.
Bytes write_data_head(uint16_t data_length)
{
  const uint16_t length = static_cast<uint16_t>(data_length + 4u);
  return join({{0x07, 0x01, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)},
      kRequest10, kWriter1});
}

// Sends what the reliable stream holds and has the agent confirm all of it.
template<typename C>
bool flush_and_acknowledge(dax_session_t * session, void * args)
{
  auto * client = static_cast<C *>(args);
  client->sent_during_flush += client->flush().size();
  dax_output_reliable_stream_t * stream = &session->streams.output_reliable[0];
  dax_process_acknack(stream, 0u, dax_seq_num_add(stream->last_sent, 1u));
  return true;
}

// Sends what the stream holds; the agent confirms nothing.
template<typename C>
bool flush_without_acknowledgement(dax_session_t *, void * args)
{
  auto * client = static_cast<C *>(args);
  client->sent_during_flush += client->flush().size();
  return true;
}

bool refuse_flush(dax_session_t *, void *) {return false;}

template<uint16_t kHistory>
struct FragmentClient : ClientT<kHistory>
{
  size_t sent_during_flush = 0u;
  std::vector<Bytes> all_sent() const {return this->link.sent_bytes();}
};

// Writes a one-byte sample into the reliable stream and checks that it goes
// out as the stream's first message, as if nothing had been written before;
// returns its request id.
template<typename C>
uint16_t next_sample_goes_first(C & client)
{
  const uint8_t byte = 0x42;
  const uint16_t request = dax_buffer_topic(&client.session, client.rel_out, writer1(), &byte, 1);
  EXPECT_NE(request, 0u);
  const Bytes message = client.flush_one();
  if (message.size() > 4u) {
    EXPECT_EQ(message[2], 0x00);  // sequence number 0
    EXPECT_EQ(message[4], DAX_SUBMSG_ID_WRITE_DATA);
  }
  return request;
}

TEST(AccessWrite, TopicAndRequestCarryTheirBytesAfterTheRequestRecord)
{
  Client client;
  const uint8_t data[3] = {0x01, 0x02, 0x03};
  EXPECT_EQ(dax_buffer_topic(&client.session, client.be_out, writer1(), data, sizeof data), 10u);
  EXPECT_EQ(
    dax_buffer_request(
      &client.session, client.be_out, dax_object_id(1u, DAX_KIND_REQUESTER), data, sizeof data), 11u);
  EXPECT_EQ(
    client.flush_one(),
    join({kBestEffortHeader, {0x07, 0x01, 0x07, 0x00}, kRequest10, kWriter1, {0x01, 0x02, 0x03},
        {0xCC},  // submessage padding: never written
        {0x07, 0x01, 0x07, 0x00}, {0x00, 0x0B}, kRequester1, {0x01, 0x02, 0x03}, {0xCC}}));
}

TEST(AccessWrite, ReplyCarriesTheIdentityOfTheRequestItAnswers)
{
  Client client;
  SampleIdentity identity{};
  for (uint8_t i = 0; i < 12; ++i) {
    identity.writer_guid.guid_prefix.data[i] = static_cast<uint8_t>(0xA0 + i);
  }
  identity.writer_guid.entity_id = {{0xB0, 0xB1, 0xB2}, 0xB3};
  identity.sequence_number = {1, 2};
  const uint8_t data[2] = {0x55, 0x66};
  EXPECT_EQ(dax_buffer_reply(
      &client.session, client.be_out, dax_object_id(1u, DAX_KIND_REPLIER), &identity, data, 2), 10u);
  EXPECT_EQ(
    client.flush_one(4u + 4u + 30u),
    join({kBestEffortHeader, {0x07, 0x01, 0x1E, 0x00}, kRequest10, kReplier1,
        {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xB0, 0xB1, 0xB2, 0xB3},
        {0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00}, {0x55, 0x66}}));
}

TEST(AccessWrite, PreparedOutputAlignsTheDataFromItsOwnStart)
{
  Client client;
  marl_buffer_t mb;
  ASSERT_EQ(dax_prepare_output_stream(&client.session, client.be_out, writer1(), &mb, 16u), 10u);
  // The data starts 12 bytes into the message: a uint64 after one byte is
  // padded to 8 from the data's start, not from the message's. CDR padding
  // is written as zeros: nothing of the stream memory's marker shows through.
  EXPECT_TRUE(marl_serialize_uint8_t(&mb, 0xAB));
  EXPECT_TRUE(marl_serialize_uint64_t(&mb, 0x0102030405060708ull));
  EXPECT_EQ(
    client.flush_one(),
    join({kBestEffortHeader, write_data_head(16), {0xAB}, Bytes(7, 0x00),
        {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}}));
}

TEST(AccessWrite, PreparedOutputThatDoesNotFitSetsTheBuffersError)
{
  Client client;
  marl_buffer_t mb{};
  EXPECT_EQ(dax_prepare_output_stream(&client.session, client.be_out, writer1(), &mb, 600u), 0u);
  EXPECT_TRUE(mb.error);
  EXPECT_EQ(client.session.info.last_request_id, 9u);
  EXPECT_TRUE(client.flush().empty());
}

TEST(AccessWrite, PreparedOutputRunsAcrossTheReliableStreamsOwnFragments)
{
  Client client;
  marl_buffer_t mb;
  const Bytes data = pattern(1000);
  ASSERT_EQ(dax_prepare_output_stream(&client.session, client.rel_out, writer1(), &mb, 1009u), 10u);
  // A value that straddles two fragments keeps its alignment from the data's start.
  ASSERT_TRUE(marl_serialize_array_uint8_t(&mb, data.data(), data.size()));
  ASSERT_TRUE(marl_serialize_uint64_t(&mb, 0x1122334455667788ull));
  ASSERT_TRUE(marl_serialize_uint8_t(&mb, 0xEE));
  const Fragments f = fragments_of(client.flush());
  const Bytes head = write_data_head(1009);
  const Bytes expected = join({head, data, {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0xEE}});
  ASSERT_GE(f.joined.size(), expected.size());
  EXPECT_EQ(Bytes(f.joined.begin(), f.joined.begin() + expected.size()), expected);
  EXPECT_EQ(f.flags.back(), DAX_FLAG_LAST_FRAGMENT);
}

// Writes `bytes` and then a uint64 (aligned from the data's start) into a
// WRITE_DATA whose length is learnt by writing; the request id of the commit.
uint16_t write_unsized(Client & client, dax_stream_id_t stream, const Bytes & bytes)
{
  marl_buffer_t mb;
  EXPECT_TRUE(dax_prepare_output_stream_unsized(&client.session, stream, &mb));
  EXPECT_TRUE(marl_serialize_array_uint8_t(&mb, bytes.data(), bytes.size()));
  EXPECT_TRUE(marl_serialize_uint64_t(&mb, 0x0102030405060708ull));
  return dax_commit_output_stream(&client.session, stream, writer1(), &mb);
}

TEST(AccessWrite, UnsizedOutputTakesTheLengthWrittenAndZeroesItsPadding)
{
  // Best effort: two samples in one message, each submessage as long as its
  // data, the second aligned after the first's zeroed padding.
  Client client;
  ASSERT_EQ(write_unsized(client, client.be_out, {0xAB}), 10u);
  ASSERT_EQ(write_unsized(client, client.be_out, {0xCD, 0xEF, 0x01, 0x02, 0x03}), 11u);
  const Bytes eight = {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01};
  Bytes second = write_data_head(16);
  second[5] = 0x0B;  // request id 11
  EXPECT_EQ(
    client.flush_one(),
    join({kBestEffortHeader, write_data_head(16), {0xAB}, Bytes(7, 0x00), eight,
        second, {0xCD, 0xEF, 0x01, 0x02, 0x03}, Bytes(3, 0x00), eight}));

  // Reliable: the sample in the current slot, the same bytes as a write of
  // its known length, after the message header.
  ASSERT_EQ(write_unsized(client, client.rel_out, {0xAB, 0xAC}), 12u);
  const std::vector<Bytes> sent = client.flush();
  ASSERT_EQ(sent.size(), 1u);
  Bytes head = write_data_head(16);
  head[5] = 0x0C;
  EXPECT_EQ(Bytes(sent[0].begin() + 4, sent[0].end()),
    join({head, {0xAB, 0xAC}, Bytes(6, 0x00), eight}));
}

TEST(AccessWrite, UnsizedOutputThatDoesNotFitLeavesTheStreamAsItWas)
{
  Client client;
  marl_buffer_t mb;
  ASSERT_TRUE(dax_prepare_output_stream_unsized(&client.session, client.be_out, &mb));
  // The room is the message's, minus its header and the submessage's head.
  EXPECT_EQ(marl_buffer_size(&mb), kSlotSize - 4u - 8u);
  const Bytes data = pattern(600u);
  EXPECT_FALSE(marl_serialize_array_uint8_t(&mb, data.data(), data.size()));
  EXPECT_EQ(dax_commit_output_stream(&client.session, client.be_out, writer1(), &mb), 0u);
  EXPECT_EQ(client.session.info.last_request_id, 9u);
  EXPECT_TRUE(client.flush().empty());
  // The caller goes on with the known length: here, fragments.
  ASSERT_EQ(dax_prepare_output_stream(&client.session, client.rel_out, writer1(), &mb, 600u), 10u);
  ASSERT_TRUE(marl_serialize_array_uint8_t(&mb, data.data(), 600u));
  EXPECT_EQ(fragments_of(client.flush()).flags.back(), DAX_FLAG_LAST_FRAGMENT);

  // A commit of a buffer the prepare did not lay, or of no stream, is refused.
  uint8_t elsewhere[8];
  marl_init_buffer(&mb, elsewhere, sizeof elsewhere);
  EXPECT_EQ(dax_commit_output_stream(&client.session, client.be_out, writer1(), &mb), 0u);
  EXPECT_FALSE(dax_prepare_output_stream_unsized(&client.session, client.be_in, &mb));
  EXPECT_TRUE(mb.error);
  EXPECT_TRUE(client.flush().empty());
}

TEST(AccessWriteFragmented, ContentThatFitsOneSlotIsOneLastFragment)
{
  Client client;
  marl_buffer_t mb;
  const Bytes data = pattern(10);
  ASSERT_EQ(dax_prepare_output_stream_fragmented(
      &client.session, client.rel_out, writer1(), &mb, data.size(), refuse_flush, nullptr), 10u);
  ASSERT_TRUE(marl_serialize_array_uint8_t(&mb, data.data(), data.size()));
  EXPECT_EQ(
    client.flush_one(),
    join({{0x81, 0x80, 0x00, 0x00}, {0x0D, 0x02, 0x12, 0x00}, write_data_head(10), data}));
}

TEST(AccessWriteFragmented, SampleOf1500BytesTravelsInFragmentsOf500_500_500_8)
{
  FragmentClient<8> client;
  marl_buffer_t mb;
  const Bytes data = pattern(1500);
  ASSERT_EQ(dax_prepare_output_stream_fragmented(
      &client.session, client.rel_out, writer1(), &mb, data.size(), refuse_flush, nullptr), 10u);
  ASSERT_TRUE(marl_serialize_array_uint8_t(&mb, data.data(), data.size()));
  const std::vector<Bytes> sent = client.flush();
  ASSERT_EQ(sent.size(), 4u);
  for (uint16_t i = 0; i < 4; ++i) {
    EXPECT_EQ(sent[i][2], i);  // sequence numbers 0 to 3
  }
  const Fragments f = fragments_of(sent);
  EXPECT_EQ(f.lengths, (std::vector<uint16_t>{500, 500, 500, 8}));
  EXPECT_EQ(f.flags, (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x02}));
  EXPECT_EQ(f.joined, join({write_data_head(1500), data}));
}

TEST(AccessWriteFragmented, FlushMakesRoomWhenTheSlotsRunOut)
{
  FragmentClient<2> client;
  marl_buffer_t mb;
  const Bytes data = pattern(1800);
  ASSERT_EQ(dax_prepare_output_stream_fragmented(
      &client.session, client.rel_out, writer1(), &mb, data.size(),
      flush_and_acknowledge<FragmentClient<2>>, &client), 10u);
  ASSERT_TRUE(marl_serialize_array_uint8_t(&mb, data.data(), data.size()));
  client.flush();
  EXPECT_GT(client.sent_during_flush, 0u);
  const Fragments f = fragments_of(client.all_sent());
  EXPECT_EQ(f.lengths, (std::vector<uint16_t>{500, 500, 500, 308}));
  EXPECT_EQ(f.flags.back(), 0x02);
  EXPECT_EQ(f.joined, join({write_data_head(1800), data}));
}

TEST(AccessWriteFragmented, OnlyReliableOutputStreamsAreAccepted)
{
  Client client;
  marl_buffer_t mb{};
  EXPECT_EQ(dax_prepare_output_stream_fragmented(
      &client.session, client.be_out, writer1(), &mb, 100u, refuse_flush, nullptr), 0u);
  const dax_stream_id_t absent = dax_stream_id(2u, DAX_STREAM_KIND_RELIABLE, DAX_STREAM_DIR_OUT);
  EXPECT_EQ(dax_prepare_output_stream_fragmented(
      &client.session, absent, writer1(), &mb, 100u, refuse_flush, nullptr), 0u);
  EXPECT_EQ(client.session.info.last_request_id, 9u);
}

TEST(AccessWriteFragmented, RefusedFlushWithNothingFreeRefusesTheWrite)
{
  FragmentClient<2> client;
  const uint8_t byte = 1;
  // Two sent and unconfirmed messages take both slots.
  ASSERT_NE(dax_buffer_topic(&client.session, client.rel_out, writer1(), &byte, 1), 0u);
  client.flush();
  ASSERT_NE(dax_buffer_topic(&client.session, client.rel_out, writer1(), &byte, 1), 0u);
  client.flush();
  marl_buffer_t mb{};
  EXPECT_EQ(dax_prepare_output_stream_fragmented(
      &client.session, client.rel_out, writer1(), &mb, 1000u, refuse_flush, nullptr), 0u);
  EXPECT_TRUE(client.flush().empty());
}

// Lengths near the size limit: the content (data and the 8-byte head) must
// never reach SIZE_MAX, which with a 32-bit size_t a 32-bit length does. Each
// is refused, or taken back when the slots run out; the stream goes on as if
// the write had not been.
TEST(AccessWriteFragmented, LengthsNearTheSizeLimitLeaveNothingBehind)
{
  const size_t lengths[] = {SIZE_MAX, SIZE_MAX - 1, SIZE_MAX - 8, SIZE_MAX - 9, UINT32_MAX - 8u};
  const Bytes data = pattern(1500);
  for (size_t length : lengths) {
    SCOPED_TRACE(length);
    FragmentClient<2> client;
    marl_buffer_t mb;
    if (dax_prepare_output_stream_fragmented(
        &client.session, client.rel_out, writer1(), &mb, length, refuse_flush, nullptr) != 0u)
    {
      EXPECT_FALSE(marl_serialize_array_uint8_t(&mb, data.data(), data.size()));
    }
    EXPECT_TRUE(client.flush().empty());
    next_sample_goes_first(client);
  }
}

TEST(AccessWriteFragmented, FailedFlushTakesBackEveryFragmentNotYetSent)
{
  FragmentClient<2> client;
  marl_buffer_t mb;
  const Bytes data = pattern(1500);
  ASSERT_EQ(dax_prepare_output_stream_fragmented(
      &client.session, client.rel_out, writer1(), &mb, data.size(), refuse_flush, nullptr), 10u);
  EXPECT_FALSE(marl_serialize_array_uint8_t(&mb, data.data(), data.size()));
  EXPECT_TRUE(client.flush().empty());
  // The stream goes on as if the write had not been.
  EXPECT_EQ(next_sample_goes_first(client), 11u);
}

TEST(AccessWriteFragmented, ChainTheAgentPartlyHasIsEndedBeforeAnythingElse)
{
  FragmentClient<2> client;
  marl_buffer_t mb;
  const Bytes data = pattern(1500);
  ASSERT_EQ(dax_prepare_output_stream_fragmented(
      &client.session, client.rel_out, writer1(), &mb, data.size(),
      flush_without_acknowledgement<FragmentClient<2>>, &client), 10u);
  EXPECT_FALSE(marl_serialize_array_uint8_t(&mb, data.data(), data.size()));
  // The first two fragments went out; nothing is free for the chain's end yet,
  // so nothing else may be written.
  EXPECT_EQ(client.sent_during_flush, 2u);
  const uint8_t byte = 0x42;
  EXPECT_EQ(dax_buffer_topic(&client.session, client.rel_out, writer1(), &byte, 1), 0u);
  // The agent confirms them: the chain's end goes first, then the sample.
  dax_process_acknack(&client.session.streams.output_reliable[0], 0u, 2u);
  ASSERT_EQ(dax_buffer_topic(&client.session, client.rel_out, writer1(), &byte, 1), 11u);
  const std::vector<Bytes> sent = client.flush();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], (Bytes{0x81, 0x80, 0x02, 0x00, 0x0D, 0x02, 0x00, 0x00}));
  EXPECT_EQ(sent[1][2], 0x03);
  EXPECT_EQ(sent[1][4], DAX_SUBMSG_ID_WRITE_DATA);
  const Fragments first_two = fragments_of({client.all_sent()[0], client.all_sent()[1]});
  EXPECT_EQ(first_two.flags, (std::vector<uint8_t>{0x00, 0x00}));
}

TEST(AccessWriteFragmented, OwedChainEndIsDroppedWhenTheStreamIsReset)
{
  FragmentClient<2> client;
  marl_buffer_t mb;
  const Bytes data = pattern(1500);
  ASSERT_NE(dax_prepare_output_stream_fragmented(
      &client.session, client.rel_out, writer1(), &mb, data.size(),
      flush_without_acknowledgement<FragmentClient<2>>, &client), 0u);
  EXPECT_FALSE(marl_serialize_array_uint8_t(&mb, data.data(), data.size()));
  // A new session starts its streams afresh; the old chain died with the old one.
  dax_reset_stream_storage(&client.session.streams);
  const uint8_t byte = 0x42;
  ASSERT_NE(dax_buffer_topic(&client.session, client.rel_out, writer1(), &byte, 1), 0u);
  const Bytes message = client.flush_one();
  EXPECT_EQ(message[2], 0x00);
  EXPECT_EQ(message[4], DAX_SUBMSG_ID_WRITE_DATA);
}

TEST(AccessWriteFragmented, WritingPastTheAnnouncedSizeFailsAndEndsAPartlySentChain)
{
  FragmentClient<2> client;
  marl_buffer_t mb;
  const Bytes data = pattern(2000);
  ASSERT_EQ(dax_prepare_output_stream_fragmented(
      &client.session, client.rel_out, writer1(), &mb, 1500u,
      flush_and_acknowledge<FragmentClient<2>>, &client), 10u);
  EXPECT_FALSE(marl_serialize_array_uint8_t(&mb, data.data(), data.size()));
  // Fragments 1 and 2 went out during the flush; 3 and 4 are taken back and
  // an empty last fragment ends the chain.
  const std::vector<Bytes> later = client.flush();
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0], (Bytes{0x81, 0x80, 0x02, 0x00, 0x0D, 0x02, 0x00, 0x00}));
}

TEST(AccessWriteFragmented, WritingPastTheAnnouncedSizeBeforeAnySendLeavesNothing)
{
  FragmentClient<8> client;
  marl_buffer_t mb;
  const Bytes data = pattern(1200);
  ASSERT_EQ(dax_prepare_output_stream_fragmented(
      &client.session, client.rel_out, writer1(), &mb, 600u, refuse_flush, nullptr), 10u);
  EXPECT_FALSE(marl_serialize_array_uint8_t(&mb, data.data(), data.size()));
  EXPECT_TRUE(client.flush().empty());
}

TEST(AccessWriteFragmented, CallerThatStopsEarlyLeavesAClosedChain)
{
  FragmentClient<8> client;
  marl_buffer_t mb;
  const Bytes data = pattern(600);
  ASSERT_EQ(dax_prepare_output_stream_fragmented(
      &client.session, client.rel_out, writer1(), &mb, 1500u, refuse_flush, nullptr), 10u);
  ASSERT_TRUE(marl_serialize_array_uint8_t(&mb, data.data(), data.size()));
  const Fragments f = fragments_of(client.flush());
  EXPECT_EQ(f.flags, (std::vector<uint8_t>{0x00, 0x02}));
}

}  // namespace
