// The session's intake and dispatch of what the agent sends, byte by byte
// over a scripted link.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "session_support.hpp"

namespace
{
using namespace daxwire_test;

constexpr uint16_t kReader = 0x0016u;     // object 0x001, data reader (kind 6)
constexpr uint16_t kReplier = 0x0018u;    // kind 8
constexpr uint16_t kRequester = 0x0017u;  // kind 7
constexpr uint16_t kWriter = 0x0025u;     // object 0x002, data writer

// A DATA for `object_raw` whose `extra` bytes after the request record count
// up from `seed`.
Bytes data(uint16_t request_id, uint16_t object_raw, size_t extra, uint8_t seed = 0u)
{
  Bytes payload = {static_cast<uint8_t>(request_id >> 8), static_cast<uint8_t>(request_id & 0xFFu),
    static_cast<uint8_t>(object_raw >> 8), static_cast<uint8_t>(object_raw & 0xFFu)};
  for (size_t i = 0; i < extra; ++i) {
    payload.push_back(static_cast<uint8_t>(i + seed));
  }
  return submessage(DAX_SUBMSG_ID_DATA, 0x01u, payload);
}

Bytes with_extra(Bytes payload, size_t extra)
{
  for (size_t i = 0; i < extra; ++i) {
    payload.push_back(0xEEu);
  }
  return payload;
}

TEST(SessionDispatch, GetInfoIsAnsweredAtOnce)
{
  SessionFixture f;
  f.take(message(0u, 0u, {submessage(DAX_SUBMSG_ID_GET_INFO, 0x01u,
      {0x12, 0x34, 0xFF, 0xFD, 0x02, 0x00, 0x00, 0x00})}));
  const Bytes expected = {0x81, 0x00, 0x00, 0x00,
    0x06, 0x01, 0x08, 0x00,   // INFO, 8 bytes
    0x12, 0x34, 0x00, 0x00,   // the GET_INFO's request id, object id 0
    0x00, 0x00,               // status, implementation status
    0x00, 0x00};              // no object information, no activity
  ASSERT_EQ(f.link.sent.size(), 1u);
  EXPECT_EQ(f.link.sent[0].bytes, expected);
}

TEST(SessionDispatch, StatusReachesTheCallbackAndTheRequestWaitingForIt)
{
  SessionFixture f;
  f.add_streams();
  f.link.deliver(message(0x01u, 0u, {status(13u, kWriter, 0x00u)}));
  f.link.deliver(message(0x01u, 1u, {status(12u, kReader, 0x01u)}));
  const uint16_t requests[] = {12u, 13u};
  uint8_t statuses[] = {0u, 0u};
  EXPECT_TRUE(dax_run_session_until_all_status(&f.session, 1000, requests, statuses, 2u));
  EXPECT_EQ(statuses[0], 0x01u);
  EXPECT_EQ(statuses[1], 0x00u);
  ASSERT_EQ(f.statuses.size(), 2u);
  EXPECT_EQ(f.statuses[0].request_id, 13u);
  EXPECT_EQ(f.statuses[0].object_id, 0x002u);
  EXPECT_EQ(f.statuses[0].object_kind, DAX_KIND_DATAWRITER);
  EXPECT_EQ(f.statuses[1].request_id, 12u);
  EXPECT_EQ(f.session.request_status_list_size, 0u);
  EXPECT_EQ(f.session.request_list, nullptr);
}

TEST(SessionDispatch, StatusWaitWithARequestThatDidNotFitFails)
{
  SessionFixture f;
  f.add_streams();
  f.link.deliver(message(0x01u, 0u, {status(12u, kReader, 0x00u)}));
  const uint16_t requests[] = {0u, 12u};
  uint8_t statuses[] = {0u, 0u};
  EXPECT_FALSE(dax_run_session_until_all_status(&f.session, 1000, requests, statuses, 2u));
  EXPECT_EQ(statuses[0], 0xFFu);
  EXPECT_EQ(statuses[1], 0x00u);
  EXPECT_EQ(f.link.receives.size(), 1u);  // waited only for 12
}

TEST(SessionDispatch, StatusWaitFailsOnAnAgentError)
{
  SessionFixture f;
  f.add_streams();
  f.link.deliver(message(0x01u, 0u, {status(12u, kReader, 0x80u)}));
  const uint16_t requests[] = {12u};
  uint8_t statuses[] = {0u};
  EXPECT_FALSE(dax_run_session_until_all_status(&f.session, 1000, requests, statuses, 1u));
  EXPECT_EQ(statuses[0], 0x80u);
}

TEST(SessionDispatch, DataReportsSuccessForItsRequest)
{
  SessionFixture f;
  f.add_streams();
  f.link.deliver(message(0x01u, 0u, {data(14u, kReader, 8u)}));
  const uint16_t requests[] = {14u};
  uint8_t statuses[] = {0u};
  EXPECT_TRUE(dax_run_session_until_all_status(&f.session, 1000, requests, statuses, 1u));
  EXPECT_EQ(statuses[0], 0x00u);
  ASSERT_EQ(f.statuses.size(), 1u);
  EXPECT_EQ(f.statuses[0].object_kind, DAX_KIND_DATAREADER);
}

TEST(SessionDispatch, DataTooShortForWhatItsKindNeedsIsDropped)
{
  struct Case
  {
    const char * name;
    Bytes submessage;
  };
  const Case cases[] = {
    {"no room for the request record", submessage(DAX_SUBMSG_ID_DATA, 0x01u, {0x00, 0x0E, 0x00})},
    {"empty", submessage(DAX_SUBMSG_ID_DATA, 0x01u, {})},
    {"request without its sample identity", data(14u, kReplier, 23u)},
    {"reply without the request it answers", data(14u, kRequester, 3u)},
  };
  for (const Case & c : cases) {
    SessionFixture f;
    f.add_streams();
    // The STATUS after the dropped DATA is still handled.
    f.take(message(0x01u, 0u, {c.submessage, status(15u, kWriter, 0x00u)}));
    ASSERT_EQ(f.statuses.size(), 1u) << c.name;
    EXPECT_EQ(f.statuses[0].request_id, 15u) << c.name;
  }
  SessionFixture f;
  f.add_streams();
  f.take(message(0x01u, 0u, {data(14u, kReplier, 24u), data(16u, kRequester, 4u)}));
  ASSERT_EQ(f.statuses.size(), 2u);
}

TEST(SessionDispatch, EverySubmessageIsBoundedByItsLengthAndTheMessage)
{
  struct Case
  {
    const char * name;
    Bytes message;
    std::vector<uint16_t> handled;  // request ids reported, in order
  };
  const Case cases[] = {
    {"unknown id skipped by its length",
      message(0x01u, 0u, {submessage(0x30u, 0x01u, {1, 2, 3, 4, 5}), status(12u, kReader, 0u)}), {12u}},
    {"short submessage dropped, the next one handled",
      message(0x01u, 0u, {submessage_with_length(DAX_SUBMSG_ID_STATUS, 0x01u, 2u, {0x00, 0x0C}),
          status(13u, kReader, 0u)}), {13u}},
    {"handler reads less than the length",
      message(0x01u, 0u, {submessage_with_length(DAX_SUBMSG_ID_STATUS, 0x01u, 12u,
          with_extra(status_payload(12u, kReader, 0u), 6u)), status(13u, kReader, 0u)}), {12u, 13u}},
    {"over-long submessage dropped",
      message(0x01u, 0u, {submessage_with_length(DAX_SUBMSG_ID_STATUS, 0x01u, 200u,
          status_payload(12u, kReader, 0u))}), {}},
    {"over-long after a good one",
      message(0x01u, 0u, {status(12u, kReader, 0u),
          submessage_with_length(DAX_SUBMSG_ID_STATUS, 0x01u, 7u, status_payload(13u, kReader, 0u))}),
      {12u}},
    {"trailing bytes shorter than a header",
      message(0x01u, 0u, {status(12u, kReader, 0u), Bytes{0x05, 0x01, 0x06}}), {12u}},
  };
  for (const Case & c : cases) {
    SessionFixture f;
    f.add_streams();
    f.take(c.message);
    std::vector<uint16_t> handled;
    for (const StatusSeen & s : f.statuses) {
      handled.push_back(s.request_id);
    }
    EXPECT_EQ(handled, c.handled) << c.name;
  }
}

TEST(SessionDispatch, AcknackAndHeartbeatApplyOnlyToReliableStreams)
{
  SessionFixture f;
  f.add_streams();
  const dax_stream_id_t reliable = dax_stream_id(0u, DAX_STREAM_KIND_RELIABLE, DAX_STREAM_DIR_OUT);
  ASSERT_TRUE(f.write(reliable, 0x07u, {1, 2, 3, 4}));
  dax_flash_output_streams(&f.session);
  ASSERT_EQ(f.link.sent.size(), 1u);
  // Raw id 0x01 names the best-effort streams of index 0, not the reliable ones.
  f.take(message(0u, 0u, {acknack(1u, 0x0000u, 0x01u), heartbeat(0u, 5u, 0x01u)}));
  EXPECT_EQ(f.session.streams.output_reliable[0].last_acknowledged, 0xFFFFu);
  EXPECT_EQ(f.session.streams.input_reliable[0].last_announced, 0xFFFFu);
  EXPECT_EQ(f.link.sent.size(), 1u);  // no ACKNACK answered the HEARTBEAT

  f.take(message(0u, 0u, {acknack(1u, 0x0000u, 0x80u)}));
  EXPECT_TRUE(dax_output_streams_confirmed(&f.session.streams));
}

TEST(SessionDispatch, HeartbeatIsAlwaysAnsweredByAnAcknack)
{
  SessionFixture f;
  f.add_streams();
  f.take(message(0u, 0u, {heartbeat(0u, 0xFFFFu, 0x80u)}));
  f.take(message(0u, 0u, {heartbeat(0u, 2u, 0x80u)}));
  ASSERT_EQ(f.link.sent.size(), 2u);
  EXPECT_EQ(f.link.sent[0].bytes,
    (Bytes{0x81, 0x00, 0x00, 0x00, 0x0A, 0x01, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}));
  EXPECT_EQ(f.link.sent[1].bytes,
    (Bytes{0x81, 0x00, 0x00, 0x00, 0x0A, 0x01, 0x05, 0x00, 0x00, 0x00, 0x00, 0x07, 0x80}));
  // A HEARTBEAT for a reliable stream the session does not have gets nothing.
  f.take(message(0u, 0u, {heartbeat(0u, 2u, 0x81u)}));
  EXPECT_EQ(f.link.sent.size(), 2u);
}

TEST(SessionDispatch, AcknackWithLossesResendsEveryUnconfirmedMessageAsItWas)
{
  SessionFixture f;
  f.add_streams();
  const dax_stream_id_t reliable = dax_stream_id(0u, DAX_STREAM_KIND_RELIABLE, DAX_STREAM_DIR_OUT);
  ASSERT_TRUE(f.write(reliable, 0x07u, {1, 2, 3, 4}));
  dax_flash_output_streams(&f.session);
  ASSERT_TRUE(f.write(reliable, 0x07u, {5, 6, 7, 8}));
  dax_flash_output_streams(&f.session);
  ASSERT_EQ(f.link.sent.size(), 2u);
  EXPECT_EQ(f.link.sent[0].bytes,
    (Bytes{0x81, 0x80, 0x00, 0x00, 0x07, 0x01, 0x04, 0x00, 1, 2, 3, 4}));
  EXPECT_EQ(f.link.sent[1].bytes,
    (Bytes{0x81, 0x80, 0x01, 0x00, 0x07, 0x01, 0x04, 0x00, 5, 6, 7, 8}));

  f.take(message(0u, 0u, {acknack(0u, 0x0002u, 0x80u)}));
  ASSERT_EQ(f.link.sent.size(), 4u);
  EXPECT_EQ(f.link.sent[2].bytes, f.link.sent[0].bytes);
  EXPECT_EQ(f.link.sent[3].bytes, f.link.sent[1].bytes);

  f.take(message(0u, 0u, {acknack(1u, 0x0000u, 0x80u)}));
  EXPECT_EQ(f.link.sent.size(), 4u);
  EXPECT_FALSE(dax_output_streams_confirmed(&f.session.streams));
  f.take(message(0u, 0u, {acknack(2u, 0x0000u, 0x80u)}));
  EXPECT_TRUE(dax_output_streams_confirmed(&f.session.streams));
}

TEST(SessionDispatch, ReliableInputIsHandedOnInOrderAndAcknowledged)
{
  SessionFixture f;
  f.add_streams();
  f.take(message(0x80u, 1u, {status(13u, kReader, 0u)}));
  EXPECT_TRUE(f.statuses.empty());
  f.take(message(0x80u, 1u, {status(13u, kReader, 0u)}));  // a duplicate
  f.take(message(0x80u, 0u, {status(12u, kReader, 0u)}));
  ASSERT_EQ(f.statuses.size(), 2u);
  EXPECT_EQ(f.statuses[0].request_id, 12u);
  EXPECT_EQ(f.statuses[1].request_id, 13u);
  ASSERT_EQ(f.link.sent.size(), 3u);
  EXPECT_EQ(f.link.sent[0].bytes, expected_acknack(0u, 0x0001u, 0x80u));
  EXPECT_EQ(f.link.sent[1].bytes, expected_acknack(0u, 0x0001u, 0x80u));
  EXPECT_EQ(f.link.sent[2].bytes, expected_acknack(2u, 0x0000u, 0x80u));
}

TEST(SessionDispatch, MessagesForUnknownStreamsOrStaleNumbersAreDropped)
{
  SessionFixture f;
  f.add_streams();
  f.take(message(0x81u, 0u, {status(12u, kReader, 0u)}));  // reliable stream 1: none
  f.take(message(0x02u, 0u, {status(13u, kReader, 0u)}));  // best-effort stream 1: none
  f.take(message(0x01u, 4u, {status(14u, kReader, 0u)}));
  f.take(message(0x01u, 4u, {status(15u, kReader, 0u)}));  // not newer than 4
  f.take(message(0x01u, 3u, {status(16u, kReader, 0u)}));
  Bytes other_session = message(0x01u, 5u, {status(17u, kReader, 0u)});
  other_session[0] = 0x82u;
  f.take(other_session);
  ASSERT_EQ(f.statuses.size(), 1u);
  EXPECT_EQ(f.statuses[0].request_id, 14u);
  EXPECT_TRUE(f.link.sent.empty());
}

TEST(SessionDispatch, FragmentedMessageIsReassembledAndAllItsSlotsFreed)
{
  struct Case
  {
    const char * name;
    Bytes whole;  // the message carried by the chain, without its header
    std::vector<uint16_t> handled;
  };
  const Bytes two_statuses = concat({status(12u, kReader, 0u), Bytes{0, 0}, status(13u, kReader, 0u)});
  const Case cases[] = {
    {"two statuses", two_statuses, {12u, 13u}},
    {"nothing the session reads", submessage(0x30u, 0x01u, Bytes(20u, 0x77u)), {}},
  };
  for (const Case & c : cases) {
    SessionFixture f;
    f.add_streams();
    // Split after 9 bytes: the second STATUS starts in the second fragment.
    const Bytes first(c.whole.begin(), c.whole.begin() + 9);
    const Bytes rest(c.whole.begin() + 9, c.whole.end());
    f.take(message(0x80u, 1u, {submessage(DAX_SUBMSG_ID_FRAGMENT, 0x02u, rest)}));
    EXPECT_EQ(f.input_slot_used(1u), 4u + rest.size()) << c.name;
    f.take(message(0x80u, 0u, {submessage(DAX_SUBMSG_ID_FRAGMENT, 0x00u, first)}));
    std::vector<uint16_t> handled;
    for (const StatusSeen & s : f.statuses) {
      handled.push_back(s.request_id);
    }
    EXPECT_EQ(handled, c.handled) << c.name;
    for (uint16_t seq = 0u; seq < 4u; ++seq) {
      EXPECT_EQ(f.input_slot_used(seq), 0u) << c.name << " slot " << seq;
    }
    EXPECT_EQ(f.session.streams.input_reliable[0].last_handled, 1u) << c.name;
    EXPECT_EQ(f.link.sent.back().bytes, expected_acknack(2u, 0x0000u, 0x80u)) << c.name;
  }
}

// A topic callback with room for a given number of samples: the rest it asks
// the session to keep. Records the request id and the bytes of every sample
// it took.
struct Receiver
{
  size_t room = 0u;
  std::vector<uint16_t> taken;
  std::vector<Bytes> bytes;
  size_t kept = 0u;

