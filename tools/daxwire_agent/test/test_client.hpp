// A bare XRCE client for the agent's tests, built only from the client's
// protocol records and a socket (or a framed descriptor): one session with a
// reliable and a best-effort stream each way. Its reliable streams are a
// plain version of the rules (resend what an ACKNACK names, HEARTBEAT while
// output is unconfirmed, hand on input in order, join fragments), written
// here again so that nothing of the agent's own stream code is trusted.

#ifndef DAXWIRE_AGENT__TEST__TEST_CLIENT_HPP_
#define DAXWIRE_AGENT__TEST__TEST_CLIENT_HPP_

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <marl/marl.h>

#include "daxwire_client/framing.h"
#include "daxwire_client/xrce_protocol.h"
#include "daxwire_client/xrce_serialization.h"

namespace agent_test
{

using Bytes = std::vector<uint8_t>;

// Stream ids from 0x80 up are treated as reliable, 0x01 to 0x7F as best effort, and 0 carries
// unsequenced session traffic; intake() sorts messages by these same bounds.
constexpr uint8_t kReliable = 0x80;
constexpr uint8_t kBestEffort = 0x01;
constexpr size_t kMtu = 512;
// Upper limit on sent but unconfirmed reliable messages. It stays below 16, the number of messages
// one ACKNACK bitmap can name, so a single ACKNACK can ask for the whole window again.
constexpr uint16_t kClientWindow = 8;

// Steady clock, so the deadlines built on it do not move when the system time is set.
inline int64_t now_ms()
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(
    std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The kind sits in the low four bits, where handle() looks for it when it splits DATA payloads. Id
// 0x001 with kind 6 gives 0x0016; an id above 0xFFF loses its top bits in the cast.
inline uint16_t raw_id(uint16_t id, uint8_t kind)
{
  return static_cast<uint16_t>((id << 4) | kind);
}

// Submessage header and payload, the payload written by a record serializer.
template<typename R>
Bytes submessage(uint8_t id, uint8_t flags, const R & record, bool (* write)(marl_buffer_t *, const R *))
{
  uint8_t scratch[4096];
  marl_buffer_t mb;
  marl_init_buffer(&mb, scratch, sizeof(scratch));
  const bool ok = write(&mb, &record);
  // A record that fails to serialize leaves n at 0, so the result is a bare four-byte header and
  // the caller gets no other sign of the failure.
  const size_t n = ok ? marl_buffer_length(&mb) : 0u;
  Bytes out(4 + n);
  out[0] = id;
  // Bit 0 marks the payload as little-endian; dispatch() picks the byte order of incoming payloads
  // from the same bit.
  out[1] = static_cast<uint8_t>(flags | 0x01);
  out[2] = static_cast<uint8_t>(n & 0xFF);
  out[3] = static_cast<uint8_t>(n >> 8);
  std::memcpy(out.data() + 4, scratch, n);
  return out;
}

// For payloads already laid out as bytes. The length field has 16 bits, low byte first, so 300
// bytes become 0x2C 0x01 and a payload may not exceed 65535 bytes.
inline Bytes raw_submessage(uint8_t id, uint8_t flags, const Bytes & payload)
{
  Bytes out(4 + payload.size());
  out[0] = id;
  out[1] = static_cast<uint8_t>(flags | 0x01);
  out[2] = static_cast<uint8_t>(payload.size() & 0xFF);
  out[3] = static_cast<uint8_t>(payload.size() >> 8);
  std::memcpy(out.data() + 4, payload.data(), payload.size());
  return out;
}

// Request and object ids go out high byte first, unlike the submessage length. Request 10 on
// object 0x0016 gives 00 0A 00 16.
inline Bytes request_bytes(uint16_t request_id, uint16_t object_raw)
{
  return {static_cast<uint8_t>(request_id >> 8), static_cast<uint8_t>(request_id & 0xFF),
    static_cast<uint8_t>(object_raw >> 8), static_cast<uint8_t>(object_raw & 0xFF)};
}

// How the client reaches the agent.
class Link
{
public:
  enum class Kind { udp, tcp, framed };

  static Link udp(uint16_t port) { return Link(Kind::udp, connect_socket(SOCK_DGRAM, port)); }
  static Link tcp(uint16_t port) { return Link(Kind::tcp, connect_socket(SOCK_STREAM, port)); }
  // Frames over a descriptor; the client's address 1, the agent's 0.
  static Link framed(int fd)
  {
    Link link(Kind::framed, fd);
    // The descriptor belongs to the caller, so the destructor must leave it open.
    link.owns_ = false;
    dax_init_framing_io(&link.codec_, 1);
    return link;
  }

  // The member initialisers run before the assignment, so the new object starts with fd_ at -1 and
  // has no descriptor of its own to lose.
  Link(Link && other) noexcept { *this = std::move(other); }
  Link & operator=(Link && other) noexcept
  {
    kind_ = other.kind_;
    fd_ = other.fd_;
    owns_ = other.owns_;
    codec_ = other.codec_;
    std::memcpy(frame_, other.frame_, sizeof(frame_));
    stream_ = std::move(other.stream_);
    // Ownership moves with the descriptor; without this the destructor of the moved-from Link
    // would close a socket still in use.
    other.fd_ = -1;
    return *this;
  }
  ~Link()
  {
    if (fd_ >= 0 && owns_) {
      ::close(fd_);
    }
  }

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Write results are discarded. On the reliable stream a lost message is recovered by the
  // HEARTBEAT and ACKNACK exchange; elsewhere the caller has to repeat it.
  void send(const Bytes & message)
  {
    if (kind_ == Kind::udp) {
      (void)::send(fd_, message.data(), message.size(), 0);
    } else if (kind_ == Kind::tcp) {
      // TCP has no message borders, so a two-byte length goes first, low byte first: a 300-byte
      // message is preceded by 2C 01. MSG_NOSIGNAL turns a closed peer into an error return
      // instead of a SIGPIPE that would end the test process.
      Bytes framed{static_cast<uint8_t>(message.size() & 0xFF), static_cast<uint8_t>(message.size() >> 8)};
      framed.insert(framed.end(), message.begin(), message.end());
      (void)::send(fd_, framed.data(), framed.size(), MSG_NOSIGNAL);
    } else {
      uint8_t error = 0;
      (void)dax_write_framed_msg(&codec_, &Link::write_fd, this, message.data(), message.size(), 0, &error);
    }
  }

  // One message within `timeout_ms`; false when none came.
  bool receive(Bytes & message, int timeout_ms)
  {
    if (kind_ == Kind::udp) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, timeout_ms) <= 0) {
        return false;
      }
      // Room for one datagram; recv() cuts off whatever exceeds 2048 bytes, and the resize below
      // trims the buffer to what came.
      message.resize(2048);
      const ssize_t n = ::recv(fd_, message.data(), message.size(), 0);
      if (n <= 0) {
        return false;
      }
      message.resize(static_cast<size_t>(n));
      return true;
    }
    if (kind_ == Kind::tcp) {
      const int64_t end = now_ms() + timeout_ms;
      while (true) {
        // The buffer is tried before the socket, because one recv() may bring several messages or
        // part of one. With 2C 01 in front, a message is handed out once 302 bytes are there, and
        // later bytes stay for the next call.
        if (stream_.size() >= 2) {
          const size_t length = static_cast<size_t>(stream_[0] | (stream_[1] << 8));
          if (stream_.size() >= 2 + length) {
            message.assign(stream_.begin() + 2, stream_.begin() + 2 + static_cast<long>(length));
            stream_.erase(stream_.begin(), stream_.begin() + 2 + static_cast<long>(length));
            return true;
          }
        }
        // The wait is worked out anew on each pass, so a message arriving in many small pieces
        // cannot stretch the call past its deadline.
        const int64_t left = end - now_ms();
        pollfd p{fd_, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) {
          return false;
        }
        uint8_t chunk[2048];
        const ssize_t n = ::recv(fd_, chunk, sizeof(chunk), 0);
        // Zero means the peer closed the connection. The call then returns at once instead of
        // waiting out the time.
        if (n <= 0) {
          return false;
        }
        stream_.insert(stream_.end(), chunk, chunk + n);
      }
    }
    uint8_t source = 0;
    int32_t timeout = timeout_ms;
    uint8_t error = 0;
    // The reader may return 0 before the time is up, for instance after part of a frame, so the
    // loop keeps its own deadline and passes the remaining time in again.
    const int64_t end = now_ms() + timeout_ms;
    while (true) {
      const uint16_t n = dax_read_framed_msg(&codec_, &Link::read_fd, this, frame_, sizeof(frame_), &source, &timeout, &error);
      if (n > 0) {
        message.assign(frame_, frame_ + n);
        return true;
      }
      timeout = static_cast<int32_t>(end - now_ms());
      if (timeout <= 0) {
        return false;
      }
    }
  }

