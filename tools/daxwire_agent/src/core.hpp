// The agent's protocol engine: sessions, streams, entities and routing. It
// knows no sockets: datagrams come in through handle_datagram with an opaque
// peer name, and everything it sends goes out through the send function it
// was given, addressed to such a name. Not thread-safe; the caller locks.

#ifndef DAXWIRE_AGENT__SRC__CORE_HPP_
#define DAXWIRE_AGENT__SRC__CORE_HPP_

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "daxwire_agent/agent.h"
#include "streams.hpp"
#include "wire.hpp"

namespace daxwire_agent_detail
{

// Sessions and entities the agent holds at most; more are refused.
constexpr size_t kMaxSessions = 256u;
constexpr size_t kMaxObjectsPerSession = 1024u;
// Entries of the submessage log kept (the oldest go first).
constexpr size_t kMaxLogEntries = 1u << 16;

struct Object
{
  uint16_t raw = 0;          // 12-bit id and kind, as on the wire
  uint8_t kind = 0;
  uint16_t parent = 0;       // raw id of the participant, publisher or subscriber
  uint8_t format = 0;        // 1 reference, 2 XML, 3 binary
  Bytes representation;      // the object variant's bytes after the kind, for reuse checks
  std::string text;          // reference or XML text
  // Binary topics: name and type; data writers and readers: their topic.
  std::string topic_name;
  std::string type_name;
  uint16_t topic = 0;
  // Requesters and repliers.
  std::string service_name;
  std::string request_type;
  std::string reply_type;
  // Standing READ_DATA of a data reader, requester or replier.
  bool reading = false;
  uint16_t read_request = 0;
  uint8_t read_stream = 0;
  uint16_t read_remaining = 0;  // 0xFFFF: unlimited
};

struct Session
{
  uint32_t serial = 0;  // unique for the agent's life; names the session in GUIDs
  uint8_t id = 0;
  Key key{};
  std::string peer;
  size_t mtu = kTransportMtu;
  std::map<uint8_t, BestEffortInput> best_effort_in;
  std::map<uint8_t, ReliableInput> reliable_in;
  std::map<uint8_t, BestEffortOutput> best_effort_out;
  std::map<uint8_t, ReliableOutput> reliable_out;
  std::map<uint16_t, Object> objects;
};

class Core
{
public:
  using SendFn = std::function<void(const std::string & peer, const Bytes & message)>;
  using LineFn = std::function<void(const std::string & line)>;

  explicit Core(SendFn send);

  void handle_datagram(const std::string & peer, const uint8_t * data, size_t size, int64_t now_ms);
  // Sends due heartbeats; returns when the next one is due (kNever: none).
  int64_t tick(int64_t now_ms);
  // A connection went away: its sessions end.
  void peer_closed(const std::string & peer);

  void set_line_sink(LineFn sink) { line_ = std::move(sink); }
  void set_creation_status(uint8_t kind, uint8_t status);
  void set_clock_offset(int64_t offset_ns) { clock_offset_ns_ = offset_ns; }
  void set_acknack_only_on_heartbeat(bool only) { acknack_only_on_heartbeat_ = only; }
  // Slots of history of the clients' reliable input streams: bounds the
  // messages in flight to a client on each stream.
  void set_client_input_history(uint16_t slots) { client_input_history_ = slots; }
  // Slots of history of the clients' reliable output streams: a client's
  // fragments are acknowledged every half of them.
  void set_client_output_history(uint16_t slots) { client_output_history_ = slots; }
  // Where discovery answers say the agent listens (none: no locator).
  void set_locator(const uint8_t address[4], uint16_t port);
  void send_raw_to_all(const Bytes & bytes);

  const std::deque<daxwire_agent_log_entry_t> & log() const { return log_; }
  void clear_log() { log_.clear(); }
  size_t session_count() const { return sessions_.size(); }
  size_t object_count() const;

private:
  struct Context
  {
    Session * session;
    std::string peer;
    uint8_t session_id;
    Key key;
    uint8_t stream_raw;
    uint16_t seq;
    int64_t now_ms;
    int64_t receive_time_ns;
  };

  // Message intake and dispatch.
  Session * find_session(const std::string & peer, uint8_t session_id, const Key & key);
  void dispatch(Context & ctx, const uint8_t * bytes, size_t size, size_t origin, bool fragment);
  void record(const Context & ctx, const Submessage & sub);
  void on_create_client(Context & ctx, const Submessage & sub);
  void on_get_info(Context & ctx, const Submessage & sub);
  void on_timestamp(Context & ctx, const Submessage & sub);
  void on_acknack(Context & ctx, const Submessage & sub);
  void on_heartbeat(Context & ctx, const Submessage & sub);
  void on_fragment(Context & ctx, const Submessage & sub);
  void on_create(Context & ctx, const Submessage & sub);
  void on_delete(Context & ctx, const Submessage & sub);
  void on_read_data(Context & ctx, const Submessage & sub);
  void on_write_data(Context & ctx, const Submessage & sub);

  // Entities (entities.cpp).
  uint8_t create_object(Session & session, uint16_t raw, uint8_t flags, const Submessage & sub);
  bool parse_binary(Object & object, const uint8_t * blob, size_t size, marl_endianness_t order);
  uint8_t check_references(const Session & session, const Object & object) const;
  void delete_object(Session & session, uint16_t raw);
  void route_sample(Session & from, const Object & writer, const uint8_t * data, size_t size);
  void route_request(
    Session & from, const Object & requester, uint16_t request_id, const uint8_t * data,
    size_t size);
  void route_reply(Session & from, marl_buffer_t * mb, const uint8_t * data, size_t size);
  void deliver(Session & to, Object & reader, const Bytes & content);

  // Output.
  void reply_status(Context & ctx, const BaseObjectRequest & request, uint8_t status);
  void send_direct(const Context & ctx, const Unit & unit);
  void enqueue(Session & session, uint8_t stream_raw, Unit unit);
  void flush(Session & session);
  void pump(Session & session, uint8_t stream_raw, ReliableOutput & out);
  void send_acknack(Session & session, uint8_t stream_raw);
  void send_message(const std::string & peer, const Bytes & message);
  void end_session(Session * session, const char * why);
  void say(const std::string & line);

  int64_t agent_time_ns() const;

  SendFn send_;
  LineFn line_;
  std::vector<std::unique_ptr<Session>> sessions_;
  uint32_t next_serial_ = 1;
  std::map<uint8_t, uint8_t> creation_status_;  // kind (0: any) -> status
  int64_t clock_offset_ns_ = 0;
  bool acknack_only_on_heartbeat_ = false;
  uint16_t client_input_history_ = kDefaultClientHistory;
  uint16_t client_output_history_ = kDefaultClientHistory;
  bool has_locator_ = false;
  uint8_t locator_address_[4] = {0, 0, 0, 0};
  uint16_t locator_port_ = 0;
  std::deque<daxwire_agent_log_entry_t> log_;
  int64_t now_ms_ = 0;
  // Destinations for the strings of received records (each reader needs 512
  // bytes behind every string pointer).
  char strings_[16][DAX_STRING_CAPACITY];
};

}  // namespace daxwire_agent_detail

#endif  // DAXWIRE_AGENT__SRC__CORE_HPP_