  static void on_topic(
    dax_session_t * session, dax_object_id_t, uint16_t request_id, dax_stream_id_t,
    marl_buffer_t * mb, uint16_t length, void * args)
  {
    auto & r = *static_cast<Receiver *>(args);
    if (r.room == 0u) {
      EXPECT_TRUE(dax_keep_data(session));
      ++r.kept;
      return;
    }
    --r.room;
    r.taken.push_back(request_id);
    Bytes sample(length);
    EXPECT_TRUE(length == 0u || marl_deserialize_array_uint8_t(mb, sample.data(), length));
    r.bytes.push_back(sample);
  }
};

// Fragment `i` of `whole` cut in pieces of `size` bytes, as the message of
// number `seq`; the piece that ends `whole` carries the last-fragment flag.
Bytes fragment(uint16_t seq, const Bytes & whole, size_t i, size_t size)
{
  const Bytes piece(whole.begin() + static_cast<long>(i * size),
    whole.begin() + static_cast<long>(std::min(whole.size(), (i + 1u) * size)));
  const bool last = (i + 1u) * size >= whole.size();
  return message(0x80u, seq, {submessage(DAX_SUBMSG_ID_FRAGMENT, last ? 0x02u : 0x00u, piece)});
}

// DATA request ids in this test are the sample's number.
Bytes sample(uint16_t number) {return data(number, kReader, 4u);}

TEST(SessionDispatch, ReliableSampleWithoutRoomWaitsUnacknowledgedAndComesAgainInOrder)
{
  SessionFixture f;
  f.add_streams();
  Receiver receiver;
  receiver.room = 1u;
  dax_set_topic_callback(&f.session, &Receiver::on_topic, &receiver);

  // Sample 21 finds no room: the message stops there and is not confirmed.
  f.take(message(0x80u, 0u, {status(12u, kWriter, 0u), sample(20u), sample(21u)}));
  EXPECT_EQ(receiver.taken, (std::vector<uint16_t>{20u}));
  EXPECT_EQ(f.link.sent.back().bytes, expected_acknack(0u, 0x0000u, 0x80u));
  // What follows waits behind it, and a copy of the held message is not
  // handed on from its start again.
  f.take(message(0x80u, 1u, {sample(22u)}));
  f.take(message(0x80u, 0u, {status(12u, kWriter, 0u), sample(20u), sample(21u)}));
  EXPECT_EQ(receiver.taken, (std::vector<uint16_t>{20u}));
  EXPECT_EQ(f.link.sent.back().bytes, expected_acknack(0u, 0x0000u, 0x80u));
  EXPECT_FALSE(dax_run_session_until_data(&f.session, 0)) << "a kept sample is no data yet";

  // Room again: the next listen hands on from the kept sample, in order,
  // and confirms both messages.
  receiver.room = 2u;
  EXPECT_TRUE(dax_run_session_until_data(&f.session, 0));
  EXPECT_EQ(receiver.taken, (std::vector<uint16_t>{20u, 21u, 22u}));
  EXPECT_EQ(f.link.sent.back().bytes, expected_acknack(2u, 0x0000u, 0x80u));
  ASSERT_EQ(std::count_if(f.statuses.begin(), f.statuses.end(),
    [](const StatusSeen & s) {return s.request_id == 12u;}), 1);

  // Best-effort input cannot be kept: the callback is told so.
  struct Refused
  {
    static void on_topic(
      dax_session_t * session, dax_object_id_t, uint16_t, dax_stream_id_t, marl_buffer_t *,
      uint16_t, void * args)
    {
      *static_cast<bool *>(args) = !dax_keep_data(session);
    }
  };
  bool refused = false;
  dax_set_topic_callback(&f.session, &Refused::on_topic, &refused);
  f.take(message(0x01u, 0u, {sample(30u)}));
  EXPECT_TRUE(refused);
}

struct HoldCase
{
  const char * name;
  uint16_t last_handled;          // before the first arrival
  size_t room;                    // samples taken before the receiver is full
  std::vector<Bytes> arrivals;    // messages, in the order they come
  std::vector<uint16_t> taken_while_held;
  uint16_t unacknowledged;        // the first number the ACKNACK names while held
  std::vector<uint16_t> taken;    // once there is room again
  uint16_t acknowledged_up_to;    // the first unacknowledged number then
};

TEST(SessionDispatch, HeldMessageWaitsInItsSlotAndACopyOfItIsRefused)
{
  const HoldCase cases[] = {
    {"a stored message held, then a copy of it", 0xFFFFu, 1u,
      {message(0x80u, 1u, {sample(21u)}), message(0x80u, 0u, {sample(20u)}),
        message(0x80u, 1u, {sample(21u)})},
      {20u}, 1u, {20u, 21u}, 2u},
    {"held at the last number before the wrap", 0xFFFEu, 0u,
      {message(0x80u, 0xFFFFu, {sample(20u)}), message(0x80u, 0u, {sample(21u)}),
        message(0x80u, 0xFFFFu, {sample(20u)})},
      {}, 0xFFFFu, {20u, 21u}, 1u},
  };
  for (const HoldCase & c : cases) {
    SCOPED_TRACE(c.name);
    SessionFixture f;
    f.add_streams();
    f.session.streams.input_reliable[0].last_handled = c.last_handled;
    f.session.streams.input_reliable[0].last_announced = c.last_handled;
    Receiver receiver;
    receiver.room = c.room;
    dax_set_topic_callback(&f.session, &Receiver::on_topic, &receiver);
    for (const Bytes & arrival : c.arrivals) {
      f.take(arrival);
    }
    EXPECT_EQ(receiver.taken, c.taken_while_held);
    EXPECT_EQ(f.link.sent.back().bytes, expected_acknack(c.unacknowledged, 0x0000u, 0x80u));
    receiver.room = 5u;
    EXPECT_TRUE(dax_run_session_until_data(&f.session, 0));
    EXPECT_EQ(receiver.taken, c.taken);
    EXPECT_EQ(f.link.sent.back().bytes, expected_acknack(c.acknowledged_up_to, 0x0000u, 0x80u));
  }
}

TEST(SessionDispatch, HeldChainResumesAtItsSecondDataAcrossTheSlots)
{
  SessionFixture f;
  f.add_streams();
  Receiver receiver;
  receiver.room = 1u;
  dax_set_topic_callback(&f.session, &Receiver::on_topic, &receiver);
  // Two DATA in one message of two fragments; the second DATA starts in the
  // first fragment and runs on into the second.
  Bytes whole = data(20u, kReader, 52u, 1u);
  while (whole.size() % 4u != 0u) {
    whole.push_back(0x00u);
  }
  append(whole, data(21u, kReader, 100u, 7u));
  f.take(fragment(0u, whole, 0u, 100u));
  f.take(fragment(1u, whole, 1u, 100u));
  EXPECT_EQ(receiver.taken, (std::vector<uint16_t>{20u}));
  EXPECT_EQ(f.link.sent.back().bytes, expected_acknack(0u, 0x0000u, 0x80u));
  // Room again: the second DATA is read whole from where the chain stopped,
  // and both slots are freed.
  receiver.room = 5u;
  EXPECT_TRUE(dax_run_session_until_data(&f.session, 0));
  EXPECT_EQ(receiver.taken, (std::vector<uint16_t>{20u, 21u}));
  ASSERT_EQ(receiver.bytes.size(), 2u);
  Bytes second(100u);
  for (size_t i = 0u; i < second.size(); ++i) {
    second[i] = static_cast<uint8_t>(i + 7u);
  }
  EXPECT_EQ(receiver.bytes[1], second);
  EXPECT_EQ(f.link.sent.back().bytes, expected_acknack(2u, 0x0000u, 0x80u));
  for (uint16_t seq = 0u; seq < 4u; ++seq) {
    EXPECT_EQ(f.input_slot_used(seq), 0u) << seq;
  }
}

struct LostSeen
{
  dax_object_id_t object_id;
  uint16_t request_id;
  uint16_t length;
};

void on_lost(
  dax_session_t *, dax_object_id_t object_id, uint16_t request_id, dax_stream_id_t,
  uint16_t length, void * args)
{
  static_cast<std::vector<LostSeen> *>(args)->push_back(LostSeen{object_id, request_id, length});
}

TEST(SessionDispatch, ChainWithMoreFragmentsThanSlotsIsPassedOverReportedAndConfirmed)
{
  // From the start of the numbers, and across their wrap.
  for (const uint16_t first : {uint16_t{0u}, uint16_t{0xFFFDu}}) {
    SCOPED_TRACE(first);
    SessionFixture f;
    f.add_streams();
    f.session.streams.input_reliable[0].last_handled = static_cast<uint16_t>(first - 1u);
    f.session.streams.input_reliable[0].last_announced = static_cast<uint16_t>(first - 1u);
    const auto seq = [first](size_t i) {return static_cast<uint16_t>(first + i);};
    std::vector<LostSeen> lost;
    dax_set_lost_data_callback(&f.session, on_lost, &lost);
    // A DATA whose sample has 996 bytes, for the reader with request id 20,
    // in fragments of 100 bytes: 11 of them, for 4 slots.
    const Bytes whole = data(20u, kReader, 996u);
    for (size_t i = 0u; i < 4u; ++i) {
      f.take(fragment(seq(i), whole, i, 100u));
    }
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].object_id.type, DAX_KIND_DATAREADER);
    EXPECT_EQ(lost[0].request_id, 20u);
    EXPECT_EQ(lost[0].length, 996u);
    EXPECT_EQ(f.link.sent.back().bytes, expected_acknack(seq(4u), 0x0000u, 0x80u));
    for (uint16_t slot = 0u; slot < 4u; ++slot) {
      EXPECT_EQ(f.input_slot_used(slot), 0u) << slot;
    }
    // The rest of the chain is passed over in order, also when it comes out
    // of order, and what follows it is handed on.
    f.take(fragment(seq(5u), whole, 5u, 100u));
    f.take(fragment(seq(4u), whole, 4u, 100u));
    for (size_t i = 6u; i < 11u; ++i) {
      f.take(fragment(seq(i), whole, i, 100u));
    }
    f.take(message(0x80u, seq(11u), {status(13u, kWriter, 0u)}));
    EXPECT_EQ(lost.size(), 1u);
    ASSERT_FALSE(f.statuses.empty());
    EXPECT_EQ(f.statuses.back().request_id, 13u);
    EXPECT_EQ(f.link.sent.back().bytes, expected_acknack(seq(12u), 0x0000u, 0x80u));
  }
}

