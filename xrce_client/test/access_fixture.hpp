// A client session over a scripted link for the entity, write, read and ping
// tests: one best-effort and one reliable output stream, one input stream of
// each kind, and helpers that send what the streams hold and return the
// messages as they went out.

#ifndef DAXWIRE_CLIENT__TEST__ACCESS_FIXTURE_HPP_
#define DAXWIRE_CLIENT__TEST__ACCESS_FIXTURE_HPP_

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include <zal_testing/scripted_link.hpp>

#include "daxwire_client/session.h"

namespace daxwire_test
{

using Bytes = std::vector<uint8_t>;

inline Bytes join(std::initializer_list<Bytes> parts)
{
  Bytes out;
  for (const Bytes & p : parts) {
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

inline Bytes text_bytes(const char * text, bool with_nul = true)
{
  Bytes out;
  for (const char * c = text; *c != '\0'; ++c) {
    out.push_back(static_cast<uint8_t>(*c));
  }
  if (with_nul) {
    out.push_back(0u);
  }
  return out;
}

// Little-endian CDR count.
inline Bytes count_bytes(uint32_t n)
{
  return {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
    static_cast<uint8_t>(n >> 24)};
}

constexpr size_t kSlotSize = 512u;

template<uint16_t kHistory = 4u>
struct ClientT
{
  zal_testing::ScriptedLink link;
  dax_session_t session{};
  // Filled with a marker so that bytes the client never wrote show up.
  Bytes best_effort = Bytes(kSlotSize, 0xCC);
  Bytes reliable = Bytes(kSlotSize * kHistory, 0xCC);
  Bytes reliable_in = Bytes(kSlotSize * 4u, 0x00);
  dax_stream_id_t be_out{};
  dax_stream_id_t rel_out{};
  dax_stream_id_t be_in{};
  dax_stream_id_t rel_in{};

  ClientT()
  {
    dax_init_session(&session, link.link(), 0x11223344u);
    be_out = dax_create_output_best_effort_stream(&session, best_effort.data(), best_effort.size());
    rel_out = dax_create_output_reliable_stream(&session, reliable.data(), reliable.size(), kHistory);
    be_in = dax_create_input_best_effort_stream(&session);
    rel_in = dax_create_input_reliable_stream(&session, reliable_in.data(), reliable_in.size(), 4u);
  }

  // Sends what the output streams hold; the messages sent by this call.
  std::vector<Bytes> flush()
  {
    const size_t before = link.sent.size();
    dax_flash_output_streams(&session);
    std::vector<Bytes> out;
    for (size_t i = before; i < link.sent.size(); ++i) {
      out.push_back(link.sent[i].bytes);
    }
    return out;
  }

  // The one message a flush sends, cut to `length` bytes (the submessage's
  // own bytes, without padding after it).
  Bytes flush_one(size_t length = 0u)
  {
    const std::vector<Bytes> messages = flush();
    EXPECT_EQ(messages.size(), 1u);
    if (messages.empty()) {
      return {};
    }
    Bytes m = messages.front();
    if (length != 0u && m.size() > length) {
      m.resize(length);
    }
    return m;
  }
};

using Client = ClientT<>;

// Best-effort message header of session 0x81: stream 1, sequence 0.
inline const Bytes kBestEffortHeader = {0x81, 0x01, 0x00, 0x00};

// Object ids on the wire: id 1 of each kind.
inline const Bytes kParticipant1 = {0x00, 0x11};
inline const Bytes kTopic1 = {0x00, 0x12};
inline const Bytes kPublisher1 = {0x00, 0x13};
inline const Bytes kSubscriber1 = {0x00, 0x14};
inline const Bytes kWriter1 = {0x00, 0x15};
inline const Bytes kReader1 = {0x00, 0x16};
inline const Bytes kRequester1 = {0x00, 0x17};
inline const Bytes kReplier1 = {0x00, 0x18};
// The first request id a fresh session hands out.
inline const Bytes kRequest10 = {0x00, 0x0A};

}  // namespace daxwire_test

#endif  // DAXWIRE_CLIENT__TEST__ACCESS_FIXTURE_HPP_
