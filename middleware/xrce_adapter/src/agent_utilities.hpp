// Entry points that deal with the agent directly: discovery, ping, the time
// of the session in use.
#ifndef TELA_DAXWIRE__SRC__AGENT_UTILITIES_HPP_
#define TELA_DAXWIRE__SRC__AGENT_UTILITIES_HPP_

#include <cstddef>

#include "daxwire_client/discovery.h"
#include "tela_daxwire/tela_daxwire.h"

namespace tela_daxwire_detail
{

// The session record at the head of the session pool's in-use list; null
// when no context is initialised.
tela_context_impl_t * session_in_use();

// The discovery callback: tries to open a session with the agent at
// `locator` (the options' client key) and, when the agent accepts it, stores
// the agent's address and port in the options (`args`, tela_init_options_t)
// and ends that session again. True stops the discovery.
bool on_agent_found(const TransportLocator * locator, void * args);

// Discovery over a list of locators: one round of GET_INFO, answers awaited
// `period_ms`. 0 when an agent was found and stored, 2 when none was, 11 for
// options without their record. tela_pixo_discover_agent is this over the
// default multicast locator.
tela_ret_t discover_agent_on(
  tela_init_options_t * init_options, const TransportLocator * locators, size_t count,
  int period_ms);

}  // namespace tela_daxwire_detail

#endif  // TELA_DAXWIRE__SRC__AGENT_UTILITIES_HPP_