struct LostKindCase
{
  const char * what;
  uint16_t object_raw;
  size_t extra;     // DATA payload after the request record
  uint16_t length;  // what the entity's callback would have been told
};

TEST(SessionDispatch, LostChainTellsTheLengthItsCallbackWouldHaveBeenTold)
{
  const LostKindCase cases[] = {
    {"sample", kReader, 996u, 996u},
    {"request: after its sample identity", kReplier, 996u, 996u - DAX_SAMPLE_IDENTITY_SIZE},
    {"reply: after the request it answers", kRequester, 996u, 996u - DAX_REQUEST_RECORD_SIZE},
  };
  for (const LostKindCase & c : cases) {
    SessionFixture f;
    f.add_streams();
    std::vector<LostSeen> lost;
    dax_set_lost_data_callback(&f.session, on_lost, &lost);
    const Bytes whole = data(20u, c.object_raw, c.extra);
    for (size_t i = 0u; i < 4u; ++i) {
      f.take(fragment(static_cast<uint16_t>(i), whole, i, 100u));
    }
    ASSERT_EQ(lost.size(), 1u) << c.what;
    EXPECT_EQ(lost[0].object_id.type, c.object_raw & 0x0Fu) << c.what;
    EXPECT_EQ(lost[0].request_id, 20u) << c.what;
    EXPECT_EQ(lost[0].length, c.length) << c.what;
  }
}