private:
  Link(Kind kind, int fd)
  : kind_(kind), fd_(fd) {}

  static int connect_socket(int type, uint16_t port)
  {
    // Connecting a UDP socket only fixes its peer: send() and recv() then need no address, but
    // ok() says nothing about whether an agent listens. For TCP, connecting does need a listener.
    // Either way a failure yields -1, which ok() reports.
    const int fd = ::socket(AF_INET, type, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

  // Output callback of the framing codec; `argument` is the Link passed by send(). A failed write
  // is reported as 0 bytes with the error flag set.
  static size_t write_fd(void * argument, const uint8_t * buffer, size_t length, uint8_t * error)
  {
    const ssize_t n = ::write(static_cast<Link *>(argument)->fd_, buffer, length);
    *error = n < 0 ? 1 : 0;
    return n > 0 ? static_cast<size_t>(n) : 0u;
  }

  static size_t read_fd(void * argument, uint8_t * buffer, size_t length, int32_t timeout, uint8_t * error)
  {
    pollfd p{static_cast<Link *>(argument)->fd_, POLLIN, 0};
    *error = 0;
    // A negative time-out would make poll() wait forever, so it is taken as "do not wait".
    if (::poll(&p, 1, timeout < 0 ? 0 : timeout) <= 0) {
      return 0;
    }
    const ssize_t n = ::read(p.fd, buffer, length);
    return n > 0 ? static_cast<size_t>(n) : 0u;
  }

  Kind kind_ = Kind::udp;
  int fd_ = -1;
  bool owns_ = true;
  dax_frame_codec_t codec_{};
  uint8_t frame_[kMtu] = {};  // a frame cut by a time-out is finished on the next receive
  // TCP bytes received but not yet handed out, beginning at a length prefix.
  Bytes stream_;
};

// One DATA submessage, split by handle() according to the kind in the low bits of the object id.
struct Received
{
  uint16_t object_raw;   // the reader, requester or replier it came to
  uint16_t request_id;   // the request id of the standing READ_DATA
  uint8_t stream;
  Bytes data;            // the sample, request or reply bytes
  SampleIdentity identity{};  // requests: the identity to answer with
  uint16_t answered = 0;      // replies: the request id they answer
};

// One client session that runs on the caller's thread: receiving, acknowledging, resending and
// heartbeats happen only while a call such as spin_until() or await_status() is running. Call
// create_session() first, because the STATUS_AGENT it waits for resets the streams and drops
// whatever was queued before. Holding a Link, it can be moved but not copied.
class TestClient
{
public:
  TestClient(Link link, uint8_t session_id, uint32_t key)
  : link_(std::move(link)), session_id_(session_id)
  {
    // The key is stored high byte first, so 0x11223344 becomes 11 22 33 44; header(),
    // CREATE_CLIENT and the check in intake() all use these four bytes.
    key_[0] = static_cast<uint8_t>(key >> 24);
    key_[1] = static_cast<uint8_t>(key >> 16);
    key_[2] = static_cast<uint8_t>(key >> 8);
    key_[3] = static_cast<uint8_t>(key);
  }

  // ---- Sending --------------------------------------------------------------

  Bytes header(uint8_t stream, uint16_t seq, uint8_t session_id) const
  {
    // Session ids below 0x80 carry the client key in the header, which makes it 8 bytes long
    // instead of 4. intake() measures incoming headers by the same rule.
    Bytes h(session_id < 0x80 ? 8u : 4u);
    marl_buffer_t mb;
    marl_init_buffer(&mb, h.data(), h.size());
    EXPECT_TRUE(dax_serialize_message_header(&mb, session_id, stream, seq, key_));
    return h;
  }

  // Submessages start on a multiple of four within the message, so zero bytes fill the gap: a
  // 13-byte message grows to 16 before the next one is added. dispatch() skips the same padding on
  // input.
  static void append(Bytes & message, const Bytes & sub)
  {
    message.resize((message.size() + 3u) & ~size_t{3});
    message.insert(message.end(), sub.begin(), sub.end());
  }

  // Stream 0 has no sequence, so these messages can be repeated or lost without upsetting the
  // other streams. The session id is a parameter because CREATE_CLIENT goes out before the session
  // exists.
  void send_on_stream_zero(const Bytes & sub, uint8_t session_id)
  {
    Bytes m = header(0, 0, session_id);
    append(m, sub);
    link_.send(m);
  }

  void send_best_effort(const Bytes & sub)
  {
    // The counter starts at 0xFFFF and is raised before use, so the first message has number 0.
    Bytes m = header(kBestEffort, ++best_effort_seq_, session_id_);
    append(m, sub);
    link_.send(m);
  }

  // Queues submessages on the reliable stream, all in one message when they
  // fit, as FRAGMENTs when one does not.
  void send_reliable(const std::vector<Bytes> & subs)
  {
    // Space left after the header: 504 bytes for a session id below 0x80, 508 otherwise.
    const size_t body = kMtu - header(kReliable, 0, session_id_).size();
    Bytes batch;
    for (const Bytes & sub : subs) {
      // The batch is counted with the padding append() will add. At 504 bytes of space, a batch of
      // 300 and a submessage of 210 make 510, so the batch is closed and the submessage starts a
      // new one.
      if (!batch.empty() && ((batch.size() + 3u) & ~size_t{3}) + sub.size() > body) {
        pending_.push_back(batch);
        batch.clear();
      }
      if (sub.size() + 4u > body) {
        // The open batch has to be queued before the fragments, or submessages would reach the
        // agent out of order.
        if (!batch.empty()) {
          pending_.push_back(batch);
          batch.clear();
        }
        // Four bytes are kept for the FRAGMENT header. With 504 bytes of space a chunk is 500, so
        // a 1200-byte submessage travels as 500, 500 and 200, the last one flagged.
        const size_t chunk = body - 4u;
        for (size_t at = 0; at < sub.size(); at += chunk) {
          const size_t end = std::min(sub.size(), at + chunk);
          const bool last = end == sub.size();
          pending_.push_back(raw_submessage(DAX_SUBMSG_ID_FRAGMENT, last ? DAX_FLAG_LAST_FRAGMENT : 0,
            Bytes(sub.begin() + static_cast<long>(at), sub.begin() + static_cast<long>(end))));
        }
        continue;
      }
      append(batch, sub);
    }
    if (!batch.empty()) {
      pending_.push_back(batch);
    }
    // Sends only what the window allows. The rest leaves when ACKNACKs are handled, so the caller
    // has to keep spinning until confirmed().
    pump();
  }

  void send_reliable(const Bytes & sub) { send_reliable(std::vector<Bytes>{sub}); }

  // The first id given out is 10. Id 2 is thus free for delete_session(), and 0 can mean "none" in
  // write_data() and start_reading().
  uint16_t next_request() { return ++last_request_; }

  // ---- Session and entities -------------------------------------------------

  Bytes create_client_submessage(uint16_t mtu = kMtu - 4) const
  {
    CREATE_CLIENT_Payload p{};
    std::memcpy(p.client_representation.xrce_cookie.data, "XRCE", 4);
    p.client_representation.xrce_version.data[0] = 1;
    std::memcpy(p.client_representation.client_key.data, key_, 4);
    p.client_representation.session_id = session_id_;
    p.client_representation.mtu = mtu;
    return submessage(DAX_SUBMSG_ID_CREATE_CLIENT, 0, p, dax_serialize_CREATE_CLIENT_Payload);
  }

  // Sends CREATE_CLIENT until a STATUS_AGENT comes; its status, 0xFF for none.
  uint8_t create_session(int attempts = 20)
  {
    // Cleared first, so that a status from an earlier call cannot end the loop before a new answer
    // comes.
    agent_status_ = 0xFF;
    for (int i = 0; i < attempts && agent_status_ == 0xFF; ++i) {
      // Only the top bit of the session id is kept: 0x81 is sent under 0x80, and 0x01 under 0x00,
      // which has the key in its header. The answer must still carry the real session id to pass
      // intake(). With the defaults the loop gives up after about two seconds.
      send_on_stream_zero(create_client_submessage(), session_id_ & 0x80);
      spin_until([&] {return agent_status_ != 0xFF;}, 100);
    }
    return agent_status_;
  }

  uint8_t delete_session(int attempts = 20)
  {
    // Request id 2 on object 0xFFFE, which stands for the client itself. Sent on stream 0, it
    // needs no working reliable stream; it is simply repeated until a status comes, and 0xFF is
    // returned if none does.
    DELETE_Payload p{};
    p.base.request_id.data[1] = 2;
    p.base.object_id.data[0] = 0xFF;
    p.base.object_id.data[1] = 0xFE;
    // A status left by an earlier deletion would otherwise be taken for the answer to this one.
    statuses_.erase(2);
    for (int i = 0; i < attempts && statuses_.count(2) == 0; ++i) {
      send_on_stream_zero(submessage(DAX_SUBMSG_ID_DELETE, 0, p, dax_serialize_DELETE_Payload), session_id_);
      spin_until([&] {return statuses_.count(2) != 0;}, 100);
    }
    return statuses_.count(2) != 0 ? statuses_[2] : 0xFF;
  }

  // Serializes a record into the byte sequence an object representation carries. The record has to
  // fit b.data, as the serializer's result is not passed on.
  template<typename R>
  static BinarySequence_t blob(const R & record, bool (* write)(marl_buffer_t *, const R *))
  {
    BinarySequence_t b{};
    marl_buffer_t mb;
    marl_init_buffer(&mb, b.data, sizeof(b.data));
    (void)write(&mb, &record);
    b.size = static_cast<uint32_t>(marl_buffer_length(&mb));
    return b;
  }

  // CREATE submessages in binary form; the request id goes to `*request`.
  Bytes create(uint16_t raw, const ObjectVariant & variant, uint8_t mode, uint16_t * request)
  {
    CREATE_Payload p{};
    // Each call takes a new request id. Nothing is sent here, so a test can put several CREATEs
    // into one send_reliable() call and await each id afterwards.
    const uint16_t id = next_request();
    p.base.request_id.data[0] = static_cast<uint8_t>(id >> 8);
    p.base.request_id.data[1] = static_cast<uint8_t>(id & 0xFF);
    p.base.object_id.data[0] = static_cast<uint8_t>(raw >> 8);
    p.base.object_id.data[1] = static_cast<uint8_t>(raw & 0xFF);
    p.object_representation = variant;
    *request = id;
    return submessage(DAX_SUBMSG_ID_CREATE, mode, p, dax_serialize_CREATE_Payload);
  }

  static ObjectId oid(uint16_t raw)
  {
    ObjectId o;
    o.data[0] = static_cast<uint8_t>(raw >> 8);
    o.data[1] = static_cast<uint8_t>(raw & 0xFF);
    return o;
  }

  static ObjectVariant participant_variant()
  {
    ObjectVariant v{};
    v.kind = DAX_KIND_PARTICIPANT;
    OBJK_DomainParticipant_Binary b{};
    v.participant.base.representation.format = 3;
    v.participant.base.representation.binary_representation = blob(b, dax_serialize_OBJK_DomainParticipant_Binary);
    return v;
  }

  static ObjectVariant topic_variant(uint16_t participant, const char * name, const char * type)
  {
    ObjectVariant v{};
    v.kind = DAX_KIND_TOPIC;
    OBJK_Topic_Binary b{};
    // The record wants non-const pointers. blob() writes the text out at once, so both strings
    // need to live only until this function returns.
    b.topic_name = const_cast<char *>(name);
    b.optional_type_identifier = true;
    b.type_identifier = const_cast<char *>(type);
    v.topic.base.representation.format = 3;
    v.topic.base.representation.binary_representation = blob(b, dax_serialize_OBJK_Topic_Binary);
    v.topic.participant_id = oid(participant);
    return v;
  }

  static ObjectVariant group_variant(uint8_t kind, uint16_t participant)
  {
    ObjectVariant v{};
    v.kind = kind;
    // Any kind other than publisher is built as a subscriber, though v.kind keeps the value passed
    // in.
    if (kind == DAX_KIND_PUBLISHER) {
      OBJK_Publisher_Binary b{};
      v.publisher.base.representation.format = 3;
      v.publisher.base.representation.binary_representation = blob(b, dax_serialize_OBJK_Publisher_Binary);
      v.publisher.participant_id = oid(participant);
    } else {
      OBJK_Subscriber_Binary b{};
      v.subscriber.base.representation.format = 3;
      v.subscriber.base.representation.binary_representation = blob(b, dax_serialize_OBJK_Subscriber_Binary);
      v.subscriber.participant_id = oid(participant);
    }
    return v;
  }

  static ObjectVariant endpoint_variant(uint8_t kind, uint16_t parent, uint16_t topic)
  {
    ObjectVariant v{};
    v.kind = kind;
    // The writer record is filled for both kinds; a reader copies its topic and base QoS, so
    // writers and readers made here have matching settings. `parent` is the publisher for a writer
    // and the subscriber for a reader.
    OBJK_DataWriter_Binary b{};
    b.topic_id = oid(topic);
    b.optional_qos = true;
    b.qos.base.qos_flags = 0x0B;
    b.qos.base.optional_history_depth = true;
    b.qos.base.history_depth = 10;
    if (kind == DAX_KIND_DATAWRITER) {
      v.data_writer.base.representation.format = 3;
      v.data_writer.base.representation.binary_representation = blob(b, dax_serialize_OBJK_DataWriter_Binary);
      v.data_writer.publisher_id = oid(parent);
    } else {
      OBJK_DataReader_Binary r{};
      r.topic_id = b.topic_id;
      r.optional_qos = true;
      r.qos.base = b.qos.base;
      v.data_reader.base.representation.format = 3;
      v.data_reader.base.representation.binary_representation = blob(r, dax_serialize_OBJK_DataReader_Binary);
      v.data_reader.subscriber_id = oid(parent);
    }
    return v;
  }

  static ObjectVariant service_variant(uint8_t kind, uint16_t participant, const char * service)
  {
    ObjectVariant v{};
    v.kind = kind;
    // One record layout serves requester and replier. Types and topic names are fixed, so a
    // requester and a replier made here always share the same two topics, whatever the service
    // name.
    OBJK_Requester_Binary b{};
    b.service_name = const_cast<char *>(service);
    b.request_type = const_cast<char *>("example::srv::dds_::Add_Request_");
    b.reply_type = const_cast<char *>("example::srv::dds_::Add_Response_");
    b.optional_request_topic_name = true;
    b.request_topic_name = const_cast<char *>("zq/addRequest");
    b.optional_reply_topic_name = true;
    b.reply_topic_name = const_cast<char *>("zr/addReply");
    OBJK_Representation3Formats & r = kind == DAX_KIND_REQUESTER ?
      v.requester.base.representation : v.replier.base.representation;
    r.format = 3;
    r.binary_representation = blob(b, dax_serialize_OBJK_Requester_Binary);
    (kind == DAX_KIND_REQUESTER ? v.requester.participant_id : v.replier.participant_id) = oid(participant);
    return v;
  }

  // Creates one entity on the reliable stream and waits for its status.
  uint8_t create_entity(uint16_t raw, const ObjectVariant & variant, uint8_t mode = 0x06)
  {
    uint16_t request = 0;
    send_reliable(create(raw, variant, mode, &request));
    return await_status(request);
  }

  Bytes read_data(uint16_t reader_raw, uint8_t stream, uint16_t * request, bool unlimited = true)
  {
    READ_DATA_Payload p{};
    const uint16_t id = next_request();
    *request = id;
    p.base.request_id.data[0] = static_cast<uint8_t>(id >> 8);
    p.base.request_id.data[1] = static_cast<uint8_t>(id & 0xFF);
    p.base.object_id = oid(reader_raw);
    // The stream on which the samples should come back; Received::stream shows the one they really
    // used.
    p.read_specification.preferred_stream_id = stream;
    p.read_specification.optional_delivery_ctrl = unlimited;
    p.read_specification.delivery_ctrl.max_samples = 0xFFFF;
    return submessage(DAX_SUBMSG_ID_READ_DATA, 0, p, dax_serialize_READ_DATA_Payload);
  }

  // A standing read on `stream`; its request id.
  uint16_t start_reading(uint16_t reader_raw, uint8_t stream)
  {
    uint16_t request = 0;
    send_reliable(read_data(reader_raw, stream, &request));
    return await_status(request) == 0 ? request : 0;
  }

  Bytes write_data(uint16_t writer_raw, const Bytes & data, uint16_t request_id = 0)
  {
    // A request_id of 0 draws a new one; a fixed id lets a test match a later reply through
    // Received::answered. The data follows the four id bytes unchanged: request 12 on writer
    // 0x0015 begins 00 0C 00 15.
    Bytes payload = request_bytes(request_id != 0 ? request_id : next_request(), writer_raw);
    payload.insert(payload.end(), data.begin(), data.end());
    return raw_submessage(DAX_SUBMSG_ID_WRITE_DATA, 0, payload);
  }

  Bytes reply_data(uint16_t replier_raw, const SampleIdentity & identity, const Bytes & data)
  {
    // A serialized SampleIdentity takes 24 bytes and stands between the ids and the reply data,
    // the same layout handle() takes apart for a replier.
    uint8_t encoded[24];
    marl_buffer_t mb;
    marl_init_buffer(&mb, encoded, sizeof(encoded));
    EXPECT_TRUE(dax_serialize_SampleIdentity(&mb, &identity));
    Bytes payload = request_bytes(next_request(), replier_raw);
    payload.insert(payload.end(), encoded, encoded + 24);
    payload.insert(payload.end(), data.begin(), data.end());
    return raw_submessage(DAX_SUBMSG_ID_WRITE_DATA, 0, payload);
  }

  // ---- Receiving ------------------------------------------------------------

  uint8_t await_status(uint16_t request, int timeout_ms = 3000)
  {
    spin_until([&] {return statuses_.count(request) != 0;}, timeout_ms);
    return statuses_.count(request) != 0 ? statuses_[request] : 0xFF;
  }

  // Runs the session until `done` or the time-out; true when done.
  bool spin_until(const std::function<bool()> & done, int timeout_ms)
  {
    const int64_t end = now_ms() + timeout_ms;
    // The condition is tested before the clock, so a condition that already holds succeeds even
    // with a time-out of 0, and one met by the last message still counts.
    while (!done()) {
      const int64_t left = end - now_ms();
      if (left <= 0) {
        return false;
      }
      Bytes message;
      // Waits at most 20 ms at a time, so heartbeat() gets its turn and `done` is tested again
      // even when the agent is silent.
      if (link_.receive(message, static_cast<int>(std::min<int64_t>(left, 20)))) {
        intake(message);
      }
      heartbeat();
    }
    return true;
  }

  // Also true when nothing was ever sent and just after a stream reset, since both queues are then
  // empty.
  bool confirmed() const { return in_flight_.empty() && pending_.empty(); }

  // Grows in the order of delivery and is not emptied by the client, not even by a new session; a
  // test clears it when it needs to.
  std::vector<Received> samples;
  std::vector<Bytes> raw_messages;  // every message received, as it came
  std::map<uint16_t, uint8_t> & statuses() { return statuses_; }
  uint8_t agent_status() const { return agent_status_; }
  bool got_info = false;
  INFO_Payload info{};
  bool got_time = false;
  TIMESTAMP_REPLY_Payload time_reply{};
  // Taken from system_clock in nanoseconds, unlike the steady milliseconds of now_ms().
  int64_t time_reply_received_ns = 0;
  size_t acknacks_received = 0;
  size_t heartbeats_received = 0;
  Link & link() { return link_; }
  uint8_t session_id() const { return session_id_; }

  void intake(const Bytes & message)
  {
    // Recorded before any check, so messages for another session or too short to parse appear here
    // too.
    raw_messages.push_back(message);
    if (message.size() < 4) {
      return;
    }
    const size_t hlen = message[0] < 0x80 ? 8u : 4u;
    if (message.size() < hlen || message[0] != session_id_ ||
      (hlen == 8u && std::memcmp(message.data() + 4, key_, 4) != 0))
    {
      return;
    }
    const uint8_t stream = message[1];
    const uint16_t seq = static_cast<uint16_t>(message[2] | (message[3] << 8));
    const Bytes body(message.begin() + static_cast<long>(hlen), message.end());
    if (stream == 0) {
      dispatch(body, hlen, stream, false);
    } else if (stream < 0x80) {
      // The difference is taken modulo 65536, so numbering may wrap: after 0xFFFF, number 0 gives
      // 1 and is accepted. After 7, number 5 gives 0xFFFE and is dropped as late or repeated. Gaps
      // are passed over without a resend.
      const uint16_t d = static_cast<uint16_t>(seq - best_effort_in_);
      if (d != 0 && d < 0x8000) {
        best_effort_in_ = seq;
        dispatch(body, hlen, stream, false);
      }
    } else {
      if (newer(seq, announced_)) {
        announced_ = seq;
      }
      // Messages 1 to 16 ahead are kept and handed on once the gap before them closes. With 4
      // handled, 6 is stored; when 5 comes, both are dispatched in order. Older or repeated
      // messages give 0 or a large value and are not stored.
      const uint16_t ahead = static_cast<uint16_t>(seq - handled_);
      if (ahead != 0 && ahead <= 16 && stored_.count(seq) == 0) {
        stored_[seq] = body;
        while (stored_.count(static_cast<uint16_t>(handled_ + 1))) {
          // handled_ moves on before dispatching, so an ACKNACK sent from within already counts
          // this message. It is copied and removed first because a STATUS_AGENT inside would clear
          // stored_.
          handled_ = static_cast<uint16_t>(handled_ + 1);
          Bytes next = stored_[handled_];
          stored_.erase(handled_);
          dispatch(next, hlen, stream, false);
        }
      }
      // Sent for duplicates as well: a repeat may mean that the earlier ACKNACK was lost.
      send_acknack();
    }
  }

private:
  // Compares within half the number range, so order survives the wrap: 2 is newer than 0xFFFF
  // (difference 3), but not the other way round (0xFFFD).
  static bool newer(uint16_t a, uint16_t b)
  {
    const uint16_t d = static_cast<uint16_t>(a - b);
    return d != 0 && d < 0x8000;
  }

  void pump()
  {
    // Numbers are given out here and not when queuing, so in_flight_ holds consecutive messages
    // and its front is number acked_ + 1. The ACKNACK handler finds messages by position and
    // depends on this.
    while (!pending_.empty() && in_flight_.size() < kClientWindow) {
      reliable_seq_ = static_cast<uint16_t>(reliable_seq_ + 1);
      Bytes m = header(kReliable, reliable_seq_, session_id_);
      append(m, pending_.front());
      pending_.pop_front();
      // The finished message is kept, header included, so a resend repeats the same bytes under
      // the same number.
      in_flight_.push_back(m);
      link_.send(m);
      next_heartbeat_ = now_ms() + 20;
    }
  }

  void heartbeat()
  {
    // Sent at most every 20 ms while output is unconfirmed. It covers the loss of the last
    // message, which no later message would reveal.
    if (in_flight_.empty() || now_ms() < next_heartbeat_) {
      return;
    }
    HEARTBEAT_Payload p{};
    // With acked_ at 4 and reliable_seq_ at 7 this announces 5 to 7.
    p.first_unacked_seq_nr = static_cast<uint16_t>(acked_ + 1);
    p.last_unacked_seq_nr = reliable_seq_;
    p.stream_id = kReliable;
    send_on_stream_zero(submessage(DAX_SUBMSG_ID_HEARTBEAT, 0, p, dax_serialize_HEARTBEAT_Payload), session_id_);
    next_heartbeat_ = now_ms() + 20;
  }

  void send_acknack()
  {
    ACKNACK_Payload p{};
    p.first_unacked_seq_num = static_cast<uint16_t>(handled_ + 1);
    uint16_t bitmap = 0;
    // Bit i stands for first + i and is set when that message was announced but is not stored.
    // With 4 handled, 8 announced and 6 stored, the first is 5 and the bits for 5, 7 and 8 give
    // 0x000D. With nothing missing the bitmap is 0 and the ACKNACK only confirms.
    for (uint16_t i = 0; i < 16; ++i) {
      const uint16_t s = static_cast<uint16_t>(p.first_unacked_seq_num + i);
      if (newer(s, announced_)) {
        break;
      }
      if (stored_.count(s) == 0) {
        bitmap = static_cast<uint16_t>(bitmap | (1u << i));
      }
    }
    // The bitmap is written high byte first, and the ACKNACK handler reads the agent's in the same
    // order.
    p.nack_bitmap[0] = static_cast<uint8_t>(bitmap >> 8);
    p.nack_bitmap[1] = static_cast<uint8_t>(bitmap & 0xFF);
    p.stream_id = kReliable;
    send_on_stream_zero(submessage(DAX_SUBMSG_ID_ACKNACK, 0, p, dax_serialize_ACKNACK_Payload), session_id_);
  }

  void dispatch(const Bytes & body, size_t origin, uint8_t stream, bool joined)
  {
    size_t pos = 0;
    while (true) {
      // Alignment counts from the start of the message, not of the body, hence `origin`. With an
      // 8-byte header, position 13 becomes 24 - 8 = 16.
      pos = ((origin + pos + 3) & ~size_t{3}) - origin;
      if (pos + 4 > body.size()) {
        return;
      }
      const uint8_t id = body[pos];
      const uint8_t flags = body[pos + 1];
      const size_t length = static_cast<size_t>(body[pos + 2] | (body[pos + 3] << 8));
      pos += 4;
      // A length that runs past the body ends the walk; submessages before it have already been
      // handled.
      if (pos + length > body.size()) {
        return;
      }
      Bytes payload(body.begin() + static_cast<long>(pos), body.begin() + static_cast<long>(pos + length));
      marl_buffer_t mb;
      // The payload is a copy in its own buffer, so its place in the message is passed along to
      // keep the deserializer's field alignment right.
      marl_init_buffer_origin_offset_endian(&mb, payload.data(), payload.size(), origin + pos, 0,
        (flags & 1) ? MARL_LITTLE_ENDIANNESS : MARL_BIG_ENDIANNESS);
      handle(id, flags, payload, mb, stream, joined);
      pos += length;
    }
  }

  void handle(uint8_t id, uint8_t flags, const Bytes & payload, marl_buffer_t & mb, uint8_t stream, bool joined)
  {
    switch (id) {
      case DAX_SUBMSG_ID_STATUS_AGENT: {
        STATUS_AGENT_Payload p{};
        if (dax_deserialize_STATUS_AGENT_Payload(&mb, &p)) {
          agent_status_ = p.result.status;
          // The streams restart whatever the status says, matching an agent that begins the
          // session anew.
          reset_streams();
        }
        break;
      }
      case DAX_SUBMSG_ID_STATUS: {
        STATUS_Payload p{};
        if (dax_deserialize_STATUS_Payload(&mb, &p)) {
          const uint16_t r = static_cast<uint16_t>((p.base.related_request.request_id.data[0] << 8) |
            p.base.related_request.request_id.data[1]);
          statuses_[r] = p.base.result.status;
        }
        break;
      }
      case DAX_SUBMSG_ID_INFO: {
        INFO_Payload p{};
        if (dax_deserialize_INFO_Payload(&mb, &p)) {
          info = p;
          got_info = true;
        }
        break;
      }
      case DAX_SUBMSG_ID_TIMESTAMP_REPLY: {
        TIMESTAMP_REPLY_Payload p{};
        if (dax_deserialize_TIMESTAMP_REPLY_Payload(&mb, &p)) {
          time_reply = p;
          got_time = true;
          time_reply_received_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::system_clock::now().time_since_epoch()).count();
        }
        break;
      }
      case DAX_SUBMSG_ID_DATA: {
        // Too short for the request and object ids, so it is skipped without a trace in samples.
        if (payload.size() < 4) {
          break;
        }
        Received s{};
        s.request_id = static_cast<uint16_t>((payload[0] << 8) | payload[1]);
        s.object_raw = static_cast<uint16_t>((payload[2] << 8) | payload[3]);
        s.stream = stream;
        size_t at = 4;
        if ((s.object_raw & 0xF) == DAX_KIND_REPLIER && payload.size() >= 28) {
          marl_buffer_t id_mb;
          // The buffer takes a non-const pointer while `payload` is const, so the 24 identity
          // bytes are copied.
          Bytes copy(payload.begin() + 4, payload.begin() + 28);
          marl_init_buffer(&id_mb, copy.data(), copy.size());
          EXPECT_TRUE(dax_deserialize_SampleIdentity(&id_mb, &s.identity));
          at = 28;
        } else if ((s.object_raw & 0xF) == DAX_KIND_REQUESTER && payload.size() >= 8) {
          // A reply starts with four more bytes, of which the first two name the request: 00 0C
          // gives 12. The reply itself begins at offset 8.
          s.answered = static_cast<uint16_t>((payload[4] << 8) | payload[5]);
          at = 8;
        }
        s.data.assign(payload.begin() + static_cast<long>(at), payload.end());
        samples.push_back(s);
        break;
      }
      case DAX_SUBMSG_ID_ACKNACK: {
        ACKNACK_Payload p{};
        if (!dax_deserialize_ACKNACK_Payload(&mb, &p) || p.stream_id != kReliable) {
          break;
        }
        ++acknacks_received;
        const uint16_t acked = static_cast<uint16_t>(p.first_unacked_seq_num - 1);
        // How many messages are newly confirmed. With acked_ at 4 and 5 to 7 in flight, a first
        // unacked of 7 gives 2 and leaves only 7. A stale first unacked of 4 gives 0xFFFF, more
        // than are in flight, and confirms nothing.
        const uint16_t count = static_cast<uint16_t>(acked - acked_);
        if (count <= in_flight_.size()) {
          in_flight_.erase(in_flight_.begin(), in_flight_.begin() + count);
          acked_ = acked;
        }
        const uint16_t bitmap = static_cast<uint16_t>((p.nack_bitmap[0] << 8) | p.nack_bitmap[1]);
        for (uint16_t i = 0; i < 16; ++i) {
          // Turns bit i into a position in in_flight_, after the confirmed messages are gone. With
          // acked_ at 6 and a first unacked of 7, bit 0 is position 0; numbers already confirmed
          // wrap to large values and fail the size test.
          const uint16_t index = static_cast<uint16_t>(p.first_unacked_seq_num + i - acked_ - 1);
          if ((bitmap & (1u << i)) && index < in_flight_.size()) {
            link_.send(in_flight_[index]);
          }
        }
        // Comes after the confirmed messages are removed, since that is what opens the window for
        // pending ones.
        pump();
        break;
      }
      case DAX_SUBMSG_ID_HEARTBEAT: {
        HEARTBEAT_Payload p{};
        if (dax_deserialize_HEARTBEAT_Payload(&mb, &p) && p.stream_id == kReliable) {
          ++heartbeats_received;
          // Raising announced_ lets the ACKNACK name messages that never arrived. The answer goes
          // out even if nothing is missing, so the agent can stop its heartbeats.
          if (newer(p.last_unacked_seq_nr, announced_)) {
            announced_ = p.last_unacked_seq_nr;
          }
          send_acknack();
        }
        break;
      }
      case DAX_SUBMSG_ID_FRAGMENT:
        // Fragments count only on a reliable stream, where they come in order, and a FRAGMENT
        // inside joined content is ignored, which bounds the recursion.
        if (joined || stream < 0x80) {
          break;
        }
        fragments_.insert(fragments_.end(), payload.begin(), payload.end());
        if (flags & DAX_FLAG_LAST_FRAGMENT) {
          Bytes content;
          // Emptying fragments_ before dispatching leaves it ready for the next set, and keeps the
          // content alive if handling it resets the streams.
          content.swap(fragments_);
          // Joined content is a submessage with its own header but no message header, so alignment
          // starts at 0.
          dispatch(content, 0, stream, true);
        }
        break;
      default: break;
    }
  }

  void reset_streams()
  {
    // 0xFFFF stands for "before the first", as adding one wraps to 0. Both directions must restart
    // together with the agent's; statuses, samples and the request counter are kept.
    reliable_seq_ = 0xFFFF;
    acked_ = 0xFFFF;
    best_effort_seq_ = 0xFFFF;
    in_flight_.clear();
    pending_.clear();
    handled_ = 0xFFFF;
    announced_ = 0xFFFF;
    best_effort_in_ = 0xFFFF;
    stored_.clear();
    fragments_.clear();
  }

  Link link_;
  uint8_t session_id_;
  uint8_t key_[4];
  uint16_t last_request_ = 9;
  uint8_t agent_status_ = 0xFF;
  std::map<uint16_t, uint8_t> statuses_;
  // Reliable output.
  uint16_t reliable_seq_ = 0xFFFF;
  // Last message confirmed by the agent; reliable_seq_ minus this, modulo 65536, is the size of
  // in_flight_.
  uint16_t acked_ = 0xFFFF;
  std::deque<Bytes> in_flight_;
  // Message bodies without header or number, waiting for room in the window.
  std::deque<Bytes> pending_;
  int64_t next_heartbeat_ = 0;
  uint16_t best_effort_seq_ = 0xFFFF;
  // Reliable and best-effort input.
  uint16_t handled_ = 0xFFFF;
  // Highest number known to exist, from a message or a HEARTBEAT; handled_ is the last one
  // dispatched, and the numbers between them are stored or missing.
  uint16_t announced_ = 0xFFFF;
  uint16_t best_effort_in_ = 0xFFFF;
  std::map<uint16_t, Bytes> stored_;
  // Payloads of the fragments so far, joined in order until the one with the last flag.
  Bytes fragments_;
};

}  // namespace agent_test

#endif  // DAXWIRE_AGENT__TEST__TEST_CLIENT_HPP_
