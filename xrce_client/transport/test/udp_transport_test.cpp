/*
 * Exercises a client UDP link over the loopback, where each message travels as one datagram
 * without a length prefix. The transport is connected to the peer, but the peer socket is not
 * connected back, so it learns the client's address from the first datagram it receives. Tests
 * that send from the peer must therefore first send something from the transport and collect it
 * with peer_receive. The remaining tests cover IPv6, failed initialisation and repeated closing
 * with transports of their own.
 */
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include "daxwire_client/udp_transport.h"
#include "link_io.hpp"
#include "loopback.hpp"

namespace
{

using daxwire_test::Bytes;
using daxwire_test::LoopbackSocket;

// A connected UDP transport and the peer it talks to.
class UdpTransport : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(dax_init_udp_transport(&transport, DAX_IP_PROTOCOL_IPV4, peer.ip(), peer.port()));
  }
  void TearDown() override { EXPECT_TRUE(dax_close_udp_transport(&transport)); }

  // Receives one datagram at the peer and remembers who sent it.
  Bytes peer_receive()
  {
    // Returns an empty vector when nothing arrives or the read fails, so a lost message shows up
    // as a failed comparison.
    Bytes bytes(2048);
    // Checked first because recvfrom on a blocking socket would otherwise wait without limit.
    if (!daxwire_test::readable(peer.fd())) {
      return {};
    }
    // recvfrom reads this as the room available and overwrites it with the real address length, so
    // it has to be reset before each call.
    client_size = sizeof client;
    const ssize_t n = ::recvfrom(
      peer.fd(), bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr *>(&client),
      &client_size);
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
  }
  // Needs an earlier successful peer_receive: until then client is zeroed, client_size is 0 and
  // there is no destination. The result of sendto is not checked, so a failed send surfaces only
  // as a receive that times out.
  void peer_send(const Bytes & bytes)
  {
    ::sendto(peer.fd(), bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr *>(&client),
             client_size);
  }
  bool receive(Bytes * out, int32_t timeout)
  {
    return daxwire_test::receive_message(transport.comm, out, timeout);
  }

  LoopbackSocket peer{SOCK_DGRAM};
  dax_udp_transport_t transport{};
  sockaddr_storage client{};
  socklen_t client_size = 0;
};

TEST_F(UdpTransport, InitFillsTheLink)
{
  EXPECT_EQ(transport.comm.instance, &transport);
  EXPECT_NE(transport.comm.send_msg, nullptr);
  EXPECT_NE(transport.comm.recv_msg, nullptr);
  EXPECT_NE(transport.comm.comm_error, nullptr);
  EXPECT_EQ(transport.comm.mtu, 512);
  EXPECT_GE(transport.platform.poll_fd.fd, 0);
}

TEST_F(UdpTransport, EachMessageIsOneDatagramBothWays)
{
  const Bytes message{0x81, 0x00, 0x00, 0x00, 0x7E, 0x7D};
  ASSERT_TRUE(transport.comm.send_msg(transport.comm.instance, message.data(), message.size()));
  // Besides checking the bytes, this records the client's address for the sends below.
  EXPECT_EQ(peer_receive(), message);

  // Both datagrams are queued before the first receive, which must still return them one at a time
  // and not joined as 1, 2, 3, 4.
  peer_send({1, 2, 3});
  peer_send({4});
  Bytes received;
  ASSERT_TRUE(receive(&received, 1000));
  EXPECT_EQ(received, (Bytes{1, 2, 3}));
  ASSERT_TRUE(receive(&received, 1000));
  EXPECT_EQ(received, Bytes{4});
}

TEST_F(UdpTransport, LongDatagramIsCutToTheBuffer)
{
  // The content is irrelevant; the datagram only gives the peer an address to answer to.
  const Bytes hello{0};
  ASSERT_TRUE(transport.comm.send_msg(transport.comm.instance, hello.data(), hello.size()));
  ASSERT_EQ(peer_receive(), hello);
  Bytes big(600);
  for (size_t i = 0; i < big.size(); ++i) {
    big[i] = static_cast<uint8_t>(i);
  }
  peer_send(big);
  Bytes received;
  ASSERT_TRUE(receive(&received, 1000));
  // Of 600 bytes the first 512, the link's mtu, are delivered. The other 88 are lost, since a
  // datagram cannot be read in parts, and the call still succeeds.
  EXPECT_EQ(received, Bytes(big.begin(), big.begin() + 512));
}

TEST_F(UdpTransport, TimeOutIsFalseWithErrorZero)
{
  Bytes received;
  EXPECT_FALSE(receive(&received, 10));
  EXPECT_EQ(transport.comm.comm_error(), 0);
}

TEST_F(UdpTransport, QueuedDatagramsAreReadInOrderAndAnEmptyOneIsNothing)
{
  const Bytes hello{0};
  ASSERT_TRUE(transport.comm.send_msg(transport.comm.instance, hello.data(), hello.size()));
  ASSERT_EQ(peer_receive(), hello);
  peer_send({1, 2});
  peer_send({});
  peer_send({3});
  Bytes received;
  ASSERT_TRUE(receive(&received, 1000));
  EXPECT_EQ(received, (Bytes{1, 2}));
  // The empty datagram ends the call with the same result as a time-out, false and error 0, but it
  // is consumed: the next receive gets the 3.
  EXPECT_FALSE(receive(&received, 1000));
  EXPECT_EQ(transport.comm.comm_error(), 0);
  ASSERT_TRUE(receive(&received, 1000));
  EXPECT_EQ(received, (Bytes{3}));
}