TEST(SessionDispatch, ChainOfAsManyFragmentsAsSlotsBehindAHeldMessageIsJoinedNotDropped)
{
  SessionFixture f;
  f.add_streams();
  Receiver receiver;
  std::vector<LostSeen> lost;
  dax_set_lost_data_callback(&f.session, on_lost, &lost);
  dax_set_topic_callback(&f.session, &Receiver::on_topic, &receiver);
  // Number 0 is held; numbers 1 to 4 carry a chain of four fragments, as
  // many as the slots, whose first three wait behind the held one.
  f.take(message(0x80u, 0u, {sample(20u)}));
  const Bytes whole = data(21u, kReader, 350u);
  for (size_t i = 0u; i < 3u; ++i) {
    f.take(fragment(static_cast<uint16_t>(1u + i), whole, i, 100u));
  }
  EXPECT_TRUE(lost.empty());
  receiver.room = 5u;
  EXPECT_TRUE(dax_run_session_until_data(&f.session, 0));
  f.take(fragment(4u, whole, 3u, 100u));
  EXPECT_TRUE(lost.empty());
  EXPECT_EQ(receiver.taken, (std::vector<uint16_t>{20u, 21u}));
  EXPECT_EQ(f.link.sent.back().bytes, expected_acknack(5u, 0x0000u, 0x80u));
}

