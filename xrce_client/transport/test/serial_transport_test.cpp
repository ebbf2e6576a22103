/*
 * Runs the serial transport over real kernel lines, a pseudo-terminal and a socket pair, and
 * checks set-up, addressing, time-outs, errors and close. LineKind hands an open function to the
 * SerialTransport fixture, which gives end 0 to the near transport; end 1 stays raw until
 * attach_far gives it to a second one. Messages pass through send and receive, which use the link
 * in comm. Once a transport owns a descriptor, its entry in LinePair must be set to -1 before the
 * pair is destroyed, or both would close it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include "daxwire_client/serial_transport.h"
#include "link_io.hpp"
#include "loopback.hpp"

namespace
{

using daxwire_test::Bytes;

// Two connected descriptors standing for the two ends of a serial line.
struct LinePair
{
  // -1 marks an end that is closed or owned by a transport. A second close could hit another
  // descriptor that has since been given the same number.
  int ends[2] = {-1, -1};
  void close_end(int i)
  {
    if (ends[i] >= 0) {
      ::close(ends[i]);
      ends[i] = -1;
    }
  }
  ~LinePair()
  {
    close_end(0);
    close_end(1);
  }
};

// Raw mode turns off echo, line buffering and the translation of control characters. With echo on,
// bytes written to the master would come back to it as input, and frame bytes such as 0x0A could
// be changed on the way.
void make_raw(int fd)
{
  termios settings{};
  ::tcgetattr(fd, &settings);
  ::cfmakeraw(&settings);
  ::tcsetattr(fd, TCSANOW, &settings);
}

bool open_pty(LinePair * line)
{
  // O_NOCTTY keeps the terminal from becoming the controlling one of the test process. The slave
  // can be opened only after grantpt and unlockpt.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    return false;
  }
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  if (slave < 0) {
    ::close(master);
    return false;
  }
  make_raw(master);
  make_raw(slave);
  // Filled in only when both ends are open, so after a failure the destructor of the pair finds -1
  // and closes nothing.
  line->ends[0] = master;
  line->ends[1] = slave;
  return true;
}

bool open_socketpair(LinePair * line)
{
  // A stream socket keeps no message boundaries, just like a serial line, so frames have to be
  // found by their flags here too.
  return ::socketpair(AF_UNIX, SOCK_STREAM, 0, line->ends) == 0;
}

bool receive(dax_serial_transport_t * transport, Bytes * out, int32_t timeout)
{
  return daxwire_test::receive_message(transport->comm, out, timeout);
}

bool send(dax_serial_transport_t * transport, const Bytes & message)
{
  return daxwire_test::send_message(transport->comm, message);
}

struct LineKind
{
  const char * name;
  bool (*open)(LinePair *);
};

// GoogleTest picks this up by its name and signature; otherwise a failure would show the parameter
// as raw bytes.
void PrintTo(const LineKind & kind, std::ostream * out) { *out << kind.name; }

// The same behaviours over a pseudo-terminal and over a socket pair. The
// transport under test owns end 0 (address 1); end 1 is either a second
// transport (address 2) or read and written raw.
class SerialTransport : public ::testing::TestWithParam<LineKind>
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(GetParam().open(&line));
    // The remote address comes before the local one: near talks to 2 and is itself 1. attach_far
    // passes them the other way round.
    ASSERT_TRUE(dax_init_serial_transport(&near, line.ends[0], 2, 1));
  }
  void TearDown() override
  {
    // The transport closes its descriptor; the pair must not close it again.
    EXPECT_TRUE(dax_close_serial_transport(&near));
    line.ends[0] = -1;
  }
  void attach_far()
  {
    ASSERT_TRUE(dax_init_serial_transport(&far, line.ends[1], 1, 2));
    line.ends[1] = -1;
    far_attached = true;
  }
  // Closes end 1 through its present owner, the far transport if attached and the pair otherwise.
  void close_far()
  {
    if (far_attached) {
      EXPECT_TRUE(dax_close_serial_transport(&far));
      far_attached = false;
    } else {
      line.close_end(1);
    }
  }

  LinePair line;
  dax_serial_transport_t near{};
  dax_serial_transport_t far{};
  bool far_attached = false;
};

TEST_P(SerialTransport, InitFillsTheLink)
{
  EXPECT_EQ(near.comm.instance, &near);
  EXPECT_EQ(near.comm.mtu, 512);
  EXPECT_EQ(near.remote_addr, 2);
  EXPECT_EQ(near.framing_io.local_address, 1);
  EXPECT_EQ(near.platform.poll_fd.fd, line.ends[0]);
}

TEST_P(SerialTransport, SendWritesOneFrameToTheRemoteAddress)
{
  ASSERT_TRUE(send(&near, {0x7E, 0x01}));
  // Five header bytes, three for the payload because 0x7E takes a pair, and two for the CRC.
  EXPECT_EQ(daxwire_test::read_exactly(line.ends[1], 10),
            (Bytes{0x7E, 0x01, 0x02, 0x02, 0x00, 0x7D, 0x5E, 0x01, 0xE0, 0x60}));
}

TEST_P(SerialTransport, MessagesTravelBothWaysBetweenTwoTransports)
{
  attach_far();
  Bytes big(512);
  // 512 bytes is the mtu, and two of each five values need an escape. Each send finishes before
  // anyone reads, so the whole escaped frame must fit in the kernel's buffer for the line or the
  // test would hang.
  for (size_t i = 0; i < big.size(); ++i) {
    big[i] = static_cast<uint8_t>(0x7C + i % 5);
  }
  const Bytes messages[] = {{0x01}, {0x7E, 0x7D, 0x7E}, big};
  for (const Bytes & message : messages) {
    SCOPED_TRACE(message.size());
    ASSERT_TRUE(send(&near, message));
    Bytes received;
    ASSERT_TRUE(receive(&far, &received, 2000));
    EXPECT_EQ(received, message);
    ASSERT_TRUE(send(&far, message));
    ASSERT_TRUE(receive(&near, &received, 2000));
    EXPECT_EQ(received, message);
  }
}

TEST_P(SerialTransport, NoiseAndForeignFramesBeforeAGoodOneAreSkipped)
{
  attach_far();
  // Noise, then a frame for address 3: both are dropped within the receive.
  daxwire_test::write_all(far.platform.poll_fd.fd, {0x00, 0x41, 0x7D});
  // The far transport sends only to its remote address 1, so a codec of its own is needed to
  // address a frame to 3 over the same port.
  dax_frame_codec_t other{};
  dax_init_framing_io(&other, 2);
  const auto write_port = [](void * port, const uint8_t * bytes, size_t length, uint8_t * error) {
    return dax_write_serial_data_platform(
      static_cast<dax_serial_port_t *>(port), bytes, length, error);
  };
  const uint8_t foreign[] = {0x99};
  uint8_t error = 0;
  ASSERT_EQ(dax_write_framed_msg(&other, write_port, &far.platform, foreign, 1, 3, &error), 1);
  ASSERT_TRUE(send(&far, {0x42}));
  Bytes received;
  ASSERT_TRUE(receive(&near, &received, 2000));
  EXPECT_EQ(received, Bytes{0x42});
}

TEST_P(SerialTransport, FrameFromAnotherSenderEndsTheReceiveWithFalse)
{
  attach_far();
  // The frame is intact and meant for address 1, but near expects its messages from 2. Such a
  // frame counts as no message, not as a line error.
  far.framing_io.local_address = 9;  // now it sends as address 9
  ASSERT_TRUE(send(&far, {0x42}));
  Bytes received;
  EXPECT_FALSE(receive(&near, &received, 2000));
  EXPECT_EQ(near.comm.comm_error(), 0);
}

TEST_P(SerialTransport, TimeOutIsFalseWithErrorZero)
{
  Bytes received;
  EXPECT_FALSE(receive(&near, &received, 10));
  EXPECT_EQ(near.comm.comm_error(), 0);
}

TEST_P(SerialTransport, PeerClosingIsAnErrorNotASpinningTimeOut)
{
  close_far();
  Bytes received;
  // Waiting out 10 s would end with error 0; a closed line ends it at once.
  EXPECT_FALSE(receive(&near, &received, 10000));
  // The two kinds show the closed end differently: on Linux a pseudo-terminal master fails with
  // EIO, while a socket reads zero bytes. Both must come out as error 1.
  EXPECT_EQ(near.comm.comm_error(), 1);
}

TEST_P(SerialTransport, InterruptedWaitIsRetried)
{
  attach_far();
  Bytes received;
  {
    // The signals hit this thread for about 50 ms before far sends, so a receive that gave up on
    // EINTR would return false with no message. Leaving the block joins the sending thread.
    daxwire_test::Interrupter interrupter([this] { EXPECT_TRUE(send(&far, {0x33})); });
    EXPECT_TRUE(receive(&near, &received, 10000));
  }
  EXPECT_EQ(received, Bytes{0x33});
}

// The last argument names each run after its line, as in
// Lines/SerialTransport.InitFillsTheLink/pty.
INSTANTIATE_TEST_SUITE_P(
  Lines, SerialTransport,
  ::testing::Values(LineKind{"pty", open_pty}, LineKind{"socketpair", open_socketpair}),
  [](const ::testing::TestParamInfo<LineKind> & info) { return std::string(info.param.name); });

TEST(SerialTransportSocket, WritingToAGonePeerFailsWithoutSigpipe)
{
  // Only the socket pair is used, since writing to a socket whose peer is gone is what raises
  // SIGPIPE. Under the default action that would end the whole test program.
  daxwire_test::DefaultSigpipe default_sigpipe;
  LinePair line;
  ASSERT_TRUE(open_socketpair(&line));
  dax_serial_transport_t transport{};
  ASSERT_TRUE(dax_init_serial_transport(&transport, line.ends[0], 2, 1));
  line.ends[0] = -1;
  line.close_end(1);
  EXPECT_FALSE(send(&transport, {1, 2, 3}));
  EXPECT_EQ(transport.comm.comm_error(), 1);
  EXPECT_TRUE(dax_close_serial_transport(&transport));
}

TEST(SerialTransportClose, ClosesOnceThenReportsTrue)
{
  LinePair line;
  ASSERT_TRUE(open_socketpair(&line));
  dax_serial_transport_t transport{};
  ASSERT_TRUE(dax_init_serial_transport(&transport, line.ends[0], 0, 0));
  line.ends[0] = -1;
  EXPECT_TRUE(dax_close_serial_transport(&transport));
  EXPECT_EQ(transport.platform.poll_fd.fd, -1);
  // The -1 in poll_fd marks the transport as closed, so a repeated close has nothing left to do
  // and still succeeds.
  EXPECT_TRUE(dax_close_serial_transport(&transport));
}

}  // namespace
