/*
 * Plain C data for quality of service: one profile record and the integer constants that its
 * policy fields take. Each policy type is an int32_t beside an unnamed enum, so the field width is
 * fixed, but the compiler does not stop a value outside the list. In the four policies held by the
 * profile 0 means the system default, so a zero-filled profile asks for no particular policy. The
 * kind constants are not stored in the profile; they name a policy, for instance in the string
 * conversions.
 */
#ifndef TELA__QOS_PROFILE_H_
#define TELA__QOS_PROFILE_H_

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "tela/time.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t tela_qos_history_policy_t;
enum
{
  TELA_QOS_POLICY_HISTORY_SYSTEM_DEFAULT = 0,
  TELA_QOS_POLICY_HISTORY_KEEP_LAST = 1,
  TELA_QOS_POLICY_HISTORY_KEEP_ALL = 2,
  TELA_QOS_POLICY_HISTORY_UNKNOWN = 3
};

typedef int32_t tela_qos_reliability_policy_t;
enum
{
  TELA_QOS_POLICY_RELIABILITY_SYSTEM_DEFAULT = 0,
  TELA_QOS_POLICY_RELIABILITY_RELIABLE = 1,
  TELA_QOS_POLICY_RELIABILITY_BEST_EFFORT = 2,
  TELA_QOS_POLICY_RELIABILITY_UNKNOWN = 3
};

typedef int32_t tela_qos_durability_policy_t;
enum
{
  TELA_QOS_POLICY_DURABILITY_SYSTEM_DEFAULT = 0,
  TELA_QOS_POLICY_DURABILITY_TRANSIENT_LOCAL = 1,
  TELA_QOS_POLICY_DURABILITY_VOLATILE = 2,
  TELA_QOS_POLICY_DURABILITY_UNKNOWN = 3
};

/* 2 is not a liveliness kind. */
typedef int32_t tela_qos_liveliness_policy_t;
enum
{
  TELA_QOS_POLICY_LIVELINESS_SYSTEM_DEFAULT = 0,
  TELA_QOS_POLICY_LIVELINESS_AUTOMATIC = 1,
  TELA_QOS_POLICY_LIVELINESS_MANUAL_BY_TOPIC = 3,
  TELA_QOS_POLICY_LIVELINESS_UNKNOWN = 4
};

/* The QoS policies as bit values. */
typedef int32_t tela_qos_policy_kind_t;
/* Each kind has its own bit, so several fit in one value: DURABILITY with DEPTH is 2 + 128 = 130.
   INVALID is 1, not 0. */
enum
{
  TELA_QOS_POLICY_INVALID = 1 << 0,
  TELA_QOS_POLICY_DURABILITY = 1 << 1,
  TELA_QOS_POLICY_DEADLINE = 1 << 2,
  TELA_QOS_POLICY_LIVELINESS = 1 << 3,
  TELA_QOS_POLICY_RELIABILITY = 1 << 4,
  TELA_QOS_POLICY_HISTORY = 1 << 5,
  TELA_QOS_POLICY_LIFESPAN = 1 << 6,
  TELA_QOS_POLICY_DEPTH = 1 << 7,
  TELA_QOS_POLICY_LIVELINESS_LEASE_DURATION = 1 << 8,
  TELA_QOS_POLICY_AVOID_ZAL_NAMESPACE_CONVENTIONS = 1 << 9
};

typedef struct tela_qos_profile_s
{
  tela_qos_history_policy_t history;
  /* History depth; 0: the implementation's default. */
  size_t depth;
  tela_qos_reliability_policy_t reliability;
  tela_qos_durability_policy_t durability;
  tela_time_t deadline;
  /* How long a received sample stays valid. */
  tela_time_t lifespan;
  tela_qos_liveliness_policy_t liveliness;
  tela_time_t liveliness_lease_duration;
  /* Use the names as given, without the data space's prefixes. */
  bool avoid_zal_namespace_conventions;
} tela_qos_profile_t;

#ifdef __cplusplus
}
#endif

#endif /* TELA__QOS_PROFILE_H_ */