Bytes info(uint8_t implementation_status, const Bytes & after_reply)
{
  Bytes payload = {0x00, 0x0A, 0xFF, 0xFD, 0x00, implementation_status};
  append(payload, after_reply);
  return message(0u, 0u, {submessage(DAX_SUBMSG_ID_INFO, 0x01u, payload)});
}

TEST(SessionDispatch, InfoFromTheAgentSetsThePongFlag)
{
  struct Case
  {
    const char * name;
    Bytes message;
    uint8_t flag;  // starting from 7
  };
  // After the reply record: object information present?, [variant], activity
  // present?, kind, availability (signed 16-bit, 2-aligned).
  const Case cases[] = {
    {"available, status 0", info(0u, {0x00, 0x01, 0x0D, 0x00, 0x01, 0x00}), 2u},
    {"available, status not 0", info(3u, {0x00, 0x01, 0x0D, 0x00, 0x05, 0x00}), 1u},
    {"not available", info(0u, {0x00, 0x01, 0x0D, 0x00, 0x00, 0x00}), 0u},
    {"negative availability", info(0u, {0x00, 0x01, 0x0D, 0x00, 0xFF, 0xFF}), 0u},
    {"availability cut short", info(0u, {0x00, 0x01, 0x0D}), 0u},
    {"no activity", info(0u, {0x00, 0x00}), 7u},
    {"activity of another kind", info(0u, {0x00, 0x01, 0x06, 0x00, 0x01, 0x00}), 7u},
    {"agent information before the activity",
      info(0u, {0x01, 0x0D, 'X', 'R', 'C', 'E', 0x01, 0x00, 0x0F, 0x0F, 0x00, 0x01, 0x0D, 0x00, 0x01, 0x00}),
      2u},
    {"information carrying text is refused",
      // a participant in XML form: kind 1, format 2, padding, a 2-byte text
      info(0u, {0x01, 0x01, 0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 'a', 0x00,
          0x00, 0x00, 0x01, 0x0D, 0x00, 0x01, 0x00}),
      7u},
  };
  for (const Case & c : cases) {
    SessionFixture f;
    f.session.on_pong_flag = 7u;
    f.take(c.message);
    EXPECT_EQ(f.session.on_pong_flag, c.flag) << c.name;
  }
}

