// Ping: a GET_INFO asking for the agent's activity, with or without a session,
// and the wait for its INFO answer.

#include <marl/marl.h>

#include "daxwire_client/ping.h"
#include "daxwire_client/time.h"
#include "daxwire_client/xrce_protocol.h"
#include "info_message.hpp"

namespace
{

size_t build_ping(
  uint8_t (& message)[daxwire_client_detail::info::kMaxGetInfoMessageSize], uint8_t session_id,
  const uint8_t * key)
{
  marl_buffer_t mb;
  marl_init_buffer(&mb, message, sizeof message);
  if (!daxwire_client_detail::info::write_get_info_message(
      &mb, session_id, key, daxwire_client_detail::info::kPingRequestId,
      daxwire_client_detail::info::kActivityMask))
  {
    return 0u;
  }
  return marl_buffer_length(&mb);
}

bool send(dax_link_t * comm, const uint8_t * message, size_t length)
{
  return comm->send_msg(comm->instance, message, length);
}

enum class Heard
{
  kNothing,  // the receive timed out or failed
  kOther,    // a message that is not an available agent's answer
  kPong,
};

Heard listen(dax_link_t * comm, int timeout_ms)
{
  uint8_t * bytes = nullptr;
  size_t length = 0u;
  if (!comm->recv_msg(comm->instance, &bytes, &length, static_cast<int32_t>(timeout_ms))) {
    return Heard::kNothing;
  }
  marl_buffer_t mb;
  marl_init_buffer(&mb, bytes, length);
  uint8_t session_id = 0u;
  uint8_t stream_id = 0u;
  uint16_t seq_num = 0u;
  uint8_t key[4] = {};
  // Any session id is taken: an agent answers a client without a session with
  // whatever id it likes.
  if (!dax_deserialize_message_header(&mb, &session_id, &stream_id, &seq_num, key) ||
    marl_buffer_remaining(&mb) <= DAX_SUBHEADER_SIZE)
  {
    return Heard::kOther;
  }
  return dax_acknack_pong(&mb) != DAX_NO_PONG ? Heard::kPong : Heard::kOther;
}

}  // namespace

extern "C" {

bool dax_ping_agent_session(dax_session_t * session, int timeout_ms, uint8_t attempts)
{
  uint8_t message[daxwire_client_detail::info::kMaxGetInfoMessageSize];
  const size_t length = build_ping(message, session->info.id, session->info.key);
  if (length == 0u) {
    return false;
  }
  for (uint8_t attempt = 0u; attempt < attempts; ++attempt) {
    if (send(session->comm, message, length) &&
      dax_run_session_until_pong(session, static_cast<int32_t>(timeout_ms)))
    {
      return true;
    }
  }
  return false;
}

bool dax_ping_agent_attempts(dax_link_t * comm, int timeout_ms, uint8_t attempts)
{
  uint8_t message[daxwire_client_detail::info::kMaxGetInfoMessageSize];
  const size_t length = build_ping(message, daxwire_client_detail::info::kNoSessionId, nullptr);
  if (length == 0u) {
    return false;
  }
  for (uint8_t attempt = 0u; attempt < attempts; ++attempt) {
    (void)send(comm, message, length);
    // Each receive may wait the whole time-out; one that times out has used
    // up the attempt.
    const int64_t start = dax_millis();
    Heard heard = listen(comm, timeout_ms);
    while (heard == Heard::kOther && dax_millis() - start < timeout_ms) {
      heard = listen(comm, timeout_ms);
    }
    if (heard == Heard::kPong) {
      return true;
    }
  }
  return false;
}

bool dax_ping_agent(dax_link_t * comm, int timeout_ms)
{
  return dax_ping_agent_attempts(comm, timeout_ms, 1u);
}

bool listen_info_message(dax_link_t * comm, int timeout_ms)
{
  return listen(comm, timeout_ms) == Heard::kPong;
}

}  // extern "C"
