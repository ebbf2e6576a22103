// Message intake, the session-level submessages and the output streams.

#include "core.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform.hpp"

namespace daxwire_agent_detail
{

namespace
{
// Turns datagrams into session state changes and outgoing messages. handle_datagram parses the
// header into a Context, finds the session and applies the stream's rules; dispatch then walks the
// submessages, logging each before its handler runs. Handlers answer at once through send_direct,
// or queue units with enqueue that flush and pump pack into numbered messages once the datagram is
// done. Reliable messages stay in flight until an ACKNACK releases them, and tick sends heartbeats
// for them meanwhile. The handlers share ctx.session, which must be cleared before its session is
// destroyed, because dispatch and handle_datagram compare it to notice that a session ended.
constexpr uint8_t kCookie[4] = {0x58, 0x52, 0x43, 0x45};  // "XRCE"
constexpr uint8_t kVersion[2] = {0x01, 0x00};
constexpr uint8_t kVendor[2] = {0x0D, 0xA0};
constexpr uint32_t kInfoConfiguration = 0x01u;
constexpr uint32_t kInfoActivity = 0x02u;
constexpr size_t kMinMtu = 64u;

Time_t to_time(int64_t ns)
{
  Time_t t;
  int64_t seconds = ns / 1000000000;
  int64_t rest = ns % 1000000000;
  // Integer division truncates toward zero, so a time before the epoch leaves a negative
  // remainder. Borrowing a second keeps nanoseconds within 0 to 999999999: -1 ns gives seconds 0
  // and rest -1, which become -1 and 999999999.
  if (rest < 0) {
    rest += 1000000000;
    seconds -= 1;
  }
  t.seconds = static_cast<int32_t>(seconds);
  t.nanoseconds = static_cast<uint32_t>(rest);
  return t;
}

AGENT_Representation agent_representation()
{
  AGENT_Representation rep{};
  std::memcpy(rep.xrce_cookie.data, kCookie, 4);
  std::memcpy(rep.xrce_version.data, kVersion, 2);
  std::memcpy(rep.xrce_vendor_id.data, kVendor, 2);
  rep.optional_properties = false;
  return rep;
}

}  // namespace

Core::Core(SendFn send)
: send_(std::move(send))
{
  std::memset(strings_, 0, sizeof(strings_));
}

void Core::set_creation_status(uint8_t kind, uint8_t status)
{
  // Status 0 lifts an earlier override instead of storing one, so an entry found in the map holds
  // a non-zero status.
  if (status == 0u) {
    creation_status_.erase(kind);
  } else {
    creation_status_[kind] = status;
  }
}

void Core::set_locator(const uint8_t address[4], uint16_t port)
{
  std::memcpy(locator_address_, address, 4);
  locator_port_ = port;
  has_locator_ = true;
}

size_t Core::object_count() const
{
  size_t count = 0;
  for (const auto & s : sessions_) {
    count += s->objects.size();
  }
  return count;
}

int64_t Core::agent_time_ns() const
{
  return realtime_ns() + clock_offset_ns_;
}

void Core::say(const std::string & line)
{
  if (line_) {
    line_(line);
  }
}

// ---- Intake -------------------------------------------------------------------

Session * Core::find_session(const std::string & peer, uint8_t session_id, const Key & key)
{
  for (auto & s : sessions_) {
    if (s->id != session_id) {
      continue;
    }
    // Ids below this bound are matched by client key, so two clients may use the same session id
    // and a wrong key just continues the search. Ids from the bound upward carry no such identity
    // and are told apart by peer name.
    if (session_id < DAX_SESSION_ID_WITHOUT_CLIENT_KEY) {
      if (s->key == key) {
        s->peer = peer;  // the key names the client wherever it sends from
        return s.get();
      }
    } else if (s->peer == peer) {
      return s.get();
    }
  }
  return nullptr;
}

void Core::handle_datagram(
  const std::string & peer, const uint8_t * data, size_t size, int64_t now_ms)
{
  // Kept in a member because pump arms heartbeats from it and has no time parameter of its own.
  now_ms_ = now_ms;
  if (data == nullptr || size < DAX_MIN_HEADER_SIZE) {
    return;
  }
  Context ctx;
  ctx.session_id = data[0];
  ctx.stream_raw = data[1];
  // The sequence number is low byte first, so bytes 34 12 (hex) give 0x1234. The request and
  // object ids inside the payloads are read high byte first instead.
  ctx.seq = static_cast<uint16_t>(data[2] | (data[3] << 8));
  ctx.key = Key{};
  const size_t header = header_size(ctx.session_id);
  // The second length check needs the session id, as that decides the header size. It also drops
  // datagrams too short to hold one submessage header after the message header.
  if (size < header + kSubmessageHeaderSize) {
    return;
  }
  if (header == 8u) {
    std::memcpy(ctx.key.data(), data + 4, 4);
  }
  ctx.peer = peer;
  ctx.now_ms = now_ms;
  // Taken before any parsing or dispatch, so that a TIMESTAMP reply shows the arrival time and not
  // the time its handler ran.
  ctx.receive_time_ns = agent_time_ns();
  ctx.session = find_session(peer, ctx.session_id, ctx.key);

  const uint8_t * body = data + header;
  const size_t body_size = size - header;
  // Stream 0 has no sequence check and is dispatched even without a session: CREATE_CLIENT,
  // GET_INFO, TIMESTAMP and deletion of the client must work then. The other handlers therefore
  // test ctx.session themselves.
  if (ctx.stream_raw == 0u) {
    dispatch(ctx, body, body_size, header, false);
  } else if (ctx.session == nullptr) {
    // Stream traffic of a session the agent does not hold is dropped.
  } else if (ctx.stream_raw < 0x80u) {
    if (ctx.session->best_effort_in[ctx.stream_raw].accept(ctx.seq)) {
      dispatch(ctx, body, body_size, header, false);
    }
  } else {
    Session * session = ctx.session;
    std::vector<Bytes> ready;
    ReliableInput & in = session->reliable_in[ctx.stream_raw];
    // ready may come back empty or with several messages, and they are run in the order given.
    // Their bodies have lost the message header, so header is passed on as the origin to keep
    // alignment counted as it was in the datagram.
    const bool accepted = in.receive(ctx.seq, body, body_size, ready);
    // A sample's fragments are acknowledged half a window of the client's
    // slots at a time: the client fills the other half while the ACKNACK
    // travels. At a full window it would wait a whole round trip for every
    // window, with nothing left to send.
    const bool acknack_can_wait = in.acknack_can_wait(
      body, body_size, accepted, static_cast<uint16_t>(client_output_history_ / 2u));
    for (const Bytes & message : ready) {
      dispatch(ctx, message.data(), message.size(), header, false);
      // Once the session is gone, both session and the reference in point to destroyed objects.
      // From here on the old pointer may only be compared, which is why the ACKNACK below tests
      // ctx.session first.
      if (ctx.session != session) {
        break;  // the session ended inside the message
      }
    }
    if (ctx.session == session && !acknack_only_on_heartbeat_ && !acknack_can_wait) {
      send_acknack(*session, ctx.stream_raw);
    }
  }
  // Stream output has only been queued so far. Sending it after the whole datagram is handled lets
  // several units share one message, and going through all sessions also covers those that routed
  // data was queued for.
  for (auto & s : sessions_) {
    flush(*s);
  }
}

// origin is the offset alignment is counted from. fragment marks content joined by on_fragment: it
// may neither create a client nor hold further fragments, so this function nests at most one level
// deep.
void Core::dispatch(Context & ctx, const uint8_t * bytes, size_t size, size_t origin, bool fragment)
{
  // Remembered so that the lambda can tell whether a handler changed ctx.session. If it was null
  // at the start, the walk goes on, and submessages placed after a CREATE_CLIENT in the same
  // message run in the session it just made.
  Session * const session = ctx.session;
  for_each_submessage(
    bytes, size, origin, [&](const Submessage & sub) {
      record(ctx, sub);
      switch (sub.id) {
        case DAX_SUBMSG_ID_CREATE_CLIENT:
          if (!fragment && ctx.stream_raw == 0u) {
            on_create_client(ctx, sub);
          }
          break;
        case DAX_SUBMSG_ID_CREATE: on_create(ctx, sub); break;
        case DAX_SUBMSG_ID_GET_INFO: on_get_info(ctx, sub); break;
        case DAX_SUBMSG_ID_DELETE: on_delete(ctx, sub); break;
        case DAX_SUBMSG_ID_WRITE_DATA: on_write_data(ctx, sub); break;
        case DAX_SUBMSG_ID_READ_DATA: on_read_data(ctx, sub); break;
        case DAX_SUBMSG_ID_ACKNACK: on_acknack(ctx, sub); break;
        case DAX_SUBMSG_ID_HEARTBEAT: on_heartbeat(ctx, sub); break;
        case DAX_SUBMSG_ID_FRAGMENT:
          if (!fragment) {
            on_fragment(ctx, sub);
          }
          break;
        case DAX_SUBMSG_ID_TIMESTAMP: on_timestamp(ctx, sub); break;
        default: break;
      }
      // A session that ended (or was replaced) takes the rest of its
      // message with it.
      return ctx.session == session || session == nullptr;
    });
}

void Core::record(const Context & ctx, const Submessage & sub)
{
  daxwire_agent_log_entry_t entry{};
  entry.session_id = ctx.session_id;
  std::memcpy(entry.client_key, ctx.key.data(), 4);
  entry.stream_id = ctx.stream_raw;
  // This is the number of the datagram being handled. Messages that it releases from a reliable
  // stream, and the content of a joined fragment chain, are logged under that same number.
  entry.sequence_number = ctx.seq;
  entry.submessage_id = sub.id;
  entry.flags = sub.flags;
  entry.length = sub.length;
  switch (sub.id) {
    case DAX_SUBMSG_ID_CREATE:
    case DAX_SUBMSG_ID_GET_INFO:
    case DAX_SUBMSG_ID_DELETE:
    case DAX_SUBMSG_ID_WRITE_DATA:
    case DAX_SUBMSG_ID_READ_DATA:
      // These kinds start with a two-byte request id and a two-byte object id. The latter holds a
      // 12-bit id above a 4-bit kind: bytes 01 26 (hex) make raw 0x0126, so id 0x012 and kind 6.
      if (sub.length >= 4u) {
        entry.has_request = true;
        entry.request_id = static_cast<uint16_t>((sub.payload[0] << 8) | sub.payload[1]);
        const uint16_t raw = static_cast<uint16_t>((sub.payload[2] << 8) | sub.payload[3]);
        entry.object_id = static_cast<uint16_t>(raw >> 4);
        entry.object_kind = static_cast<uint8_t>(raw & 0x0Fu);
      }
      break;
    default: break;
  }
  if (log_.size() >= kMaxLogEntries) {
    log_.pop_front();
  }
  log_.push_back(entry);
}

// ---- Session-level submessages --------------------------------------------------

void Core::on_create_client(Context & ctx, const Submessage & sub)
{
  CREATE_CLIENT_Payload payload{};
  // The reader writes strings through these pointers into strings_, which other handlers reuse. A
  // string that must outlive this call has to be copied.
  payload.client_representation.properties.data[0].name = strings_[0];
  payload.client_representation.properties.data[0].value = strings_[1];
  if (!read_payload(sub, &payload, dax_deserialize_CREATE_CLIENT_Payload)) {
    return;
  }
  const CLIENT_Representation & rep = payload.client_representation;
  Key key;
  std::memcpy(key.data(), rep.client_key.data, 4);
  uint8_t status = kStatusOk;
  // An override set for the client kind wins over the cookie and version checks below.
  auto forced = creation_status_.find(DAX_KIND_CLIENT);
  if (forced != creation_status_.end()) {
    status = forced->second;
  } else if (std::memcmp(rep.xrce_cookie.data, kCookie, 4) != 0) {
    status = kStatusErrInvalidData;
  } else if (rep.xrce_version.data[0] != kVersion[0]) {
    // Only the first version byte has to match: 01 05 is accepted, while 02 00 is refused as
    // incompatible.
    status = kStatusErrIncompatible;
  }
  // A request refused by the checks above leaves the client's earlier session untouched.
  if (status == kStatusOk) {
    // A new CREATE_CLIENT ends the client's earlier session: the one under
    // its key, and, for sessions named by address, the one of this address.
    for (size_t i = sessions_.size(); i-- > 0;) {
      Session * s = sessions_[i].get();
      const bool same_key = s->key == key;
      const bool same_address = rep.session_id >= DAX_SESSION_ID_WITHOUT_CLIENT_KEY &&
        s->id == rep.session_id && s->peer == ctx.peer;
      if (same_key || same_address) {
        // Must come before end_session, which destroys the object ctx.session points to.
        if (ctx.session == s) {
          ctx.session = nullptr;
        }
        end_session(s, "replaced");
      }
    }
    // Tested after the old sessions are gone, so a client that reconnects while the agent is full
    // can take over the slot it just freed.
    if (sessions_.size() >= kMaxSessions) {
      status = kStatusErrResources;
    } else {
      auto session = std::make_unique<Session>();
      session->serial = next_serial_++;
      session->id = rep.session_id;
      session->key = key;
      session->peer = ctx.peer;
      // The floor protects enqueue, which subtracts the message and submessage headers from the
      // MTU in unsigned arithmetic; a tiny value would wrap to a huge one. A client asking for 20
      // gets 64, and one asking for more than kTransportMtu gets kTransportMtu.
      session->mtu = std::min<size_t>(std::max<size_t>(rep.mtu, kMinMtu), kTransportMtu);
      // The raw pointer stays valid after the move and when the vector grows, since the session
      // itself lives on the heap and only its unique_ptr moves.
      ctx.session = session.get();
      sessions_.push_back(std::move(session));
      char id_text[8];
      std::snprintf(id_text, sizeof(id_text), "0x%02x", rep.session_id);
      say("session " + key_text(key) + ": created with id " + id_text);
    }
  }
  STATUS_AGENT_Payload answer{};
  answer.result.status = status;
  answer.result.implementation_status = 0;
  answer.agent_info = agent_representation();
  // Success and refusal are both answered here, straight to the sender. The id and key come from
  // the payload rather than from the datagram's header, because they name the session being asked
  // for.
  Bytes message = message_header(rep.session_id, key, 0u, 0u);
  append_unit(message, make_unit(DAX_SUBMSG_ID_STATUS_AGENT, 0u, answer, dax_serialize_STATUS_AGENT_Payload));
  send_message(ctx.peer, message);
}

void Core::on_get_info(Context & ctx, const Submessage & sub)
{
  GET_INFO_Payload request{};
  if (!read_payload(sub, &request, dax_deserialize_GET_INFO_Payload)) {
    return;
  }
  INFO_Payload info{};
  // The request is echoed so that the client can match the answer to its question. The two mask
  // bits below are independent: a mask of 3 fills in both parts, and 0 returns just the result.
  info.base.related_request = request.base;
  info.base.result.status = kStatusOk;
  // A non-zero implementation status tells the client that this agent serves
  // the session the GET_INFO came in.
  info.base.result.implementation_status = ctx.session != nullptr ? 1u : 0u;
  if ((request.info_mask & kInfoConfiguration) != 0u) {
    info.object_info.optional_config = true;
    info.object_info.config.kind = DAX_KIND_AGENT;
    info.object_info.config.agent = agent_representation();
  }
  if ((request.info_mask & kInfoActivity) != 0u) {
    info.object_info.optional_activity = true;
    info.object_info.activity.kind = DAX_KIND_AGENT;
    info.object_info.activity.agent.availability = 1;
    if (has_locator_) {
      // Unicast 127.0.0.1 locators: multicast discovery may not route here.
      info.object_info.activity.agent.address_seq.size = 1;
      TransportLocator & locator = info.object_info.activity.agent.address_seq.data[0];
      locator.format = 1;
      std::memcpy(locator.medium_locator.address, locator_address_, 4);
      locator.medium_locator.locator_port = locator_port_;
    }
  }
  send_direct(ctx, make_unit(DAX_SUBMSG_ID_INFO, 0u, info, dax_serialize_INFO_Payload));
}

void Core::on_timestamp(Context & ctx, const Submessage & sub)
{
  TIMESTAMP_Payload request{};
  if (!read_payload(sub, &request, dax_deserialize_TIMESTAMP_Payload)) {
    return;
  }
  TIMESTAMP_REPLY_Payload reply{};
  reply.receive_timestamp = to_time(ctx.receive_time_ns);
  reply.originate_timestamp = request.transmit_timestamp;
  // Read as late as possible. Together with the receive time it lets the client take the agent's
  // own processing time out of the round trip; both include the configured clock offset.
  reply.transmit_timestamp = to_time(agent_time_ns());
  send_direct(
    ctx, make_unit(DAX_SUBMSG_ID_TIMESTAMP_REPLY, 0u, reply, dax_serialize_TIMESTAMP_REPLY_Payload));
}

void Core::on_acknack(Context & ctx, const Submessage & sub)
{
  if (ctx.session == nullptr) {
    return;
  }
  ACKNACK_Payload payload{};
  // Stream ids from 0x80 upward are the reliable ones. The stream meant is the one named in the
  // payload, not the one the submessage arrived on.
  if (!read_payload(sub, &payload, dax_deserialize_ACKNACK_Payload) || payload.stream_id < 0x80u) {
    return;
  }
  // Uses find and not the index operator, so an ACKNACK for a stream the agent never sent on
  // creates no state.
  auto it = ctx.session->reliable_out.find(payload.stream_id);
  if (it == ctx.session->reliable_out.end()) {
    return;
  }
  ReliableOutput & out = it->second;
  // The bitmap travels high byte first: bytes 01 02 (hex) become 0x0102.
  const uint16_t bitmap = static_cast<uint16_t>((payload.nack_bitmap[0] << 8) | payload.nack_bitmap[1]);
  std::vector<const Bytes *> resend;
  out.acknack(payload.first_unacked_seq_num, bitmap, resend);
  // resend holds pointers, not copies, so the repeats go out before pump adds messages to the
  // stream. Pump follows because the acknowledgement may have opened the window for queued units.
  for (const Bytes * message : resend) {
    send_message(ctx.session->peer, *message);
  }
  pump(*ctx.session, payload.stream_id, out);
}

void Core::on_heartbeat(Context & ctx, const Submessage & sub)
{
  if (ctx.session == nullptr) {
    return;
  }
  HEARTBEAT_Payload payload{};
  if (!read_payload(sub, &payload, dax_deserialize_HEARTBEAT_Payload) || payload.stream_id < 0x80u) {
    return;
  }
  // The index operator creates the input stream if needed, so a heartbeat arriving before any data
  // still gets an answer. That answer is sent even when ACKNACKs are limited to heartbeats.
  ctx.session->reliable_in[payload.stream_id].heartbeat(payload.last_unacked_seq_nr);
  send_acknack(*ctx.session, payload.stream_id);
}

void Core::on_fragment(Context & ctx, const Submessage & sub)
{
  // Fragments only make sense in the order of a reliable stream.
  if (ctx.session == nullptr || ctx.stream_raw < 0x80u) {
    return;
  }
  ReliableInput & in = ctx.session->reliable_in[ctx.stream_raw];
  // After an overflow the remaining pieces are ignored up to and including the last one. Otherwise
  // the tail of a dropped chain would be joined and parsed as if it were a complete message.
  if (!in.fragments_dropped) {
    if (in.fragments.size() + sub.length > kMaxReassembly) {
      in.fragments.clear();
      in.fragments_dropped = true;
      say("fragment chain over the reassembly limit dropped");
    } else {
      in.fragments.insert(in.fragments.end(), sub.payload, sub.payload + sub.length);
    }
  }
  if ((sub.flags & DAX_FLAG_LAST_FRAGMENT) == 0u) {
    return;
  }
  Bytes content;
  // Content and flag are taken out of the stream before dispatch, because a submessage inside may
  // end the session and destroy in. The next chain also starts from a clean state this way.
  content.swap(in.fragments);
  const bool dropped = in.fragments_dropped;
  in.fragments_dropped = false;
  if (!dropped) {
    // The joined content is a submessage list whose alignment counts from
    // its own start.
    dispatch(ctx, content.data(), content.size(), 0u, true);
  }
}

void Core::on_create(Context & ctx, const Submessage & sub)
{
  if (ctx.session == nullptr || sub.length < 4u) {
    return;
  }
  BaseObjectRequest request;
  // Both ids are copied as raw bytes so that the status can echo them unchanged. With fewer than
  // four bytes there is no request to echo, hence no answer above.
  std::memcpy(request.request_id.data, sub.payload, 2);
  std::memcpy(request.object_id.data, sub.payload + 2, 2);
  const uint8_t status = create_object(*ctx.session, raw_object(request.object_id), sub.flags, sub);
  reply_status(ctx, request, status);
}

void Core::on_delete(Context & ctx, const Submessage & sub)
{
  DELETE_Payload payload{};
  if (!read_payload(sub, &payload, dax_deserialize_DELETE_Payload)) {
    return;
  }
  const uint16_t raw = raw_object(payload.base.object_id);
  if (raw == kClientObjectRaw) {
    // The answer goes on stream 0, where the client waits for the end of its
    // session; a session the agent no longer holds is gone all the same.
    STATUS_Payload status{};
    status.base.related_request = payload.base;
    status.base.result.status = kStatusOk;
    send_direct(ctx, make_unit(DAX_SUBMSG_ID_STATUS, 0u, status, dax_serialize_STATUS_Payload));
    if (ctx.session != nullptr) {
      Session * s = ctx.session;
      // The status is already out, built from ctx alone. Clearing the pointer before the session
      // is destroyed also makes dispatch stop at this submessage.
      ctx.session = nullptr;
      end_session(s, "deleted");
    }
    return;
  }
  if (ctx.session == nullptr) {
    return;
  }
  uint8_t status = kStatusErrUnknownReference;
  if (ctx.session->objects.count(raw) != 0u) {
    delete_object(*ctx.session, raw);
    status = kStatusOk;
  }
  reply_status(ctx, payload.base, status);
}

void Core::on_read_data(Context & ctx, const Submessage & sub)
{
  if (ctx.session == nullptr || sub.length < 4u) {
    return;
  }
  READ_DATA_Payload payload{};
  payload.read_specification.content_filter_expression = strings_[0];
  if (!read_payload(sub, &payload, dax_deserialize_READ_DATA_Payload)) {
    // The payload did not parse, but its first four bytes are known to be there, so the client
    // still learns which request failed.
    BaseObjectRequest request;
    std::memcpy(request.request_id.data, sub.payload, 2);
    std::memcpy(request.object_id.data, sub.payload + 2, 2);
    reply_status(ctx, request, kStatusErrInvalidData);
    return;
  }
  const ReadSpecification & spec = payload.read_specification;
  auto it = ctx.session->objects.find(raw_object(payload.base.object_id));
  uint8_t status = kStatusOk;
  if (it == ctx.session->objects.end() ||
    (it->second.kind != DAX_KIND_DATAREADER && it->second.kind != DAX_KIND_REQUESTER &&
    it->second.kind != DAX_KIND_REPLIER))
  {
    status = kStatusErrUnknownReference;
  } else if (spec.optional_delivery_ctrl && spec.delivery_ctrl.max_samples == 0u) {
    it->second.reading = false;  // a read of no samples cancels the standing one
  } else if (spec.preferred_stream_id == 0u || spec.data_format != 0u) {
    status = kStatusErrInvalidData;
  } else {
    Object & reader = it->second;
    // Overwrites the reader's standing read, so a reader has at most one. Nothing is delivered
    // here; the fields record which request to answer, on which stream and for how many samples.
    reader.reading = true;
    reader.read_request = request_number(payload.base.request_id);
    reader.read_stream = spec.preferred_stream_id;
    // Without delivery control a read asks for one sample.
    reader.read_remaining = spec.optional_delivery_ctrl ? spec.delivery_ctrl.max_samples : 1u;
  }
  reply_status(ctx, payload.base, status);
}

void Core::on_write_data(Context & ctx, const Submessage & sub)
{
  if (ctx.session == nullptr || sub.length < 4u) {
    return;
  }
  BaseObjectRequest request;
  std::memcpy(request.request_id.data, sub.payload, 2);
  std::memcpy(request.object_id.data, sub.payload + 2, 2);
  // Bits 1 to 3 of the flags select the data format, and only 0 is handled: flags 0x01 give 0 and
  // pass, while 0x03 gives 2 and is refused. A write passed on to routing gets no status from this
  // function.
  const uint8_t format = static_cast<uint8_t>(sub.flags & 0x0Eu);
  auto it = ctx.session->objects.find(raw_object(request.object_id));
  if (it == ctx.session->objects.end()) {
    reply_status(ctx, request, kStatusErrUnknownReference);
    return;
  }
  if (format != 0u) {
    reply_status(ctx, request, kStatusErrInvalidData);
    return;
  }
  const Object & writer = it->second;
  const uint8_t * data = sub.payload + 4;
  const size_t size = sub.length - 4u;
  switch (writer.kind) {
    case DAX_KIND_DATAWRITER: route_sample(*ctx.session, writer, data, size); break;
    case DAX_KIND_REQUESTER:
      route_request(*ctx.session, writer, request_number(request.request_id), data, size);
      break;
    case DAX_KIND_REPLIER: {
      marl_buffer_t mb;
      // The origin offset makes alignment continue from the payload's place in the message, past
      // the four id bytes. Starting at 0 could shift the padding and misread the fields.
      marl_init_buffer_origin_offset_endian(
        &mb, const_cast<uint8_t *>(data), size, sub.payload_position + 4u, 0,
        (sub.flags & kLittleEndianFlag) != 0u ? MARL_LITTLE_ENDIANNESS : MARL_BIG_ENDIANNESS);
      route_reply(*ctx.session, &mb, data, size);
      break;
    }
    default: reply_status(ctx, request, kStatusErrUnknownReference); break;
  }
}

// ---- Output ---------------------------------------------------------------------

void Core::send_message(const std::string & peer, const Bytes & message)
{
  send_(peer, message);
}

// Bypasses the stream queues: stream 0, sequence number 0, no retransmission. Using only ctx lets
// it answer peers that have no session, and such an answer can overtake units still queued.
void Core::send_direct(const Context & ctx, const Unit & unit)
{
  if (unit.bytes.empty()) {
    return;
  }
  Bytes message = message_header(ctx.session_id, ctx.key, 0u, 0u);
  append_unit(message, unit);
  send_message(ctx.peer, message);
}

void Core::reply_status(Context & ctx, const BaseObjectRequest & request, uint8_t status)
{
  STATUS_Payload payload{};
  payload.base.related_request = request;
  payload.base.result.status = status;
  payload.base.result.implementation_status = 0;
  Unit unit = make_unit(DAX_SUBMSG_ID_STATUS, 0u, payload, dax_serialize_STATUS_Payload);
  if (ctx.stream_raw == 0u || ctx.session == nullptr) {
    send_direct(ctx, unit);
  } else {
    // The answer goes back on the stream of the same id as the request's.
    enqueue(*ctx.session, ctx.stream_raw, std::move(unit));
  }
}

void Core::enqueue(Session & session, uint8_t stream_raw, Unit unit)
{
  if (stream_raw == 0u || unit.bytes.empty()) {
    return;
  }
  // Room for submessages in one message of this session. A unit up to this size fits alone, which
  // flush and pump rely on when they append the first unit without a check.
  const size_t body = session.mtu - header_size(session.id);
  if (stream_raw < 0x80u) {
    BestEffortOutput & out = session.best_effort_out[stream_raw];
    if (unit.bytes.size() > body) {
      say("submessage too long for a best-effort stream dropped");
      return;
    }
    if (out.pending.size() < kMaxPendingUnits) {
      out.pending.push_back(std::move(unit));
    }
    return;
  }
  ReliableOutput & out = session.reliable_out[stream_raw];
  // Checked once per unit and before splitting, so a fragment chain is queued whole or not at all;
  // a partial chain could never be joined.
  if (out.pending.size() >= kMaxPendingUnits) {
    say("reliable output stream full: submessage dropped");
    return;
  }
  if (unit.bytes.size() <= body) {
    out.pending.push_back(std::move(unit));
    return;
  }
  // Fragments, each the only submessage of its message, every one of them
  // sent: whether the client can join them is the client's to say.
  const size_t chunk = body - kSubmessageHeaderSize;
  // Rounds up, so a remainder gets its own fragment. With a chunk of 52, 120 bytes give (120 + 51)
  // / 52 = 3 pieces of 52, 52 and 16 bytes, the last one flagged.
  const size_t count = (unit.bytes.size() + chunk - 1u) / chunk;
  for (size_t i = 0; i < count; ++i) {
    const size_t begin = i * chunk;
    const size_t end = std::min(unit.bytes.size(), begin + chunk);
    Bytes piece(unit.bytes.begin() + static_cast<long>(begin), unit.bytes.begin() + static_cast<long>(end));
    Unit fragment = raw_unit(DAX_SUBMSG_ID_FRAGMENT, i + 1u == count ? DAX_FLAG_LAST_FRAGMENT : 0u, piece);
    fragment.alone = true;
    out.pending.push_back(std::move(fragment));
  }
}

void Core::flush(Session & session)
{
  for (auto & entry : session.best_effort_out) {
    BestEffortOutput & out = entry.second;
    size_t i = 0;
    while (i < out.pending.size()) {
      // The cast makes the counter wrap from 65535 to 0.
      out.last_sent = static_cast<uint16_t>(out.last_sent + 1u);
      Bytes message = message_header(session.id, session.key, entry.first, out.last_sent);
      append_unit(message, out.pending[i++]);
      // Counts the padding to the next multiple of 4 before the following unit: with 30 bytes
      // written, a 20-byte unit ends at 32 + 20 = 52 and fits an MTU of 64.
      while (i < out.pending.size() &&
        align4(message.size()) + out.pending[i].bytes.size() <= session.mtu)
      {
        append_unit(message, out.pending[i++]);
      }
      send_message(session.peer, message);
    }
    out.pending.clear();
  }
  for (auto & entry : session.reliable_out) {
    pump(session, entry.first, entry.second);
  }
}

void Core::pump(Session & session, uint8_t stream_raw, ReliableOutput & out)
{
  // Stops when the client's input history is full, and units left over stay pending. on_acknack
  // calls this again as soon as the client confirms messages.
  while (out.window_open(client_input_history_) && !out.pending.empty()) {
    const uint16_t seq = static_cast<uint16_t>(out.last_sent + 1u);
    Bytes message = message_header(session.id, session.key, stream_raw, seq);
    // Read before the pop, since the front unit is gone afterwards. A fragment neither takes on
    // further units nor joins a message already begun.
    const bool alone = out.pending.front().alone;
    append_unit(message, out.pending.front());
    out.pending.pop_front();
    while (!alone && !out.pending.empty() && !out.pending.front().alone &&
      align4(message.size()) + out.pending.front().bytes.size() <= session.mtu)
    {
      append_unit(message, out.pending.front());
      out.pending.pop_front();
    }
    out.last_sent = seq;
    // The complete message is stored, header included, so a repeat goes out byte for byte under
    // its old sequence number.
    out.in_flight.push_back(message);
    send_message(session.peer, out.in_flight.back());
  }
  // Arms the timer only if it is not running. Restarting it on each send would let steady traffic
  // postpone the heartbeat again and again.
  if (!out.in_flight.empty() && out.next_heartbeat == kNever) {
    out.next_heartbeat = now_ms_ + kHeartbeatPeriodMs;
  }
}

void Core::send_acknack(Session & session, uint8_t stream_raw)
{
  ACKNACK_Payload payload{};
  uint16_t bitmap = 0;
  // Reports the input stream's current gaps without changing the queues. The message itself is
  // unnumbered on stream 0, so it needs no acknowledgement of its own.
  session.reliable_in[stream_raw].acknack(payload.first_unacked_seq_num, bitmap);
  payload.nack_bitmap[0] = static_cast<uint8_t>(bitmap >> 8);
  payload.nack_bitmap[1] = static_cast<uint8_t>(bitmap & 0xFFu);
  payload.stream_id = stream_raw;
  Bytes message = message_header(session.id, session.key, 0u, 0u);
  append_unit(message, make_unit(DAX_SUBMSG_ID_ACKNACK, 0u, payload, dax_serialize_ACKNACK_Payload));
  send_message(session.peer, message);
}

int64_t Core::tick(int64_t now_ms)
{
  now_ms_ = now_ms;
  int64_t next = kNever;
  for (auto & s : sessions_) {
    for (auto & entry : s->reliable_out) {
      ReliableOutput & out = entry.second;
      // Nothing awaits confirmation, so the timer is disarmed; pump arms it afresh with the next
      // message sent.
      if (out.in_flight.empty()) {
        out.next_heartbeat = kNever;
        continue;
      }
      if (out.next_heartbeat == kNever) {
        out.next_heartbeat = now_ms + kHeartbeatPeriodMs;
      } else if (now_ms >= out.next_heartbeat) {
        HEARTBEAT_Payload payload{};
        // Announces the unconfirmed range: with 7 acknowledged last and 10 sent last, it is 8 to
        // 10. The cast keeps the first number right when the counter wraps.
        payload.first_unacked_seq_nr = static_cast<uint16_t>(out.last_acknowledged + 1u);
        payload.last_unacked_seq_nr = out.last_sent;
        payload.stream_id = entry.first;
        Bytes message = message_header(s->id, s->key, 0u, 0u);
        append_unit(
          message, make_unit(DAX_SUBMSG_ID_HEARTBEAT, 0u, payload, dax_serialize_HEARTBEAT_Payload));
        send_message(s->peer, message);
        out.next_heartbeat = now_ms + kHeartbeatPeriodMs;
      }
      next = std::min(next, out.next_heartbeat);
    }
  }
  return next;
}

void Core::end_session(Session * session, const char * why)
{
  for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
    if (it->get() == session) {
      // Logged before the erase, which destroys the session with its streams and objects. Callers
      // must drop their own pointers to it first.
      say("session " + key_text(session->key) + ": " + why);
      sessions_.erase(it);
      return;
    }
  }
}

void Core::peer_closed(const std::string & peer)
{
  // Runs backwards for the same reason as in on_create_client: end_session erases the entry at i.
  for (size_t i = sessions_.size(); i-- > 0;) {
    if (sessions_[i]->peer == peer) {
      end_session(sessions_[i].get(), "closed with its connection");
    }
  }
}

// Sends the bytes as given, without header or sequence number, once per session; a peer holding
// two sessions receives them twice.
void Core::send_raw_to_all(const Bytes & bytes)
{
  for (auto & s : sessions_) {
    send_message(s->peer, bytes);
  }
}

}  // namespace daxwire_agent_detail