Bytes timestamp_reply(int32_t transmit_s, int32_t receive_s, int32_t originate_s)
{
  auto time = [](int32_t seconds) {
      const uint32_t s = static_cast<uint32_t>(seconds);
      return Bytes{static_cast<uint8_t>(s), static_cast<uint8_t>(s >> 8), static_cast<uint8_t>(s >> 16),
        static_cast<uint8_t>(s >> 24), 0x00, 0x00, 0x00, 0x00};
    };
  return message(0u, 0u, {submessage(DAX_SUBMSG_ID_TIMESTAMP_REPLY, 0x01u,
      concat({time(transmit_s), time(receive_s), time(originate_s)}))});
}

TEST(SessionDispatch, TimestampReplySetsTheTimeOffset)
{
  SessionFixture f;
  zal_testing::FakeClock::set_nanos(4000000000LL);
  f.link.deliver(timestamp_reply(10, 10, 2));
  // sync listens once the TIMESTAMP is out; the reply comes at once.
  EXPECT_TRUE(dax_sync_session(&f.session, 100));
  EXPECT_EQ(f.session.time_offset, -7000000000LL);
  EXPECT_TRUE(f.session.synchronized);
  EXPECT_EQ(dax_epoch_nanos(&f.session), zal_testing::FakeClock::nanos() + 7000000000LL);
}

struct TimeSeen
{
  int64_t now, receive, transmit, originate;
};

void on_time(dax_session_t *, int64_t now, int64_t receive, int64_t transmit, int64_t originate, void * args)
{
  *static_cast<TimeSeen *>(args) = TimeSeen{now, receive, transmit, originate};
}

TEST(SessionDispatch, TimeCallbackReplacesTheOffsetComputation)
{
  SessionFixture f;
  TimeSeen seen{};
  dax_set_time_callback(&f.session, on_time, &seen);
  zal_testing::FakeClock::set_nanos(4000000000LL);
  f.take(timestamp_reply(10, 11, 2));
  EXPECT_EQ(seen.now, 4000000000LL);
  EXPECT_EQ(seen.receive, 11000000000LL);
  EXPECT_EQ(seen.transmit, 10000000000LL);
  EXPECT_EQ(seen.originate, 2000000000LL);
  EXPECT_EQ(f.session.time_offset, 0);
  EXPECT_TRUE(f.session.synchronized);
}

}  // namespace
