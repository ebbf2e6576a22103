// Creating and deleting the session on the agent over a scripted link.

#include <gtest/gtest.h>

#include <cstring>

#include "daxwire_client/time.h"

#include "session_support.hpp"

// The session tests run on the scripted link's fake clock.
ZAL_TESTING_DEFINE_FAKE_DAX_CLOCKS()

namespace
{
using namespace daxwire_test;

// CREATE_CLIENT of session 0x81 with key kKey and MTU 512 - 4.
const Bytes kCreateClient = {
  0x80, 0x00, 0x00, 0x00,              // header: session id with bit 7 only, stream 0, number 0
  0x00, 0x01, 0x10, 0x00,              // CREATE_CLIENT, little-endian, 16 bytes
  'X', 'R', 'C', 'E', 0x01, 0x00,      // cookie, version 1.0
  0x0D, 0xA1,                          // vendor id
  0xAA, 0xBB, 0xCC, 0xDD,              // client key
  0x81, 0x00,                          // session id, no properties
  0xFC, 0x01};                         // MTU 508

// Deletion names the request and the object big-endian (00 02, FF FE), while the length before
// them is little-endian (04 00). The header carries the full id 0x81, unlike the creation header's
// 0x80.
const Bytes kDeleteSession = {
  0x81, 0x00, 0x00, 0x00,
  0x03, 0x01, 0x04, 0x00,              // DELETE, 4 bytes
  0x00, 0x02, 0xFF, 0xFE};             // request 2, the client object

Bytes answer_create(uint8_t status_value) {return message(0u, 0u, {status_agent(status_value)});}
// The request id is a parameter so that a test can also answer a request that was not made. 0xFFFE
// is the object id that kDeleteSession ends with.
Bytes answer_delete(uint16_t request_id, uint8_t status_value)
{
  return message(0u, 0u, {status(request_id, 0xFFFEu, status_value)});
}

TEST(SessionSetUp, InitClearsEverythingAndTakesTheDefaultId)
{
  zal_testing::ScriptedLink link;
  dax_session_t session;
  // Filling the struct with a nonzero pattern means the nulls and zeros checked below must have
  // been written by the init call, not found there by luck.
  std::memset(&session, 0xA5, sizeof(session));
  dax_init_session(&session, link.link(), kKey);
  EXPECT_EQ(session.comm, link.link());
  EXPECT_EQ(session.info.id, 0x81u);
  EXPECT_EQ(session.info.key[0], 0xAAu);
  EXPECT_EQ(session.info.key[3], 0xDDu);
  // 0xFF stands for "no answer yet"; the silence test below relies on it still being there after
  // ten failed attempts.
  EXPECT_EQ(session.info.last_requested_status, 0xFFu);
  EXPECT_EQ(session.request_list, nullptr);
  EXPECT_EQ(session.status_list, nullptr);
  EXPECT_EQ(session.request_status_list_size, 0u);
  EXPECT_EQ(session.on_status, nullptr);
  EXPECT_EQ(session.on_topic, nullptr);
  EXPECT_EQ(session.on_time, nullptr);
  EXPECT_EQ(session.on_request, nullptr);
  EXPECT_EQ(session.on_reply, nullptr);
  EXPECT_EQ(session.time_offset, 0);
  EXPECT_FALSE(session.synchronized);
  EXPECT_EQ(session.streams.output_best_effort_size, 0u);
  EXPECT_EQ(session.streams.input_reliable_size, 0u);
}

TEST(SessionCreate, SendsCreateClientAndSucceedsOnStatusZero)
{
  SessionFixture f;
  f.add_streams();
  // This write leaves a message waiting in the reliable stream, so that the flush at the end can
  // show that creation discarded it.
  ASSERT_TRUE(f.write(dax_stream_id(0u, DAX_STREAM_KIND_RELIABLE, DAX_STREAM_DIR_OUT), 0x07u, {1, 2, 3, 4}));
  f.link.deliver(answer_create(0x00u));
  EXPECT_TRUE(dax_create_session(&f.session));
  ASSERT_EQ(f.link.sent.size(), 1u);
  EXPECT_EQ(f.link.sent[0].bytes, kCreateClient);
  EXPECT_EQ(f.link.receives[0].timeout, 1000);
  EXPECT_EQ(f.session.info.last_requested_status, 0x00u);
  EXPECT_EQ(f.session.info.last_request_id, 1u);
  // The streams start afresh: what was written before is gone.
  dax_flash_output_streams(&f.session);
  EXPECT_EQ(f.link.sent.size(), 1u);
}

TEST(SessionCreate, AgainstSilenceSendsTenTimesOneSecondApartAndFails)
{
  SessionFixture f;
  EXPECT_FALSE(dax_create_session(&f.session));
  ASSERT_EQ(f.link.sent.size(), 10u);
  for (size_t i = 0; i < f.link.sent.size(); ++i) {
    EXPECT_EQ(f.link.sent[i].bytes, kCreateClient);
    // The last attempt, i = 9, leaves 9000 ms after the first: an unanswered attempt uses up its
    // whole second before the next one.
    EXPECT_EQ(f.link.sent[i].at_ms - f.link.sent[0].at_ms, static_cast<int64_t>(i) * 1000) << i;
  }
  EXPECT_EQ(f.session.info.last_requested_status, 0xFFu);
}

TEST(SessionCreate, RefusalEndsAtTheFirstAnswer)
{
  SessionFixture f;
  // A nonzero status is still an answer, so it stops the retries after one send. The value is
  // kept, which lets a caller tell a refusal (0x82 here) from silence (0xFF).
  f.link.deliver(answer_create(0x82u));
  EXPECT_FALSE(dax_create_session(&f.session));
  EXPECT_EQ(f.link.sent.size(), 1u);
  EXPECT_EQ(f.session.info.last_requested_status, 0x82u);
}

TEST(SessionCreate, AnswerToTheThirdAttemptSucceeds)
{
  SessionFixture f;
  // The hook runs on sends and sees the current message already counted in link.sent, so size 3
  // means the third attempt. Its answer comes 200 ms later, within that attempt's second.
  f.link.on_send = [](const Bytes &, zal_testing::ScriptedLink & link) {
      if (link.sent.size() == 3u) {
        link.deliver(answer_create(0x00u), 200);
      }
    };
  EXPECT_TRUE(dax_create_session(&f.session));
  EXPECT_EQ(f.link.sent.size(), 3u);
  EXPECT_EQ(f.link.sent[2].at_ms - f.link.sent[0].at_ms, 2000);
}

TEST(SessionCreate, LaterReceivesWaitOnlyTheRestOfTheSecond)
{
  SessionFixture f;
  // Something unrelated after 300 ms, the answer 500 ms later.
  f.link.deliver(message(0u, 0u, {submessage(0x30u, 0x01u, {0, 0, 0, 0})}), 300);
  // Delays add up along the queue: 300 + 500 = 800 ms, still inside the first attempt's second, so
  // no second CREATE_CLIENT is sent.
  f.link.deliver(answer_create(0x00u), 500);
  EXPECT_TRUE(dax_create_session(&f.session));
  ASSERT_EQ(f.link.receives.size(), 2u);
  EXPECT_EQ(f.link.receives[0].timeout, 1000);
  // 1000 - 300 = 700: a message that is not the answer neither restarts the second nor ends the
  // attempt.
  EXPECT_EQ(f.link.receives[1].timeout, 700);
  EXPECT_EQ(f.link.sent.size(), 1u);
}

TEST(SessionCreate, ZeroAttemptsSendOnceAndWaitForNothing)
{
  SessionFixture f;
  f.link.deliver(answer_create(0x00u));
  // The good answer is already queued, yet the result is false because with zero attempts the link
  // is never read.
  EXPECT_FALSE(dax_create_session_retries(&f.session, 0u));
  EXPECT_EQ(f.link.sent.size(), 1u);
  EXPECT_TRUE(f.link.receives.empty());
}

TEST(SessionCreate, SessionWithKeyInHeadersAcceptsOnlyItsOwnKey)
{
  SessionFixture f;
  // An id below 0x80 puts the four key bytes into the header, making it 8 bytes long instead of 4.
  f.session.info.id = 0x01u;
  // This key differs from the session's in its last byte alone, so a comparison that stopped early
  // would let it through.
  Bytes wrong_key = {0x01, 0x00, 0x00, 0x00, 0xAA, 0xBB, 0xCC, 0x00};
  Bytes right_key = {0x01, 0x00, 0x00, 0x00, 0xAA, 0xBB, 0xCC, 0xDD};
  const Bytes answer = status_agent(0x00u);
  append(wrong_key, answer);
  append(right_key, answer);
  f.link.deliver(wrong_key);
  f.link.deliver(right_key);
  EXPECT_TRUE(dax_create_session_retries(&f.session, 1u));
  // Both messages are read within the single attempt: the one with the wrong key is dropped and
  // listening goes on.
  EXPECT_EQ(f.link.receives.size(), 2u);
  // The creation header keeps just bit 7 of the session id: 0x01 becomes 0x00 here, as 0x81
  // becomes 0x80 in kCreateClient.
  const Bytes expected_header = {0x00, 0x00, 0x00, 0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0x00, 0x01, 0x10, 0x00};
  ASSERT_EQ(f.link.sent.size(), 1u);
  EXPECT_EQ(Bytes(f.link.sent[0].bytes.begin(), f.link.sent[0].bytes.begin() + 12), expected_header);
  // 8 bytes of header with key, 4 of submessage header and 16 of payload make 28.
  EXPECT_EQ(f.link.sent[0].bytes.size(), 28u);
}

TEST(SessionDelete, SendsDeleteAndSucceedsOnStatusZeroForRequestTwo)
{
  SessionFixture f;
  f.link.deliver(answer_delete(2u, 0x00u));
  EXPECT_TRUE(dax_delete_session(&f.session));
  ASSERT_EQ(f.link.sent.size(), 1u);
  EXPECT_EQ(f.link.sent[0].bytes, kDeleteSession);
}

TEST(SessionDelete, IgnoresAStatusForAnotherRequest)
{
  SessionFixture f;
  f.link.deliver(answer_delete(3u, 0x00u));
  // The status for request 3 does not count for request 2, so both attempts are spent and the
  // stored status stays at 0xFF, although the ignored answer carried zero.
  EXPECT_FALSE(dax_delete_session_retries(&f.session, 2u));
  EXPECT_EQ(f.link.sent.size(), 2u);
  EXPECT_EQ(f.session.info.last_requested_status, 0xFFu);
}

TEST(SessionDelete, ZeroAttemptsSendOnce)
{
  SessionFixture f;
  EXPECT_FALSE(dax_delete_session_retries(&f.session, 0u));
  ASSERT_EQ(f.link.sent.size(), 1u);
  EXPECT_EQ(f.link.sent[0].bytes, kDeleteSession);
  EXPECT_TRUE(f.link.receives.empty());
}

TEST(SessionTime, EpochTimeIsTheLocalClockLessTheOffset)
{
  SessionFixture f;
  // The clock stands at 1 ms, so the epoch time is 1000000 - 2500000 = -1500000 ns, which is -1.5
  // ms and truncates to -1.
  zal_testing::FakeClock::set_nanos(1000000);
  f.session.time_offset = 2500000;  // the agent runs 2.5 ms behind
  EXPECT_EQ(dax_epoch_nanos(&f.session), -1500000);
  EXPECT_EQ(dax_epoch_millis(&f.session), -1);  // truncated toward zero
  // A negative offset adds to the clock: 1000000 + 7000000000 = 7001000000 ns, or 7001 ms. The
  // offset does not fit in 32 bits, so the sum has to be done in 64.
  f.session.time_offset = -7000000000;
  EXPECT_EQ(dax_epoch_millis(&f.session), 7001);
}

}  // namespace
