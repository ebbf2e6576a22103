/*
 * Exercises a client TCP link over the loopback, with the test playing the remote side through a
 * raw socket. The fixture connects the transport to a listener and accepts the other end as peer,
 * so tests can write hand-made framing bytes to it and read back what the transport put on the
 * wire. Messages carry a two-byte length, low byte first, and the input state kept in the
 * transport lets one message arrive over several calls. The error byte is shared, so some tests
 * reset it before provoking a failure.
 */
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "daxwire_client/tcp_transport.h"
#include "link_io.hpp"
#include "loopback.hpp"

namespace
{

using daxwire_test::Bytes;
using daxwire_test::LoopbackSocket;

// A TCP transport connected to a listener on the loopback, and the accepted
// peer end.
class TcpTransport : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Connecting before accept works in a single thread because the kernel completes the handshake
    // from the listener's backlog.
    ASSERT_TRUE(
      dax_init_tcp_transport(&transport, DAX_IP_PROTOCOL_IPV4, listener.ip(), listener.port()));
    peer = ::accept(listener.fd(), nullptr, nullptr);
    ASSERT_GE(peer, 0);
  }
  void TearDown() override
  {
    // Also runs after tests in which the link has already shut its socket, so closing must return
    // true even when the descriptor is -1.
    EXPECT_TRUE(dax_close_tcp_transport(&transport));
    // Still -1 if SetUp failed before accept, or if the test closed the peer itself.
    if (peer >= 0) {
      ::close(peer);
    }
  }

  bool receive(Bytes * out, int32_t timeout)
  {
    return daxwire_test::receive_message(transport.comm, out, timeout);
  }
  bool send(const Bytes & message) { return daxwire_test::send_message(transport.comm, message); }
  void peer_send(const Bytes & bytes) { daxwire_test::write_all(peer, bytes); }
  // Any receive that times out stores error 0 in the shared TCP error byte.
  void clear_error_byte()
  {
    Bytes ignored;
    EXPECT_FALSE(receive(&ignored, 0));
    ASSERT_EQ(transport.comm.comm_error(), 0);
  }

  LoopbackSocket listener{SOCK_STREAM};
  dax_tcp_transport_t transport{};
  int peer = -1;
};

TEST_F(TcpTransport, InitFillsTheLinkAndEmptiesTheInputState)
{
  EXPECT_EQ(transport.comm.instance, &transport);
  EXPECT_EQ(transport.comm.mtu, 512);
  EXPECT_EQ(transport.input_buffer.state, DAX_TCP_BUFFER_EMPTY);
  EXPECT_GE(transport.platform.poll_fd.fd, 0);
  // Sent at once: the body of a message does not wait for the peer's
  // acknowledgement of its length.
  int no_delay = 0;
  socklen_t size = sizeof(no_delay);
  ASSERT_EQ(0, getsockopt(transport.platform.poll_fd.fd, IPPROTO_TCP, TCP_NODELAY, &no_delay, &size));
  EXPECT_NE(0, no_delay);
}

TEST_F(TcpTransport, SendPrefixesTheLengthLowByteFirst)
{
  // 300 is 0x012C, so both prefix bytes are non-zero and a swapped order would show: 0x2C comes
  // first, then 0x01.
  Bytes message(300);
  for (size_t i = 0; i < message.size(); ++i) {
    message[i] = static_cast<uint8_t>(i);
  }
  ASSERT_TRUE(send({0xAA, 0xBB, 0xCC}));
  ASSERT_TRUE(send(message));
  EXPECT_EQ(daxwire_test::read_exactly(peer, 5), (Bytes{0x03, 0x00, 0xAA, 0xBB, 0xCC}));
  EXPECT_EQ(daxwire_test::read_exactly(peer, 2), (Bytes{0x2C, 0x01}));
  EXPECT_EQ(daxwire_test::read_exactly(peer, 300), message);
}

TEST_F(TcpTransport, ReceivesMessagesFromOneSegment)
{
  // Both frames go out in one write, so the first receive must leave the second frame's bytes for
  // the next call.
  peer_send({0x02, 0x00, 'h', 'i', 0x01, 0x00, '!'});
  Bytes received;
  ASSERT_TRUE(receive(&received, 1000));
  EXPECT_EQ(received, (Bytes{'h', 'i'}));
  ASSERT_TRUE(receive(&received, 1000));
  EXPECT_EQ(received, Bytes{'!'});
}

