#ifndef NEX_ACTION__SRC__DEFAULT_QOS_HPP_
#define NEX_ACTION__SRC__DEFAULT_QOS_HPP_

#include "nex/service.h"
#include "tela/qos_profile.h"

namespace nex_action_detail
{

// The three services and the feedback topic start with the client library's
// entity QoS (keep last 10, reliable, volatile, everything else 0), as its
// default options carry it.
inline tela_qos_profile_t default_entity_qos()
{
  return nex_service_get_default_options().qos;
}

// The status topic keeps its one latest array for late subscribers.
inline tela_qos_profile_t default_status_qos()
{
  tela_qos_profile_t qos = default_entity_qos();
  qos.depth = 1u;
  qos.durability = TELA_QOS_POLICY_DURABILITY_TRANSIENT_LOCAL;
  return qos;
}

}  // namespace nex_action_detail

#endif  // NEX_ACTION__SRC__DEFAULT_QOS_HPP_
