#ifndef NEX__SRC__ENTITY_DEFAULTS_HPP_
#define NEX__SRC__ENTITY_DEFAULTS_HPP_

#include "tela/qos_profile.h"

namespace nex_detail
{

// The QoS every entity starts with: keep last 10, reliable, volatile, zero
// durations, the middleware's default liveliness.
inline tela_qos_profile_t default_entity_qos()
{
  tela_qos_profile_t qos{};
  qos.history = TELA_QOS_POLICY_HISTORY_KEEP_LAST;
  qos.depth = 10u;
  qos.reliability = TELA_QOS_POLICY_RELIABILITY_RELIABLE;
  qos.durability = TELA_QOS_POLICY_DURABILITY_VOLATILE;
  qos.deadline = tela_time_t{0u, 0u};
  qos.lifespan = tela_time_t{0u, 0u};
  qos.liveliness = TELA_QOS_POLICY_LIVELINESS_SYSTEM_DEFAULT;
  qos.liveliness_lease_duration = tela_time_t{0u, 0u};
  qos.avoid_zal_namespace_conventions = false;
  return qos;
}

}  // namespace nex_detail

#endif  // NEX__SRC__ENTITY_DEFAULTS_HPP_
