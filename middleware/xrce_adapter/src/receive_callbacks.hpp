// The session callbacks that tela_init registers: they hand received
// samples, requests and replies to the sample buffers.
#ifndef TELA_DAXWIRE__SRC__RECEIVE_CALLBACKS_HPP_
#define TELA_DAXWIRE__SRC__RECEIVE_CALLBACKS_HPP_

#include <cstdint>

#include "daxwire_client/session.h"

namespace tela_daxwire_detail
{

// While one lives, the session runs wait for input: a wait, or the agent's
// status of a creation or deletion. Only then does an entity left untaken
// give up a sample to make room; while the application only sends, what is
// behind a kept sample can wait for its next wait or take.
class WaitingForInput
{
public:
  WaitingForInput();
  ~WaitingForInput();
  WaitingForInput(const WaitingForInput &) = delete;
  WaitingForInput & operator=(const WaitingForInput &) = delete;

private:
  bool before_;
};

// A sample, request or reply whose fragments the reliable input stream could
// not join: noted for its entity's next take.
void on_lost_data(
  dax_session_t * session, dax_object_id_t object_id, uint16_t request_id,
  dax_stream_id_t stream_id, uint16_t length, void * args);
void on_status(
  dax_session_t * session, dax_object_id_t object_id, uint16_t request_id, uint8_t status,
  void * args);
void on_topic(
  dax_session_t * session, dax_object_id_t object_id, uint16_t request_id,
  dax_stream_id_t stream_id, marl_buffer_t * mb, uint16_t length, void * args);
void on_request(
  dax_session_t * session, dax_object_id_t object_id, uint16_t request_id,
  SampleIdentity * sample_id, marl_buffer_t * mb, uint16_t length, void * args);
void on_reply(
  dax_session_t * session, dax_object_id_t object_id, uint16_t request_id, uint16_t reply_id,
  marl_buffer_t * mb, uint16_t length, void * args);

}  // namespace tela_daxwire_detail

#endif  // TELA_DAXWIRE__SRC__RECEIVE_CALLBACKS_HPP_