TEST_F(TcpTransport, ZeroLengthPrefixIsSkippedWithinTheSameCall)
{
  // A length of 0 announces no body. The receive must move on to the next prefix instead of
  // reporting an empty message or a time-out.
  peer_send({0x00, 0x00, 0x02, 0x00, 'o', 'k'});
  Bytes received;
  ASSERT_TRUE(receive(&received, 1000));
  EXPECT_EQ(received, (Bytes{'o', 'k'}));
}

TEST_F(TcpTransport, MessageInThreeSegmentsAcrossTimedOutCalls)
{
  Bytes received;
  peer_send({0x03});
  EXPECT_FALSE(receive(&received, 100));
  EXPECT_EQ(transport.comm.comm_error(), 0);
  // One of the two prefix bytes is in. The state survives the time-out, so the next call resumes
  // here instead of taking the following byte as the start of a new prefix.
  EXPECT_EQ(transport.input_buffer.state, DAX_TCP_SIZE_INCOMPLETE);
  peer_send({0x00});
  EXPECT_FALSE(receive(&received, 100));
  // The prefix is complete and says 3, but no body byte has come yet.
  EXPECT_EQ(transport.input_buffer.state, DAX_TCP_SIZE_READ);
  peer_send({'a', 'b'});
  EXPECT_FALSE(receive(&received, 100));
  // Two of three body bytes are held inside the transport until the last one arrives.
  EXPECT_EQ(transport.input_buffer.state, DAX_TCP_MESSAGE_INCOMPLETE);
  peer_send({'c'});
  ASSERT_TRUE(receive(&received, 1000));
  EXPECT_EQ(received, (Bytes{'a', 'b', 'c'}));
  EXPECT_EQ(transport.input_buffer.state, DAX_TCP_BUFFER_EMPTY);
}

TEST_F(TcpTransport, FullSizeMessageIsReceived)
{
  Bytes message(512, 0x5A);
  // 0x00, 0x02 is 512, equal to the link's mtu and the longest body accepted; 513 is already
  // dropped.
  Bytes wire{0x00, 0x02};
  wire.insert(wire.end(), message.begin(), message.end());
  peer_send(wire);
  Bytes received;
  ASSERT_TRUE(receive(&received, 1000));
  EXPECT_EQ(received, message);
}

TEST_F(TcpTransport, LengthAboveTheBufferIsDrainedAndDropped)
{
  for (size_t size : {513u, 600u, 1500u, 65535u}) {
    SCOPED_TRACE(size);
    // For 513, which is 0x0201, this gives 0x01, 0x02.
    Bytes wire{static_cast<uint8_t>(size & 0xFF), static_cast<uint8_t>(size >> 8)};
    wire.resize(2 + size, 0xEE);
    const Bytes next{0x02, 0x00, 'o', 'k'};
    wire.insert(wire.end(), next.begin(), next.end());
    // Written from a second thread because a long frame can fill the socket buffers and block the
    // writer until the transport drains them.
    std::thread writer([&] { peer_send(wire); });
    Bytes received;
    const bool got = receive(&received, 5000);
    // Joined before the assertion: a fatal failure returns from the test, and destroying a
    // joinable std::thread terminates the process.
    writer.join();
    ASSERT_TRUE(got);
    // Getting exactly this message shows that the drain stopped at the end of the long body and
    // the stream is still aligned on a prefix.
    EXPECT_EQ(received, (Bytes{'o', 'k'}));
  }
}

TEST_F(TcpTransport, PeerClosingIsAnErrorThatEndsTheLink)
{
  ::close(peer);
  // Keeps TearDown from closing this number again, when it might already belong to another
  // descriptor.
  peer = -1;
  Bytes received;
  // A closed peer must end the call at once: waiting it out would take 10 s
  // and report a time-out (error 0).
  EXPECT_FALSE(receive(&received, 10000));
  EXPECT_EQ(transport.comm.comm_error(), 1);
  EXPECT_EQ(transport.platform.poll_fd.fd, -1);
}

