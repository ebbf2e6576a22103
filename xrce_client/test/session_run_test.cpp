// Sending the output streams, heartbeats and the run functions, over a
// scripted link on the fake clock.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "session_support.hpp"

namespace
{
using namespace daxwire_test;

// In message headers these two appear as stream ids 0x01 (best effort) and 0x80 (reliable), as the
// flush test below spells out.
const dax_stream_id_t kBestEffortOut = dax_stream_id(0u, DAX_STREAM_KIND_BEST_EFFORT, DAX_STREAM_DIR_OUT);
const dax_stream_id_t kReliableOut = dax_stream_id(0u, DAX_STREAM_KIND_RELIABLE, DAX_STREAM_DIR_OUT);

TEST(SessionSend, PreparedSubmessageHasItsHeaderAndPadding)
{
  SessionFixture f;
  f.add_streams();
  marl_buffer_t mb;
  // The returned buffer is cut to this one submessage: 4 + 4 bytes are already used and 5 bytes
  // padded to 8 remain, however much room the stream has left.
  ASSERT_TRUE(dax_prepare_stream_to_write_submessage(&f.session, kBestEffortOut, 5u, &mb, 0x07u, 0x00u));
  EXPECT_EQ(marl_buffer_length(&mb), 8u);  // header room and the submessage header
  EXPECT_EQ(marl_buffer_remaining(&mb), 8u);  // 5 bytes and 3 of padding
  // Bytes 0 to 3 are left for the message header, which is filled in on sending. The flags were
  // passed as 0 but read 0x01, the little-endian bit, and the length is the unpadded 5.
  EXPECT_EQ(Bytes(f.out_best_effort.begin() + 4, f.out_best_effort.begin() + 8),
    (Bytes{0x07, 0x01, 0x05, 0x00}));
  // Three ways to be refused follow: a stream index that was not added, a stream of no kind, and a
  // payload of 600 bytes that is too large for the stream.
  EXPECT_FALSE(dax_prepare_stream_to_write_submessage(
      &f.session, dax_stream_id(1u, DAX_STREAM_KIND_BEST_EFFORT, DAX_STREAM_DIR_OUT), 4u, &mb, 0x07u, 0u));
  EXPECT_FALSE(dax_prepare_stream_to_write_submessage(
      &f.session, dax_stream_id(0u, DAX_STREAM_KIND_NONE, DAX_STREAM_DIR_OUT), 4u, &mb, 0x07u, 0u));
  EXPECT_FALSE(dax_prepare_stream_to_write_submessage(&f.session, kBestEffortOut, 600u, &mb, 0x07u, 0u));
}

TEST(SessionSend, FlushSendsBestEffortThenReliableWithStampedHeaders)
{
  SessionFixture f;
  f.add_streams();
  dax_flash_output_streams(&f.session);
  EXPECT_TRUE(f.link.sent.empty());
  // The reliable message is written first on purpose: the best-effort one still leaves first, so
  // the order comes from the flush and not from the writes.
  ASSERT_TRUE(f.write(kReliableOut, 0x07u, {0xA1, 0xA2}));
  ASSERT_TRUE(f.write(kBestEffortOut, 0x07u, {0xB1, 0xB2, 0xB3, 0xB4}));
  ASSERT_TRUE(f.write(kBestEffortOut, 0x08u, {0xC1}));
  dax_flash_output_streams(&f.session);
  ASSERT_EQ(f.link.sent.size(), 2u);
  // Both best-effort writes share one message. The second has length 1 and is followed by three
  // bytes of padding, which its length field does not count.
  EXPECT_EQ(f.link.sent[0].bytes, (Bytes{0x81, 0x01, 0x00, 0x00,
      0x07, 0x01, 0x04, 0x00, 0xB1, 0xB2, 0xB3, 0xB4,
      0x08, 0x01, 0x01, 0x00, 0xC1, 0x00, 0x00, 0x00}));
  EXPECT_EQ(f.link.sent[1].bytes, (Bytes{0x81, 0x80, 0x00, 0x00, 0x07, 0x01, 0x02, 0x00, 0xA1, 0xA2, 0x00, 0x00}));
  ASSERT_TRUE(f.write(kBestEffortOut, 0x07u, {0xD1, 0xD2, 0xD3, 0xD4}));
  dax_flash_output_streams(&f.session);
  ASSERT_EQ(f.link.sent.size(), 3u);
  // The second best-effort message has number 1, held little-endian in header bytes 2 and 3; the
  // reliable message sent in between did not advance it.
  EXPECT_EQ(Bytes(f.link.sent[2].bytes.begin(), f.link.sent[2].bytes.begin() + 4), (Bytes{0x81, 0x01, 0x01, 0x00}));
}

TEST(SessionRun, UnconfirmedOutputSendsAHeartbeatEveryHundredMilliseconds)
{
  SessionFixture f;
  f.add_streams();
  ASSERT_TRUE(f.write(kReliableOut, 0x07u, {1, 2, 3, 4}));
  // The run flushes the written message itself and then asks at 100, 200 and 300 ms. The next
  // heartbeat would fall at 400, past the 350 ms limit, hence four sends in all.
  EXPECT_FALSE(dax_run_session_until_confirm_delivery(&f.session, 350));
  // The heartbeat travels on stream 0 with number 0 and names the stream it asks about, 0x80, in
  // its last payload byte.
  const Bytes heartbeat_bytes = {0x81, 0x00, 0x00, 0x00, 0x0B, 0x01, 0x05, 0x00,
    0x00, 0x00,   // first unacknowledged: 0
    0x00, 0x00,   // last sent: 0
    0x80};
  ASSERT_EQ(f.link.sent.size(), 4u);
  const int64_t start = f.link.sent[0].at_ms;
  for (size_t i = 1; i < 4u; ++i) {
    EXPECT_EQ(f.link.sent[i].bytes, heartbeat_bytes) << i;
    EXPECT_EQ(f.link.sent[i].at_ms - start, static_cast<int64_t>(i) * 100) << i;
  }
  for (const zal_testing::ScriptedLink::Receive & r : f.link.receives) {
    // No single listen may exceed the heartbeat period, or a silent link would delay the next
    // heartbeat.
    EXPECT_LE(r.timeout, 100);
  }
  // An acknowledgement gives the first number still missing, so 1 confirms message 0 and nothing
  // is left in flight.
  f.link.deliver(message(0u, 0u, {acknack(1u, 0u, 0x80u)}));
  EXPECT_TRUE(dax_run_session_until_confirm_delivery(&f.session, 350));
}

TEST(SessionRun, OldestConfirmedReturnsOnceTheOldestMessageInFlightIsConfirmed)
{
  SessionFixture f;
  f.add_streams();
  // Nothing in flight: at once, without listening.
  EXPECT_TRUE(dax_run_session_until_oldest_confirmed(&f.session, kReliableOut, 350));
  EXPECT_TRUE(f.link.receives.empty());

  // Three messages in flight (each sent before the next is written).
  for (uint8_t i = 0; i < 3u; ++i) {
    // Flushing after each write keeps the three payloads in separate messages, numbered 0, 1 and
    // 2, instead of letting them share one.
    ASSERT_TRUE(f.write(kReliableOut, 0x07u, {i, i, i, i}));
    dax_flash_output_streams(&f.session);
  }
  // The agent confirms the first only: enough, the two others stay in flight.
  f.link.deliver(message(0u, 0u, {acknack(1u, 0u, 0x80u)}));
  // The wait concerns message 0, the oldest at the time of the call. Messages 1 and 2 stay
  // unconfirmed, so the stream is not up to date although the result is true.
  EXPECT_TRUE(dax_run_session_until_oldest_confirmed(&f.session, kReliableOut, 350));
  const dax_output_reliable_stream_t * stream = dax_get_output_reliable_stream(&f.session.streams, 0u);
  EXPECT_EQ(stream->last_acknowledged, 0u);
  EXPECT_FALSE(dax_is_output_up_to_date(stream));

  // Silence: false once the time-out ends.
  EXPECT_FALSE(dax_run_session_until_oldest_confirmed(&f.session, kReliableOut, 150));
  // No reliable output stream of that id.
  EXPECT_FALSE(dax_run_session_until_oldest_confirmed(&f.session, kBestEffortOut, 0));
  EXPECT_FALSE(dax_run_session_until_oldest_confirmed(
      &f.session, dax_stream_id(1u, DAX_STREAM_KIND_RELIABLE, DAX_STREAM_DIR_OUT), 0));
}

TEST(SessionRun, OldestConfirmedAsksWithAHeartbeatWhenNoAcknowledgementComes)
{
  // An agent that acknowledges only when asked is asked after a millisecond,
  // not after the periodic heartbeat's hundred; one that acknowledges at once
  // is not asked.
  SessionFixture f;
  f.add_streams();
  const Bytes asked = {0x81, 0x00, 0x00, 0x00, 0x0B, 0x01, 0x05, 0x00,
    0x01, 0x00,   // first unacknowledged: 1
    0x01, 0x00,   // last sent: 1
    0x80};
  // The agent here replies only to this exact heartbeat, so the second run below cannot succeed
  // unless the client asks for message 1.
  f.link.on_send = [asked](const Bytes & sent, zal_testing::ScriptedLink & link) {
      if (sent == asked) {
        link.deliver(message(0u, 0u, {acknack(2u, 0u, 0x80u)}));
      }
    };
  ASSERT_TRUE(f.write(kReliableOut, 0x07u, {1, 2, 3, 4}));
  // This acknowledgement is queued before the run starts, so message 0 is confirmed without a
  // heartbeat and the data stays the only thing sent.
  f.link.deliver(message(0u, 0u, {acknack(1u, 0u, 0x80u)}));
  EXPECT_TRUE(dax_run_session_until_oldest_confirmed(&f.session, kReliableOut, 350));
  EXPECT_EQ(f.link.sent.size(), 1u);

  ASSERT_TRUE(f.write(kReliableOut, 0x07u, {5, 6, 7, 8}));
  EXPECT_TRUE(dax_run_session_until_oldest_confirmed(&f.session, kReliableOut, 350));
  // The three sends are message 0, message 1 and the heartbeat that asks for message 1.
  ASSERT_EQ(f.link.sent.size(), 3u);
  EXPECT_EQ(f.link.sent[2].bytes, asked);
  EXPECT_EQ(f.link.sent[2].at_ms - f.link.sent[1].at_ms, 1);
  EXPECT_TRUE(dax_is_output_up_to_date(dax_get_output_reliable_stream(&f.session.streams, 0u)));
}

TEST(SessionRun, ConfirmDeliveryWithZeroTimeOutListensOnceWithoutWaiting)
{
  SessionFixture f;
  f.add_streams();
  EXPECT_TRUE(dax_run_session_until_confirm_delivery(&f.session, 0));
  EXPECT_TRUE(f.link.receives.empty());  // confirmed: no listen

  ASSERT_TRUE(f.write(kReliableOut, 0x07u, {1, 2, 3, 4}));
  // A zero time-out still polls the link once, so an acknowledgement that had already arrived
  // would be noticed; none has, hence false.
  EXPECT_FALSE(dax_run_session_until_confirm_delivery(&f.session, 0));
  ASSERT_EQ(f.link.receives.size(), 1u);
  EXPECT_EQ(f.link.receives[0].timeout, 0);

  EXPECT_FALSE(dax_run_session_until_confirm_delivery(&f.session, -1));
  EXPECT_EQ(f.link.receives.size(), 1u);  // a negative time-out does not listen
}

TEST(SessionRun, RunTimeListensUntilAWholeTimeOutPassesInSilence)
{
  SessionFixture f;
  f.add_streams();
  f.link.deliver(message(0x01u, 0u, {status(12u, 0x0016u, 0u)}), 400);
  f.link.deliver(message(0x01u, 1u, {status(13u, 0x0016u, 0u)}), 400);
  // Each message restarts the 500 ms. Both arrive after 400, so the run lasts 400 + 400 + 500 =
  // 1300 ms, and the third listen gets the full time-out again.
  EXPECT_TRUE(dax_run_session_time(&f.session, 500));
  ASSERT_EQ(f.link.receives.size(), 3u);
  EXPECT_EQ(f.link.receives[2].timeout, 500);
  EXPECT_EQ(f.statuses.size(), 2u);
}

TEST(SessionRun, RunTimeoutListensForTheWholeTime)
{
  SessionFixture f;
  f.add_streams();
  f.link.deliver(message(0x01u, 0u, {status(12u, 0x0016u, 0u)}), 100);
  const int64_t start = zal_testing::FakeClock::millis();
  // Here the time is a total: the message at 100 ms leaves 300 - 100 = 200 for the second listen,
  // unlike the run above, where it would start over.
  EXPECT_TRUE(dax_run_session_timeout(&f.session, 300));
  EXPECT_EQ(zal_testing::FakeClock::millis() - start, 300);
  ASSERT_EQ(f.link.receives.size(), 2u);
  EXPECT_EQ(f.link.receives[1].timeout, 200);
}

TEST(SessionRun, UntilTimeoutReportsWhetherAMessageCame)
{
  SessionFixture f;
  EXPECT_FALSE(dax_run_session_until_timeout(&f.session, 50));
  // The arrival alone counts: this message holds no status and no data, and its submessage has an
  // empty payload.
  f.link.deliver(message(0u, 0u, {submessage(0x30u, 0x01u, {})}), 20);
  EXPECT_TRUE(dax_run_session_until_timeout(&f.session, 50));
}

TEST(SessionRun, UntilOneStatusStopsAtTheFirstAnswer)
{
  SessionFixture f;
  f.add_streams();
  // The first answer belongs to the second request and carries a nonzero status. The wait still
  // ends with true, since it asks for an answer and not for success.
  f.link.deliver(message(0x01u, 0u, {status(13u, 0x0016u, 0x80u)}), 10);
  f.link.deliver(message(0x01u, 1u, {status(12u, 0x0016u, 0u)}), 10);
  const uint16_t requests[] = {12u, 13u};
  uint8_t statuses[] = {0u, 0u};
  EXPECT_TRUE(dax_run_session_until_one_status(&f.session, 1000, requests, statuses, 2u));
  // The array started at 0, so 0xFF shows that the run marks requests as unanswered before it
  // listens; otherwise request 12 would look successful.
  EXPECT_EQ(statuses[0], 0xFFu);
  EXPECT_EQ(statuses[1], 0x80u);
  EXPECT_EQ(f.link.pending(), 1u);

  const int64_t start = zal_testing::FakeClock::millis();
  // With no requests nothing can end this wait early, not even the status still queued, so it
  // lasts all 200 ms and returns false.
  EXPECT_FALSE(dax_run_session_until_one_status(&f.session, 200, requests, statuses, 0u));
  EXPECT_EQ(zal_testing::FakeClock::millis() - start, 200);
}

TEST(SessionRun, UntilAllStatusWithoutRequestsListensOnce)
{
  SessionFixture f;
  // With zero requests there is nothing left to answer, so one listen is enough for true, the
  // opposite of the one-status run above. The null arrays are allowed for by the count of 0.
  EXPECT_TRUE(dax_run_session_until_all_status(&f.session, 200, nullptr, nullptr, 0u));
  EXPECT_EQ(f.link.receives.size(), 1u);
}

TEST(SessionRun, SyncSendsTheLocalTimeAndWaitsForTheReply)
{
  SessionFixture f;
  // The time has distinct seconds and nanoseconds, 5 and 250 (0xFA), so that swapped or merged
  // fields would show in the bytes below.
  zal_testing::FakeClock::set_nanos(5LL * 1000000000LL + 250);
  EXPECT_FALSE(dax_sync_session(&f.session, 100));
  ASSERT_EQ(f.link.sent.size(), 1u);
  EXPECT_EQ(f.link.sent[0].bytes, (Bytes{0x81, 0x00, 0x00, 0x00, 0x0E, 0x01, 0x08, 0x00,
      0x05, 0x00, 0x00, 0x00,    // seconds
      0xFA, 0x00, 0x00, 0x00}));  // nanoseconds
  EXPECT_FALSE(f.session.synchronized);
}

// Of the payload only the sixth byte varies: 1 from an agent that knows the session, 0 from one
// that does not.
Bytes pong(uint8_t implementation_status)
{
  return message(0u, 0u, {submessage(DAX_SUBMSG_ID_INFO, 0x01u,
      {0x00, 0x0A, 0xFF, 0xFD, 0x00, implementation_status, 0x00, 0x01, 0x0D, 0x00, 0x01, 0x00})});
}

TEST(SessionRun, UntilPongIsTrueOnlyForAnAgentThatKnowsTheSession)
{
  SessionFixture f;
  f.link.deliver(pong(1u));
  EXPECT_TRUE(dax_run_session_until_pong(&f.session, 1000));
  f.link.deliver(pong(0u));
  f.link.deliver(pong(1u));
  // The first pong decides, even when it is the unfavourable one: the good pong behind it stays
  // queued, and on_pong_flag keeps the reason for the false.
  EXPECT_FALSE(dax_run_session_until_pong(&f.session, 1000));
  EXPECT_EQ(f.link.pending(), 1u);  // ended at the first answer
  EXPECT_EQ(f.session.on_pong_flag, DAX_PONG_NO_SESSION);
}

// The signature is that of a status callback, so an ordinary status message is enough to raise the
// flag without setting up a reader.
void mark_data(dax_session_t * session, dax_object_id_t, uint16_t, uint8_t, void *)
{
  session->on_data_flag = true;  // stands in for a reader that handed on a sample
}

TEST(SessionRun, UntilDataEndsWhenACallbackRan)
{
  SessionFixture f;
  f.add_streams();
  EXPECT_FALSE(dax_run_session_until_data(&f.session, 100));
  dax_set_status_callback(&f.session, mark_data, nullptr);
  f.link.deliver(message(0x01u, 0u, {status(12u, 0x0016u, 0u)}), 30);
  f.link.deliver(message(0x01u, 1u, {status(13u, 0x0016u, 0u)}), 30);
  // The status at 30 ms runs the callback, the raised flag ends the wait, and the second status
  // stays in the queue. Without a callback, as in the first run, silence gives false.
  EXPECT_TRUE(dax_run_session_until_data(&f.session, 100));
  EXPECT_EQ(f.link.pending(), 1u);
}

}  // namespace
