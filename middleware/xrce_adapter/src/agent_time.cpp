// The agent's clock, read through the session in use: the local real-time
// clock corrected by the offset of the session's last time synchronisation.

#include "agent_utilities.hpp"

using tela_daxwire_detail::session_in_use;

namespace tela_daxwire_detail
{

tela_context_impl_t * session_in_use()
{
  tela_daxce_mempool_item_t * head = session_memory.allocated;
  return head != nullptr ? static_cast<tela_context_impl_t *>(head->data) : nullptr;
}

}  // namespace tela_daxwire_detail

extern "C" {

bool tela_pixo_epoch_synchronized(void)
{
  const tela_context_impl_t * context = session_in_use();
  return context != nullptr && context->session.synchronized;
}

int64_t tela_pixo_epoch_millis(void)
{
  const tela_context_impl_t * context = session_in_use();
  return context != nullptr ? dax_epoch_millis(&context->session) : 0;
}

int64_t tela_pixo_epoch_nanos(void)
{
  const tela_context_impl_t * context = session_in_use();
  return context != nullptr ? dax_epoch_nanos(&context->session) : 0;
}

tela_ret_t tela_pixo_sync_session(int32_t timeout_ms)
{
  tela_context_impl_t * context = session_in_use();
  return context != nullptr && dax_sync_session(&context->session, timeout_ms) ?
         TELA_RET_OK : TELA_RET_ERROR;
}

}  // extern "C"