TEST_F(TcpTransport, PeerClosingMidMessageKeepsTheState)
{
  // Announces five body bytes but delivers one, so the close falls inside a message.
  peer_send({0x05, 0x00, 'a'});
  Bytes received;
  EXPECT_FALSE(receive(&received, 100));
  ::close(peer);
  peer = -1;
  EXPECT_FALSE(receive(&received, 10000));
  EXPECT_EQ(transport.comm.comm_error(), 1);
  EXPECT_EQ(transport.input_buffer.state, DAX_TCP_MESSAGE_INCOMPLETE);
}

TEST_F(TcpTransport, WritingToAGonePeerFailsWithoutSigpipe)
{
  // The default action of SIGPIPE kills the process, so a write that raised it would end the whole
  // run rather than fail one expectation.
  daxwire_test::DefaultSigpipe default_sigpipe;
  ::close(peer);
  peer = -1;
  const Bytes message(64, 1);
  bool sent = true;
  // The first writes may still be accepted by the kernel; the peer's reset
  // makes a later one fail with EPIPE, which must not raise SIGPIPE.
  for (int i = 0; i < 100 && sent; ++i) {
    sent = send(message);
    if (sent) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  EXPECT_FALSE(sent);
  EXPECT_EQ(transport.comm.comm_error(), 1);
  EXPECT_EQ(transport.platform.poll_fd.fd, -1);
}

TEST_F(TcpTransport, SendOnADisconnectedSocketFailsWithErrorOne)
{
  // Starting from 0 proves that the 1 below comes from this send and is not left over from an
  // earlier failure.
  clear_error_byte();
  dax_disconnect_tcp_platform(&transport.platform);
  EXPECT_EQ(transport.platform.poll_fd.fd, -1);
  EXPECT_FALSE(send({1, 2, 3}));
  EXPECT_EQ(transport.comm.comm_error(), 1);
  // Receives on it only time out.
  Bytes received;
  EXPECT_FALSE(receive(&received, 10));
  EXPECT_EQ(transport.comm.comm_error(), 0);
}

TEST_F(TcpTransport, MessageTooLongForThePrefixIsRefused)
{
  clear_error_byte();
  // One byte more than a two-byte prefix can express; 65536 would be encoded as length 0. The
  // refusal leaves the error byte at 0, unlike a failed socket.
  const Bytes message(65536, 0);
  EXPECT_FALSE(send(message));
  EXPECT_EQ(transport.comm.comm_error(), 0);
}

TEST_F(TcpTransport, InterruptedWaitIsRetried)
{
  Bytes received;
  {
    daxwire_test::Interrupter interrupter([this] { peer_send({0x01, 0x00, 0x42}); });
    EXPECT_TRUE(receive(&received, 10000));
  }
  EXPECT_EQ(received, Bytes{0x42});
}

TEST(TcpTransportInit, FailedConnectClosesItsSocket)
{
  const std::string port = daxwire_test::refused_port();
  const int open_before = daxwire_test::open_descriptor_count();
  // Zero-initialised, so the descriptor starts as 0, a valid number; the -1 expected below must
  // have been written by the failed init.
  dax_tcp_transport_t transport{};
  EXPECT_FALSE(dax_init_tcp_transport(&transport, DAX_IP_PROTOCOL_IPV4, "127.0.0.1", port.c_str()));
  EXPECT_EQ(transport.platform.poll_fd.fd, -1);
  EXPECT_EQ(daxwire_test::open_descriptor_count(), open_before);
  EXPECT_EQ(transport.comm.recv_msg, nullptr);
  EXPECT_TRUE(dax_close_tcp_transport(&transport));
}

TEST(TcpTransportInit, OverIpv6Loopback)
{
  LoopbackSocket listener(SOCK_STREAM, AF_INET6);
  if (listener.fd() < 0) {
    GTEST_SKIP() << "no IPv6 on this machine";
  }
  dax_tcp_transport_t transport{};
  ASSERT_TRUE(dax_init_tcp_transport(&transport, DAX_IP_PROTOCOL_IPV6, "::1", listener.port()));
  const int peer = ::accept(listener.fd(), nullptr, nullptr);
  ASSERT_GE(peer, 0);
  const Bytes message{7};
  EXPECT_TRUE(transport.comm.send_msg(transport.comm.instance, message.data(), message.size()));
  EXPECT_EQ(daxwire_test::read_exactly(peer, 3), (Bytes{0x01, 0x00, 0x07}));
  ::close(peer);
  EXPECT_TRUE(dax_close_tcp_transport(&transport));
}

}  // namespace
