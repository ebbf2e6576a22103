// What made the last start or creation fail, kept for the application to read
// (tela_daxce_get_failure_report). No layer prints on its own: the facts are
// noted here, small, and turned into text only when asked for.
#ifndef TELA_DAXWIRE__SRC__FAILURE_REPORT_HPP_
#define TELA_DAXWIRE__SRC__FAILURE_REPORT_HPP_

#include <cstdint>

#include "tela_daxwire/tela_daxwire.h"

namespace tela_daxwire_detail
{

// A pool that had no free record. Pools that are not taken by a start or a
// creation (the sample buffers) are not noted.
void note_pool_full(const tela_daxce_mempool_t * pool);
// The start could not open its transport to the agent the options name.
void note_transport_failed(const tela_init_options_impl_t & options);
// No agent answered the session's creation, or the agent refused it with
// `status` (DAX_STATUS_PENDING: no answer).
void note_session_failed(const tela_init_options_impl_t & options, uint8_t status);
// An agent address too long for the options did not resolve.
void note_unresolved_address(const char * address);

}  // namespace tela_daxwire_detail

#endif  // TELA_DAXWIRE__SRC__FAILURE_REPORT_HPP_
