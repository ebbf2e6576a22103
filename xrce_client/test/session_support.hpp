// Test support for the session tests: a session over a scripted link on the
// fake clock, and builders of the agent's messages.

#ifndef DAXWIRE_CLIENT__TEST__SESSION_SUPPORT_HPP_
#define DAXWIRE_CLIENT__TEST__SESSION_SUPPORT_HPP_

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include <marl/marl.h>

#include "daxwire_client/session.h"
#include "zal_testing/scripted_link.hpp"

namespace daxwire_test
{

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kKey = 0xAABBCCDDu;
constexpr uint8_t kSessionId = 0x81u;

// Appends byte by byte: GCC 12 at -O3 warns wrongly about range inserts of
// small vectors.
inline void append(Bytes & out, const Bytes & tail)
{
  out.reserve(out.size() + tail.size());
  for (uint8_t byte : tail) {
    out.push_back(byte);
  }
}

inline Bytes concat(std::initializer_list<Bytes> parts)
{
  Bytes out;
  for (const Bytes & part : parts) {
    append(out, part);
  }
  return out;
}

// A message of this session: header (4 bytes) and the given submessages.
inline Bytes message(uint8_t stream_raw, uint16_t seq, std::initializer_list<Bytes> submessages)
{
  Bytes out = {kSessionId, stream_raw, static_cast<uint8_t>(seq & 0xFFu), static_cast<uint8_t>(seq >> 8)};
  for (const Bytes & sub : submessages) {
    while (out.size() % 4u != 0u) {
      out.push_back(0x00u);
    }
    append(out, sub);
  }
  return out;
}

inline Bytes submessage_with_length(uint8_t id, uint8_t flags, uint16_t length, const Bytes & payload)
{
  Bytes out = {id, flags, static_cast<uint8_t>(length & 0xFFu), static_cast<uint8_t>(length >> 8)};
  append(out, payload);
  return out;
}

// A submessage whose header states the payload's true length.
inline Bytes submessage(uint8_t id, uint8_t flags, const Bytes & payload)
{
  return submessage_with_length(id, flags, static_cast<uint16_t>(payload.size()), payload);
}

// STATUS payload: request id (most significant byte first), object id,
// status, implementation status.
inline Bytes status_payload(uint16_t request_id, uint16_t object_raw, uint8_t status)
{
  return {static_cast<uint8_t>(request_id >> 8), static_cast<uint8_t>(request_id & 0xFFu),
    static_cast<uint8_t>(object_raw >> 8), static_cast<uint8_t>(object_raw & 0xFFu), status, 0x00u};
}

inline Bytes status(uint16_t request_id, uint16_t object_raw, uint8_t status_value)
{
  return submessage(DAX_SUBMSG_ID_STATUS, 0x01u, status_payload(request_id, object_raw, status_value));
}

// STATUS_AGENT payload: result, then the agent's representation without
// properties.
inline Bytes status_agent(uint8_t status_value)
{
  return submessage(DAX_SUBMSG_ID_STATUS_AGENT, 0x01u,
    {status_value, 0x00u, 'X', 'R', 'C', 'E', 0x01u, 0x00u, 0x0Fu, 0x0Fu, 0x00u});
}

// ACKNACK and HEARTBEAT as the agent sends them (little-endian numbers).
inline Bytes acknack(uint16_t first, uint16_t bitmap, uint8_t stream_raw)
{
  return submessage(DAX_SUBMSG_ID_ACKNACK, 0x01u,
    {static_cast<uint8_t>(first & 0xFFu), static_cast<uint8_t>(first >> 8),
      static_cast<uint8_t>(bitmap >> 8), static_cast<uint8_t>(bitmap & 0xFFu), stream_raw});
}

inline Bytes heartbeat(uint16_t first, uint16_t last, uint8_t stream_raw)
{
  return submessage(DAX_SUBMSG_ID_HEARTBEAT, 0x01u,
    {static_cast<uint8_t>(first & 0xFFu), static_cast<uint8_t>(first >> 8),
      static_cast<uint8_t>(last & 0xFFu), static_cast<uint8_t>(last >> 8), stream_raw});
}

// What this session sends for its own ACKNACK.
inline Bytes expected_acknack(uint16_t first, uint16_t bitmap, uint8_t stream_raw)
{
  return message(0u, 0u, {acknack(first, bitmap, stream_raw)});
}

struct StatusSeen
{
  uint16_t object_id;
  uint8_t object_kind;
  uint16_t request_id;
  uint8_t status;
};

// A session with key kKey over a scripted link on the fake clock, with
// optional streams.
struct SessionFixture
{
  zal_testing::FakeClockScope clock;
  zal_testing::ScriptedLink link;
  dax_session_t session{};
  Bytes out_best_effort = Bytes(512u, 0u);
  Bytes out_reliable = Bytes(4u * 128u, 0u);
  Bytes in_reliable = Bytes(4u * 128u, 0u);
  std::vector<StatusSeen> statuses;

  SessionFixture()
  {
    dax_init_session(&session, link.link(), kKey);
    dax_set_status_callback(&session, &SessionFixture::on_status, this);
  }

  void add_streams()
  {
    EXPECT_EQ(dax_create_output_best_effort_stream(&session, out_best_effort.data(), out_best_effort.size()).raw, 0x01u);
    EXPECT_EQ(dax_create_output_reliable_stream(&session, out_reliable.data(), out_reliable.size(), 4u).raw, 0x80u);
    EXPECT_EQ(dax_create_input_best_effort_stream(&session).raw, 0x01u);
    EXPECT_EQ(dax_create_input_reliable_stream(&session, in_reliable.data(), in_reliable.size(), 4u).raw, 0x80u);
  }

  // Writes a submessage with `payload` into an output stream.
  bool write(dax_stream_id_t stream, uint8_t id, const Bytes & payload)
  {
    marl_buffer_t mb;
    if (!dax_prepare_stream_to_write_submessage(
        &session, stream, static_cast<uint16_t>(payload.size()), &mb, id, 0u))
    {
      return false;
    }
    for (uint8_t byte : payload) {
      EXPECT_TRUE(marl_serialize_uint8_t(&mb, byte));
    }
    return true;
  }

  // Delivers `bytes` and lets the session take it in.
  void take(const Bytes & bytes)
  {
    link.deliver(bytes);
    EXPECT_TRUE(dax_run_session_until_timeout(&session, 10));
  }

  uint32_t input_slot_used(uint16_t seq) const
  {
    uint32_t used = 0u;
    std::memcpy(&used, in_reliable.data() + (seq % 4u) * 128u, sizeof(used));
    return used;
  }

  static void on_status(
    dax_session_t *, dax_object_id_t object_id, uint16_t request_id, uint8_t status, void * args)
  {
    static_cast<SessionFixture *>(args)->statuses.push_back(
      StatusSeen{object_id.id, object_id.type, request_id, status});
  }
};

}  // namespace daxwire_test

#endif  // DAXWIRE_CLIENT__TEST__SESSION_SUPPORT_HPP_
