#ifndef TELA__QOS_STRING_CONVERSIONS_H_
#define TELA__QOS_STRING_CONVERSIONS_H_

#include "tela/qos_profile.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Names of the QoS policies and of their values. The texts are static; a value
 * without a name gives null. */
const char * tela_qos_policy_kind_to_str(tela_qos_policy_kind_t kind);
const char * tela_qos_durability_policy_to_str(tela_qos_durability_policy_t value);
const char * tela_qos_history_policy_to_str(tela_qos_history_policy_t value);
const char * tela_qos_liveliness_policy_to_str(tela_qos_liveliness_policy_t value);
const char * tela_qos_reliability_policy_to_str(tela_qos_reliability_policy_t value);

/* The reverse look-ups (exact, case-sensitive). Null or an unknown text gives
 * TELA_QOS_POLICY_INVALID for the kind and the policy's UNKNOWN value for the
 * others. */
tela_qos_policy_kind_t tela_qos_policy_kind_from_str(const char * str);
tela_qos_durability_policy_t tela_qos_durability_policy_from_str(const char * str);
tela_qos_history_policy_t tela_qos_history_policy_from_str(const char * str);
tela_qos_liveliness_policy_t tela_qos_liveliness_policy_from_str(const char * str);
tela_qos_reliability_policy_t tela_qos_reliability_policy_from_str(const char * str);

#ifdef __cplusplus
}
#endif

#endif /* TELA__QOS_STRING_CONVERSIONS_H_ */