TEST_F(UdpTransport, InterruptedWaitIsRetried)
{
  const Bytes hello{0};
  ASSERT_TRUE(transport.comm.send_msg(transport.comm.instance, hello.data(), hello.size()));
  ASSERT_EQ(peer_receive(), hello);
  Bytes received;
  {
    daxwire_test::Interrupter interrupter([this] { peer_send({9, 9}); });
    EXPECT_TRUE(receive(&received, 10000));
  }
  EXPECT_EQ(received, (Bytes{9, 9}));
}

TEST_F(UdpTransport, SendToAClosedPortFailsLaterWithErrorOne)
{
  // The peer goes away: the kernel answers with port-unreachable, which the
  // connected socket reports on a following call.
  peer.close();
  const Bytes message{1};
  bool failed = false;
  // The error may surface on either call, so each round tries both. A receive that merely times
  // out is also false, with error 0, hence the extra check for 1. A failed send skips the receive,
  // which could otherwise overwrite the error.
  for (int i = 0; i < 50 && !failed; ++i) {
    Bytes received;
    failed = !transport.comm.send_msg(transport.comm.instance, message.data(), message.size()) ||
             (!receive(&received, 5) && transport.comm.comm_error() == 1);
  }
  EXPECT_TRUE(failed);
  EXPECT_EQ(transport.comm.comm_error(), 1);
}

TEST(UdpTransportInit, OverIpv6Loopback)
{
  LoopbackSocket peer(SOCK_DGRAM, AF_INET6);
  if (peer.fd() < 0) {
    GTEST_SKIP() << "no IPv6 on this machine";
  }
  dax_udp_transport_t transport{};
  ASSERT_TRUE(dax_init_udp_transport(&transport, DAX_IP_PROTOCOL_IPV6, "::1", peer.port()));
  const Bytes message{5, 6};
  EXPECT_TRUE(transport.comm.send_msg(transport.comm.instance, message.data(), message.size()));
  ASSERT_TRUE(daxwire_test::readable(peer.fd()));
  // Larger than the two bytes sent, so surplus data such as a length prefix would change the count
  // returned by recv.
  Bytes got(8);
  EXPECT_EQ(::recv(peer.fd(), got.data(), got.size(), 0), 2);
  EXPECT_TRUE(dax_close_udp_transport(&transport));
}

TEST(UdpTransportInit, FailuresLeaveTheLinkAndNoSocket)
{
  struct Case
  {
    const char * name;
    // Held as a plain int so that the table can carry 7, a value outside the protocols used here,
    // and cast at the call.
    int protocol;
    const char * ip;
    const char * port;
  } cases[] = {
    {"unknown IP protocol", 7, "127.0.0.1", "8888"},
    {"IPv6 text for an IPv4 socket", DAX_IP_PROTOCOL_IPV4, "::1", "8888"},
    {"port that is no number", DAX_IP_PROTOCOL_IPV4, "127.0.0.1", "-x-"},
    // The resolver would keep the low 16 bits and reach port 4464 or 0.
    {"port above 65535", DAX_IP_PROTOCOL_IPV4, "127.0.0.1", "70000"},
    {"port 65536", DAX_IP_PROTOCOL_IPV4, "127.0.0.1", "65536"},
    {"port far above 65535", DAX_IP_PROTOCOL_IPV4, "127.0.0.1", "99999999999999999999"},
    {"null address", DAX_IP_PROTOCOL_IPV4, nullptr, "8888"},
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.name);
    // Counted anew for each case, so a leaked socket is reported under the case that caused it.
    const int open_before = daxwire_test::open_descriptor_count();
    dax_udp_transport_t transport{};
    EXPECT_FALSE(dax_init_udp_transport(
      &transport, static_cast<dax_ip_protocol_t>(c.protocol), c.ip, c.port));
    EXPECT_EQ(transport.comm.send_msg, nullptr);
    EXPECT_EQ(transport.comm.mtu, 0);
    // The struct starts zeroed, so init itself must set -1 on every one of these failures; a
    // remaining 0 would look like an open descriptor.
    EXPECT_EQ(transport.platform.poll_fd.fd, -1);
    EXPECT_EQ(daxwire_test::open_descriptor_count(), open_before);
  }
}

TEST(UdpTransportClose, NeverOpenedOrClosedTwiceIsTrue)
{
  dax_udp_transport_t transport{};
  // Set by hand because zero-initialisation gives 0, a valid descriptor number, while -1 marks a
  // transport that has no socket.
  transport.platform.poll_fd.fd = -1;
  EXPECT_TRUE(dax_close_udp_transport(&transport));

  LoopbackSocket peer(SOCK_DGRAM);
  // Reuses the struct that was just closed, so a close must leave it fit for another init.
  ASSERT_TRUE(dax_init_udp_transport(&transport, DAX_IP_PROTOCOL_IPV4, peer.ip(), peer.port()));
  EXPECT_TRUE(dax_close_udp_transport(&transport));
  EXPECT_EQ(transport.platform.poll_fd.fd, -1);
  EXPECT_TRUE(dax_close_udp_transport(&transport));
}

}  // namespace
