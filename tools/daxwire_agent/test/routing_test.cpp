// Routing between sessions: samples from writers to readers, requests to
// repliers and replies back, also in fragments and through a lossy link.

#include <gtest/gtest.h>

#include "agent_helpers.hpp"
#include "zal_testing/agent_fixture.hpp"

namespace
{
using namespace agent_test;
using daxwire_agent_testing::AgentTest;

// The tests open several clients on one agent, give them writers, readers or service ends through
// the shared helpers, and follow a sample from one session to another. A client takes in messages
// while it is spun, so the tests spin writer and reader in turn. To show that nothing arrives,
// they first wait for proof that the agent has the data and then spin the other client for a fixed
// time.
class AgentRoutingTest : public AgentTest
{
protected:
  // All clients use session id 0x81, so the key has no default: two clients with the same key
  // would end each other's session.
  TestClient client(uint32_t key) { return TestClient(Link::udp(agent().port()), 0x81, key); }

  // Writes `count` samples reliably and waits until the reader holds them.
  static void exchange(TestClient & pub, TestClient & sub, const std::vector<Bytes> & samples)
  {
    // A predicate that is never true makes spin_until use its whole millisecond, which lets both
    // clients handle what has arrived between two writes.
    for (const Bytes & s : samples) {
      pub.send_reliable(pub.write_data(kWriter, s));
      pub.spin_until([] {return false;}, 1);
      sub.spin_until([] {return false;}, 1);
    }
    // At most 2000 rounds of up to 10 ms, about 20 seconds. Running out of rounds is not reported
    // here, so callers must check the number of samples before they index into them.
    for (int i = 0; i < 2000 && sub.samples.size() < samples.size(); ++i) {
      pub.spin_until([&] {return pub.confirmed();}, 5);
      sub.spin_until([&] {return sub.samples.size() >= samples.size();}, 5);
    }
  }
};

TEST_F(AgentRoutingTest, SampleReachesEveryReaderOfTheSameTopicAndType)
{
  TestClient pub = client(1);
  TestClient reliable_sub = client(2);
  TestClient best_effort_sub = client(3);
  TestClient other_type = client(4);
  for (TestClient * c : {&pub, &reliable_sub, &best_effort_sub, &other_type}) {
    ASSERT_EQ(c->create_session(), 0);
  }
  make_writer(pub);
  uint16_t read_reliable = 0;
  uint16_t read_best_effort = 0;
  uint16_t read_other = 0;
  make_reader(reliable_sub, kReliable, &read_reliable);
  make_reader(best_effort_sub, kBestEffort, &read_best_effort);
  // Same topic name but another type, so this reader must stay empty.
  make_reader(other_type, kReliable, &read_other, kChatter, "std_msgs::msg::dds_::Int32_");

  // A little-endian CDR string: four bytes of encapsulation header, the length 6, then "hello"
  // with its terminating zero.
  const Bytes sample = {0x00, 0x01, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 'h', 'e', 'l', 'l', 'o', 0};
  pub.send_reliable(pub.write_data(kWriter, sample));
  ASSERT_TRUE(pub.spin_until([&] {return pub.confirmed();}, 3000));
  ASSERT_TRUE(reliable_sub.spin_until([&] {return !reliable_sub.samples.empty();}, 3000));
  ASSERT_TRUE(best_effort_sub.spin_until([&] {return !best_effort_sub.samples.empty();}, 3000));
  // The other readers have their samples by now; a wrongly routed copy gets another 100 ms to show
  // up.
  other_type.spin_until([] {return false;}, 100);

  const Received & r = reliable_sub.samples[0];
  EXPECT_EQ(r.stream, kReliable);
  // A delivered sample carries the id of the reader's own READ_DATA, not that of the WRITE_DATA
  // that brought it.
  EXPECT_EQ(r.request_id, read_reliable);
  EXPECT_EQ(r.object_raw, kReader);
  EXPECT_EQ(r.data, sample);
  const Received & b = best_effort_sub.samples[0];
  // The stream follows from what this reader asked for, although the writer sent the sample
  // reliably.
  EXPECT_EQ(b.stream, kBestEffort);
  EXPECT_EQ(b.request_id, read_best_effort);
  EXPECT_EQ(b.data, sample);
  EXPECT_TRUE(other_type.samples.empty());
}

TEST_F(AgentRoutingTest, DataSubmessageHasTheReadRequestAndTheSampleBytes)
{
  TestClient pub = client(1);
  TestClient sub = client(2);
  uint16_t read = 0;
  ASSERT_NO_FATAL_FAILURE(make_writer_and_reader(pub, sub, kBestEffort, &read));
  pub.send_reliable(pub.write_data(kWriter, {0xAA, 0xBB, 0xCC}));
  ASSERT_TRUE(sub.spin_until([&] {return !sub.samples.empty();}, 3000));
  // Header (session 0x81, best-effort stream 1, first sequence number 0),
  // DATA (id 9, little-endian, length 7), the read's request record, the bytes.
  const Bytes expected = {0x81, 0x01, 0x00, 0x00, 0x09, 0x01, 0x07, 0x00,
    static_cast<uint8_t>(read >> 8), static_cast<uint8_t>(read & 0xFF), 0x00, 0x16, 0xAA, 0xBB, 0xCC};
  // Length 7 is the four-byte request record, with the request id's high byte first and then the
  // object id 0x0016, plus the three sample bytes. The sample has no length field of its own.
  EXPECT_EQ(sub.raw_messages.back(), expected);
}

TEST_F(AgentRoutingTest, CancelledReadStopsDelivery)
{
  TestClient pub = client(1);
  TestClient sub = client(2);
  uint16_t read = 0;
  ASSERT_NO_FATAL_FAILURE(make_writer_and_reader(pub, sub, kReliable, &read));
  // The payload starts out zeroed, so the delivery control switched on below holds zeros
  // throughout. Such a READ_DATA on a reader with a running read ends that read.
  READ_DATA_Payload cancel{};
  cancel.base.request_id.data[1] = 99;
  cancel.base.object_id = TestClient::oid(kReader);
  cancel.read_specification.optional_delivery_ctrl = true;
  sub.send_reliable(submessage(DAX_SUBMSG_ID_READ_DATA, 0, cancel, dax_serialize_READ_DATA_Payload));
  // The write must wait for this status, otherwise the sample could be routed while the read is
  // still active.
  ASSERT_EQ(sub.await_status(99), 0);
  pub.send_reliable(pub.write_data(kWriter, {1, 2, 3}));
  // Once the write is confirmed the agent has the sample, so the 200 ms of silence that follow
  // mean something.
  ASSERT_TRUE(pub.spin_until([&] {return pub.confirmed();}, 3000));
  sub.spin_until([] {return false;}, 200);
  EXPECT_TRUE(sub.samples.empty());
}

TEST_F(AgentRoutingTest, ReadWithoutDeliveryControlTakesOneSample)
{
  TestClient pub = client(1);
  TestClient sub = client(2);
  ASSERT_EQ(pub.create_session(), 0);
  ASSERT_EQ(sub.create_session(), 0);
  make_writer(pub);
  // The reader is built step by step because make_writer_and_reader would start a read of its own.
  make_participant(sub);
  ASSERT_EQ(sub.create_entity(kTopic, TestClient::topic_variant(kParticipant, kChatter, kStringType)), 0);
  ASSERT_EQ(sub.create_entity(kSubscriber, TestClient::group_variant(DAX_KIND_SUBSCRIBER, kParticipant)), 0);
  ASSERT_EQ(sub.create_entity(kReader, TestClient::endpoint_variant(DAX_KIND_DATAREADER, kSubscriber, kTopic)), 0);
  uint16_t request = 0;
  // The last argument leaves the delivery control out.
  sub.send_reliable(sub.read_data(kReader, kReliable, &request, false));
  ASSERT_EQ(sub.await_status(request), 0);
  // Both samples go in one call. The first uses up the read, so {2} has no read left to answer.
  pub.send_reliable({pub.write_data(kWriter, {1}), pub.write_data(kWriter, {2})});
  ASSERT_TRUE(pub.spin_until([&] {return pub.confirmed();}, 3000));
  ASSERT_TRUE(sub.spin_until([&] {return !sub.samples.empty();}, 3000));
  // Waiting on after the first sample gives a wrong second one time to arrive before the count is
  // checked.
  sub.spin_until([] {return false;}, 200);
  ASSERT_EQ(sub.samples.size(), 1u);
  EXPECT_EQ(sub.samples[0].data, Bytes{1});
}

TEST_F(AgentRoutingTest, RequestReachesTheReplierAndTheReplyComesBackWithItsRequestId)
{
  TestClient requester = client(1);
  TestClient replier = client(2);
  TestClient other_service = client(3);
  ASSERT_EQ(requester.create_session(), 0);
  ASSERT_EQ(replier.create_session(), 0);
  ASSERT_EQ(other_service.create_session(), 0);
  uint16_t requester_read = 0;
  uint16_t replier_read = 0;
  uint16_t other_read = 0;
  make_service_end(requester, DAX_KIND_REQUESTER, &requester_read);
  make_service_end(replier, DAX_KIND_REPLIER, &replier_read);
  // A replier of the same kind under another service name, there to show that requests are matched
  // by service.
  make_service_end(other_service, DAX_KIND_REPLIER, &other_read, "multiply");

  // After the four-byte CDR header come 2 and 3 as little-endian 64-bit integers; the response
  // below carries their sum, 5.
  const Bytes request = {0x00, 0x01, 0x00, 0x00, 2, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0};
  // The id is drawn beforehand because it is followed all the way round: the replier sees it as
  // the low part of the identity's sequence number, and the requester finds it again in the
  // reply's answered field.
  const uint16_t request_id = requester.next_request();
  requester.send_reliable(requester.write_data(kRequester, request, request_id));
  ASSERT_TRUE(replier.spin_until([&] {return !replier.samples.empty();}, 3000));
  const Received & got = replier.samples[0];
  EXPECT_EQ(got.object_raw, kReplier);
  EXPECT_EQ(got.request_id, replier_read);
  EXPECT_EQ(got.data, request);
  EXPECT_EQ(got.identity.sequence_number.low, request_id);

  const Bytes response = {0x00, 0x01, 0x00, 0x00, 5, 0, 0, 0, 0, 0, 0, 0};
  // The identity goes back just as it was received; it is what ties the reply to its requester and
  // request.
  replier.send_reliable(replier.reply_data(kReplier, got.identity, response));
  ASSERT_TRUE(requester.spin_until([&] {return !requester.samples.empty();}, 3000));
  const Received & reply = requester.samples[0];
  EXPECT_EQ(reply.object_raw, kRequester);
  // The two ids differ in meaning: request_id belongs to the requester's standing read, answered
  // to the request that was sent.
  EXPECT_EQ(reply.request_id, requester_read);
  EXPECT_EQ(reply.answered, request_id);
  EXPECT_EQ(reply.data, response);
  other_service.spin_until([] {return false;}, 100);
  EXPECT_TRUE(other_service.samples.empty());
}

TEST_F(AgentRoutingTest, FragmentsTravelBothWays)
{
  TestClient pub = client(1);
  TestClient sub = client(2);
  uint16_t read = 0;
  ASSERT_NO_FATAL_FAILURE(make_writer_and_reader(pub, sub, kReliable, &read));
  // Setting up has filled the log, and the counts below are to cover the one write alone.
  agent().clear_log();

  const Bytes big = pattern(1500, 3);
  pub.send_reliable(pub.write_data(kWriter, big));
  ASSERT_TRUE(sub.spin_until([&] {return !sub.samples.empty();}, 5000));
  EXPECT_EQ(sub.samples[0].data, big);
  // The client's WRITE_DATA (1508 bytes) came in three fragments and was
  // joined.
  EXPECT_EQ(agent().count(DAX_SUBMSG_ID_FRAGMENT), 3u);
  // The joined submessage is logged under its own id in addition to its fragments.
  EXPECT_EQ(agent().count(DAX_SUBMSG_ID_WRITE_DATA), 1u);
  // The agent's DATA (1508 bytes with its header) went out as FRAGMENTs of
  // 500, 500, 500 and 8 bytes, only the last marked last.
  std::vector<std::pair<uint16_t, uint8_t>> fragments;
  for (const Bytes & m : sub.raw_messages) {
    // Byte 1 is the stream, byte 4 the submessage id, byte 5 the flags and bytes 6 and 7 the
    // length, low byte first; the size check keeps these reads inside the message.
    if (m.size() >= 8 && m[1] == kReliable && m[4] == DAX_SUBMSG_ID_FRAGMENT) {
      fragments.emplace_back(static_cast<uint16_t>(m[6] | (m[7] << 8)), m[5]);
    }
  }
  // Flag 0x01 marks little-endian, and 0x03 adds the last-fragment bit.
  const std::vector<std::pair<uint16_t, uint8_t>> expected = {{500, 0x01}, {500, 0x01}, {500, 0x01}, {8, 0x03}};
  EXPECT_EQ(fragments, expected);
}

TEST_F(AgentRoutingTest, SampleInMoreFragmentsThanTheClientKeepsIsSentWhole)
{
  TestClient pub = client(1);
  TestClient sub = client(2);
  uint16_t read = 0;
  ASSERT_NO_FATAL_FAILURE(make_writer_and_reader(pub, sub, kReliable, &read));
  // Five fragments for a client said to keep four slots: all of them go,
  // four at most in flight, and what the client joins is up to it.
  const Bytes big = pattern(2100, 1);
  // 2100 bytes and 8 of header make 2108: four fragments of 500 and one of 108.
  pub.send_reliable(pub.write_data(kWriter, big));
  // The small sample queued behind the big one shows that the stream moves on afterwards and keeps
  // its order.
  pub.send_reliable(pub.write_data(kWriter, {42}));
  ASSERT_TRUE(sub.spin_until([&] {return sub.samples.size() >= 2u;}, 3000));
  EXPECT_EQ(sub.samples[0].data, big);
  EXPECT_EQ(sub.samples[1].data, Bytes{42});
}

// An agent told that its clients keep eight slots of history per stream.
class AgentRoutingEightSlotsTest : public AgentRoutingTest
{
protected:
  // Replaces the settings of the fixture's agent and leaves the other UDP options as they are; the
  // inherited helpers work unchanged.
  daxwire_agent_options_t options() const override
  {
    daxwire_agent_options_t o = daxwire_agent_testing::udp_options();
    o.client_input_history = 8;
    o.client_output_history = 8;
    return o;
  }
};

TEST_F(AgentRoutingEightSlotsTest, SampleInAsManyFragmentsAsTheClientKeepsIsDelivered)
{
  TestClient pub = client(1);
  TestClient sub = client(2);
  uint16_t read = 0;
  ASSERT_NO_FATAL_FAILURE(make_writer_and_reader(pub, sub, kReliable, &read));
  // Spins both clients until the reader holds `n` samples.
  const auto until = [&](size_t n) {
      // Up to 1000 rounds of at most 10 ms, about 10 seconds; the result tells whether the samples
      // came in that time.
      for (int i = 0; i < 1000 && sub.samples.size() < n; ++i) {
        pub.spin_until([&] {return pub.confirmed();}, 5);
        sub.spin_until([&] {return sub.samples.size() >= n;}, 5);
      }
      return sub.samples.size() >= n;
    };
  // With its header this is 3908 bytes, that is seven fragments of 500 and one of 408.
  const Bytes big = pattern(3900, 1);  // eight fragments of DATA, the last one short
  pub.send_reliable(pub.write_data(kWriter, big));
  ASSERT_TRUE(until(1u));
  EXPECT_EQ(sub.samples[0].data, big);
  size_t fragments = 0;
  // Counted before the next sample goes out, since raw_messages keeps growing and its fragments
  // would be added.
  for (const Bytes & m : sub.raw_messages) {
    fragments += m.size() >= 8 && m[1] == kReliable && m[4] == DAX_SUBMSG_ID_FRAGMENT ? 1u : 0u;
  }
  EXPECT_EQ(fragments, 8u);
  // More fragments than the client keeps slots go all the same.
  const Bytes bigger = pattern(4100, 2);
  // 4108 bytes with the header: eight fragments of 500 and a ninth of 108, one more than the eight
  // slots.
  pub.send_reliable(pub.write_data(kWriter, bigger));
  pub.send_reliable(pub.write_data(kWriter, {42}));
  ASSERT_TRUE(until(3u));
  EXPECT_EQ(sub.samples[1].data, bigger);
  EXPECT_EQ(sub.samples[2].data, Bytes{42});
}

TEST_F(AgentRoutingTest, LossOfTwentyPercentBothWaysStillDeliversEveryReliableSampleInOrder)
{
  TestClient pub = client(1);
  TestClient sub = client(2);
  daxwire_agent_faults_t faults;
  daxwire_agent_faults_init(&faults);
  faults.incoming.drop = 0.2;
  faults.outgoing.drop = 0.2;
  faults.seed = 7;
  // Set before the sessions exist, so creating the sessions and entities has to get through the
  // loss as well. With 0.2 lost each way, a request and its answer both arrive in about 0.8 * 0.8
  // = 64 percent of tries.
  agent().set_faults(faults);
  uint16_t read = 0;
  ASSERT_NO_FATAL_FAILURE(make_writer_and_reader(pub, sub, kReliable, &read));

  std::vector<Bytes> samples;
  for (uint8_t i = 0; i < 40; ++i) {
    // Numbers 4, 9 and so on up to 39 have 900 bytes; with 8 of header they go to the reader as
    // fragments of 500 and 408.
    samples.push_back(pattern(i % 5 == 4 ? 900 : 16, i));  // every fifth in fragments
  }
  exchange(pub, sub, samples);
  ASSERT_EQ(sub.samples.size(), samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    EXPECT_EQ(sub.samples[i].data, samples[i]) << "sample " << i;
  }
}

TEST_F(AgentRoutingTest, DuplicatedAndReorderedDatagramsDeliverEachSampleOnce)
{
  TestClient pub = client(1);
  TestClient sub = client(2);
  uint16_t read = 0;
  ASSERT_NO_FATAL_FAILURE(make_writer_and_reader(pub, sub, kReliable, &read));
  daxwire_agent_faults_t faults;
  daxwire_agent_faults_init(&faults);
  faults.incoming.duplicate = 0.3;
  faults.incoming.reorder = 0.3;
  faults.outgoing.duplicate = 0.3;
  faults.outgoing.reorder = 0.3;
  faults.outgoing.delay = 0.1;
  faults.outgoing.delay_ms = 30;
  // Set after the setup, so here the faults hit the samples and their acknowledgements but not the
  // creation of entities.
  agent().set_faults(faults);

  std::vector<Bytes> samples;
  for (uint8_t i = 0; i < 30; ++i) {
    // The value equals the position, so a repeated or misplaced sample shows in the comparison.
    samples.push_back({i});
  }
  exchange(pub, sub, samples);
  // Copies held back by the 30 ms delay get time to arrive before the samples are counted.
  sub.spin_until([] {return false;}, 100);
  ASSERT_EQ(sub.samples.size(), samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    EXPECT_EQ(sub.samples[i].data, samples[i]);
  }
}

TEST_F(AgentRoutingTest, ServesSeveralClientsAtOnce)
{
  std::vector<TestClient> clients;
  for (uint32_t k = 0; k < 6; ++k) {
    clients.push_back(client(100 + k));
    ASSERT_EQ(clients.back().create_session(), 0);
  }
  make_writer(clients[0]);
  for (size_t i = 1; i < clients.size(); ++i) {
    uint16_t read = 0;
    // Odd positions read reliably (1, 3 and 5), even ones best-effort (2 and 4), so one write is
    // delivered over both kinds of stream.
    make_reader(clients[i], i % 2 ? kReliable : kBestEffort, &read);
  }
  clients[0].send_reliable(clients[0].write_data(kWriter, {7, 7}));
  for (size_t i = 1; i < clients.size(); ++i) {
    ASSERT_TRUE(clients[i].spin_until([&] {return !clients[i].samples.empty();}, 3000)) << i;
    EXPECT_EQ(clients[i].samples[0].data, (Bytes{7, 7}));
  }
  EXPECT_EQ(agent().sessions(), 6u);
}

}  // namespace
