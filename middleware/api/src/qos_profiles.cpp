/*
 * Defines five ready-made quality of service profiles. One helper builds them all with keep-last
 * history and volatile durability, so they differ only in depth and reliability: sensor data is
 * best effort with depth 5, the others are reliable with depth 10 or 1000.
 */
#include "tela/qos_profiles.h"

namespace
{

// The values are positional, so their order must match the fields of tela_qos_profile_t.
constexpr tela_qos_profile_t keep_last_volatile(size_t depth, tela_qos_reliability_policy_t reliability)
{
  return tela_qos_profile_t{
    TELA_QOS_POLICY_HISTORY_KEEP_LAST,
    depth,
    reliability,
    TELA_QOS_POLICY_DURABILITY_VOLATILE,
    TELA_DURATION_UNSPECIFIED,
    TELA_DURATION_UNSPECIFIED,
    TELA_QOS_POLICY_LIVELINESS_SYSTEM_DEFAULT,
    TELA_DURATION_UNSPECIFIED,
    false};
}

}  // namespace

// Constant-initialised: no start-up code runs for them.
extern "C" {

const tela_qos_profile_t tela_qos_profile_default =
  keep_last_volatile(10, TELA_QOS_POLICY_RELIABILITY_RELIABLE);
const tela_qos_profile_t tela_qos_profile_sensor_data =
  keep_last_volatile(5, TELA_QOS_POLICY_RELIABILITY_BEST_EFFORT);
const tela_qos_profile_t tela_qos_profile_services_default =
  keep_last_volatile(10, TELA_QOS_POLICY_RELIABILITY_RELIABLE);
const tela_qos_profile_t tela_qos_profile_parameters =
  keep_last_volatile(1000, TELA_QOS_POLICY_RELIABILITY_RELIABLE);
const tela_qos_profile_t tela_qos_profile_parameter_events =
  keep_last_volatile(1000, TELA_QOS_POLICY_RELIABILITY_RELIABLE);

}  // extern "C"
