/*
 * Tests the custom transport against an in-memory channel that plays the application's callbacks.
 * The fixture's tests run both framed and unframed: init() passes the channel as `args`, and the
 * static callbacks get it back from there. A test sets the channel's fields to force a failure, a
 * short write or an odd read, then checks the link's result and error byte. Two tests outside the
 * fixture cover what belongs to one mode: a message per read, and a frame assembled from single
 * bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "daxwire_client/custom_transport.h"
#include "link_io.hpp"

namespace
{

using Bytes = std::vector<uint8_t>;

// The application's side of a custom transport: an in-memory channel. Writes
// land in `wire`; reads are served from `incoming`, one queued chunk per call
// (an empty chunk is a time-out).
struct Channel
{
  bool open_result = true;
  bool close_result = true;
  int opens = 0;
  int reads = 0;
  Bytes wire;
  std::deque<Bytes> incoming;
  size_t write_limit = 0;          // bytes taken per write; 0 = all
  size_t extra_claimed = 0;        // added to what a read reports
  uint8_t read_error_when_dry = 0; // error flag of a read with nothing queued

  // Valid only once init has stored the channel in `args`, which must happen before it calls open.
  static Channel * of(dax_custom_transport_t * transport)
  {
    return static_cast<Channel *>(transport->args);
  }
  static bool open(dax_custom_transport_t * transport)
  {
    ++of(transport)->opens;
    return of(transport)->open_result;
  }
  static bool close(dax_custom_transport_t * transport) { return of(transport)->close_result; }
  static size_t write(
    dax_custom_transport_t * transport, const uint8_t * buffer, size_t length, uint8_t * error)
  {
    Channel * self = of(transport);
    *error = 0;
    // With a limit of 3, a write of 10 bytes stores and reports 3; the caller has to offer the
    // other 7 again.
    const size_t count = self->write_limit != 0 && self->write_limit < length ? self->write_limit
                                                                              : length;
    self->wire.insert(self->wire.end(), buffer, buffer + count);
    return count;
  }
  static size_t read(
    dax_custom_transport_t * transport, uint8_t * buffer, size_t length, int32_t, uint8_t * error)
  {
    Channel * self = of(transport);
    ++self->reads;
    *error = 0;
    // Only a queue with nothing in it reports the preset error. A queued empty chunk falls
    // through, is removed and gives 0 with error 0.
    if (self->incoming.empty()) {
      *error = self->read_error_when_dry;
      return 0;
    }
    Bytes & chunk = self->incoming.front();
    const size_t count = chunk.size() < length ? chunk.size() : length;
    // An empty vector may have a null data pointer, which memcpy must not be given.
    if (count != 0) {
      std::memcpy(buffer, chunk.data(), count);
    }
    // What did not fit stays at the front for the next read: 600 bytes read 512 at a time give 512
    // and then 88.
    chunk.erase(chunk.begin(), chunk.begin() + static_cast<long>(count));
    if (chunk.empty()) {
      self->incoming.pop_front();
    }
    // The extra is only claimed; no bytes beyond `count` were copied.
    return count + self->extra_claimed;
  }
};

// The parameter is the framing flag: true for framed, false for unframed.
class CustomTransport : public ::testing::TestWithParam<bool>
{
protected:
  void init()
  {
    dax_set_custom_transport_callbacks(
      &transport, GetParam(), Channel::open, Channel::close, Channel::write, Channel::read);
    ASSERT_TRUE(dax_init_custom_transport(&transport, &channel));
  }
  bool send(const Bytes & message) { return daxwire_test::send_message(transport.comm, message); }
  bool receive(Bytes * out, int32_t timeout)
  {
    return daxwire_test::receive_message(transport.comm, out, timeout);
  }

  Channel channel;
  dax_custom_transport_t transport{};
};

TEST_P(CustomTransport, InitOpensOnceAndFillsTheLink)
{
  init();
  EXPECT_EQ(channel.opens, 1);
  EXPECT_EQ(transport.args, &channel);
  EXPECT_EQ(transport.comm.instance, &transport);
  EXPECT_EQ(transport.comm.mtu, 512);
  EXPECT_EQ(transport.framing, GetParam());
}

TEST_P(CustomTransport, MissingCallbackFailsWithoutOpening)
{
  // Each pass leaves out one callback, in the order open, close, write, read.
  for (int missing = 0; missing < 4; ++missing) {
    SCOPED_TRACE(missing);
    Channel local;
    dax_custom_transport_t t{};
    dax_set_custom_transport_callbacks(
      &t, GetParam(), missing == 0 ? nullptr : Channel::open,
      missing == 1 ? nullptr : Channel::close, missing == 2 ? nullptr : Channel::write,
      missing == 3 ? nullptr : Channel::read);
    EXPECT_FALSE(dax_init_custom_transport(&t, &local));
    EXPECT_EQ(local.opens, 0);
    // `t` started zeroed, so a null callback shows that init failed before filling the link.
    EXPECT_EQ(t.comm.send_msg, nullptr);
  }
}

TEST_P(CustomTransport, FailedOpenFailsTheInit)
{
  channel.open_result = false;
  dax_set_custom_transport_callbacks(
    &transport, GetParam(), Channel::open, Channel::close, Channel::write, Channel::read);
  EXPECT_FALSE(dax_init_custom_transport(&transport, &channel));
  EXPECT_EQ(channel.opens, 1);
  EXPECT_EQ(transport.comm.recv_msg, nullptr);
}

TEST_P(CustomTransport, CloseReturnsTheApplicationsResult)
{
  init();
  EXPECT_TRUE(dax_close_custom_transport(&transport));
  channel.close_result = false;
  EXPECT_FALSE(dax_close_custom_transport(&transport));
}

TEST_P(CustomTransport, MessageRoundTripsThroughTheChannel)
{
  init();
  // Holds both bytes that need escaping in a frame, 0x7E and 0x7D.
  const Bytes message{0x7E, 0x10, 0x7D, 0x20};
  ASSERT_TRUE(send(message));
  if (GetParam()) {
    // After the 0x7E start come two zero bytes and the length 4, low byte first. In the message
    // 0x7E becomes 0x7D 0x5E and 0x7D becomes 0x7D 0x5D, the second byte being the original XOR
    // 0x20. The CRC of the unescaped message, 0x6539, ends the frame low byte first.
    EXPECT_EQ(channel.wire, (Bytes{0x7E, 0x00, 0x00, 0x04, 0x00, 0x7D, 0x5E, 0x10, 0x7D, 0x5D,
                                   0x20, 0x39, 0x65}));
  } else {
    EXPECT_EQ(channel.wire, message);
  }
  channel.incoming.push_back(channel.wire);
  Bytes received;
  ASSERT_TRUE(receive(&received, 100));
  EXPECT_EQ(received, message);
}

TEST_P(CustomTransport, TimeOutIsFalseWithErrorZero)
{
  init();
  Bytes received;
  EXPECT_FALSE(receive(&received, 0));
  EXPECT_EQ(transport.comm.comm_error(), 0);
}

TEST_P(CustomTransport, ReadFailureEndsTheReceiveAtOnce)
{
  init();
  channel.read_error_when_dry = 1;
  Bytes received;
  // The long time-out makes the read count telling: a receive that kept trying after the error
  // would read more than once.
  EXPECT_FALSE(receive(&received, 10000));
  EXPECT_EQ(transport.comm.comm_error(), 1);
  EXPECT_EQ(channel.reads, 1);
}

TEST_P(CustomTransport, ReadClaimingMoreThanAskedIsAnError)
{
  init();
  // The chunk is large enough to fill the read, so the one extra byte claimed puts the count above
  // what was asked.
  channel.incoming.push_back(Bytes(512, 0x01));
  channel.extra_claimed = 1;
  Bytes received;
  EXPECT_FALSE(receive(&received, 0));
  EXPECT_EQ(transport.comm.comm_error(), 1);
}

TEST_P(CustomTransport, WriteOfPartOfTheMessageIsAFailedSendUnlessFramed)
{
  init();
  channel.write_limit = 3;
  // Framed, partial writes are resumed; unframed, one write must take it all.
  EXPECT_EQ(send(Bytes(10, 0x01)), GetParam());
}

// The generator replaces the numeric suffix of each test name with the mode.
INSTANTIATE_TEST_SUITE_P(
  Framing, CustomTransport, ::testing::Bool(),
  [](const ::testing::TestParamInfo<bool> & info) {
    return std::string(info.param ? "framed" : "unframed");
  });

TEST(CustomTransportUnframed, EachReadResultIsOneMessage)
{
  Channel channel;
  dax_custom_transport_t transport{};
  dax_set_custom_transport_callbacks(
    &transport, false, Channel::open, Channel::close, Channel::write, Channel::read);
  ASSERT_TRUE(dax_init_custom_transport(&transport, &channel));
  // The last chunk exceeds the 512-byte receive buffer, so it arrives as two messages, 512 and 88
  // bytes; the channel keeps the rest between the calls.
  channel.incoming = {{1, 2}, {3}, Bytes(600, 4)};
  const Bytes expected[] = {{1, 2}, {3}, Bytes(512, 4), Bytes(88, 4)};
  for (const Bytes & message : expected) {
    uint8_t * data = nullptr;
    size_t length = 0;
    ASSERT_TRUE(transport.comm.recv_msg(&transport, &data, &length, 0));
    EXPECT_EQ(Bytes(data, data + length), message);
  }
}

TEST(CustomTransportFramed, FrameSpreadOverManyReadsIsAssembled)
{
  Channel channel;
  dax_custom_transport_t transport{};
  dax_set_custom_transport_callbacks(
    &transport, true, Channel::open, Channel::close, Channel::write, Channel::read);
  ASSERT_TRUE(dax_init_custom_transport(&transport, &channel));
  // Every byte needs an escape, so 300 bytes become 600 on the wire: the frame outgrows 512 bytes
  // although the message does not.
  const Bytes message(300, 0x7D);
  ASSERT_TRUE(transport.comm.send_msg(&transport, message.data(), message.size()));
  // One chunk per byte means a read gets at most one byte, so the header, the escape pairs and the
  // CRC are all split between reads.
  for (uint8_t b : channel.wire) {
    channel.incoming.push_back({b});
  }
  uint8_t * data = nullptr;
  size_t length = 0;
  ASSERT_TRUE(transport.comm.recv_msg(&transport, &data, &length, 1000));
  EXPECT_EQ(Bytes(data, data + length), message);
}

}  // namespace
