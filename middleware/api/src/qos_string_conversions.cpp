/*
 * Converts quality of service policy values to text and back. Each policy has one table that
 * serves both directions, so an entry added there is at once known to both its to_str and its
 * from_str function. The public functions only choose the table and, for parsing, the value that
 * stands for an unknown name.
 */
#include "tela/qos_string_conversions.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{

// One row of a table. The name is a string literal, so the text handed to callers lives as long as
// the program and is not theirs to free.
struct NamedValue
{
  int32_t value;
  const char * name;
};

// Scans the table from the start and returns the first match. A value without a row gives null,
// which callers must check before using the text.
template<size_t N>
const char * name_of(const NamedValue (&table)[N], int32_t value)
{
  for (const NamedValue & entry : table) {
    if (entry.value == value) {
      return entry.name;
    }
  }
  return nullptr;
}

// The match is exact and case-sensitive: "best_effort" is found in the reliability table,
// "Best_Effort" is not. A null name counts as unknown and must be caught before strcmp, which
// cannot take null.
template<size_t N>
int32_t value_of(const NamedValue (&table)[N], const char * name, int32_t unknown)
{
  if (name == nullptr) {
    return unknown;
  }
  for (const NamedValue & entry : table) {
    if (std::strcmp(entry.name, name) == 0) {
      return entry.value;
    }
  }
  return unknown;
}

constexpr NamedValue kPolicyKinds[] = {
  {TELA_QOS_POLICY_DURABILITY, "durability"},
  {TELA_QOS_POLICY_DEADLINE, "deadline"},
  {TELA_QOS_POLICY_LIVELINESS, "liveliness"},
  {TELA_QOS_POLICY_RELIABILITY, "reliability"},
  {TELA_QOS_POLICY_HISTORY, "history"},
  {TELA_QOS_POLICY_LIFESPAN, "lifespan"},
  {TELA_QOS_POLICY_DEPTH, "depth"},
  {TELA_QOS_POLICY_LIVELINESS_LEASE_DURATION, "liveliness_lease_duration"},
  {TELA_QOS_POLICY_AVOID_ZAL_NAMESPACE_CONVENTIONS, "avoid_zal_namespace_conventions"},
};

// The tables stay separate because names repeat: "system_default" stands in this one and in the
// three below, each time for a different policy's constant.
constexpr NamedValue kDurability[] = {
  {TELA_QOS_POLICY_DURABILITY_SYSTEM_DEFAULT, "system_default"},
  {TELA_QOS_POLICY_DURABILITY_TRANSIENT_LOCAL, "transient_local"},
  {TELA_QOS_POLICY_DURABILITY_VOLATILE, "volatile"},
};

constexpr NamedValue kHistory[] = {
  {TELA_QOS_POLICY_HISTORY_SYSTEM_DEFAULT, "system_default"},
  {TELA_QOS_POLICY_HISTORY_KEEP_LAST, "keep_last"},
  {TELA_QOS_POLICY_HISTORY_KEEP_ALL, "keep_all"},
};

constexpr NamedValue kLiveliness[] = {
  {TELA_QOS_POLICY_LIVELINESS_SYSTEM_DEFAULT, "system_default"},
  {TELA_QOS_POLICY_LIVELINESS_AUTOMATIC, "automatic"},
  {TELA_QOS_POLICY_LIVELINESS_MANUAL_BY_TOPIC, "manual_by_topic"},
};

constexpr NamedValue kReliability[] = {
  {TELA_QOS_POLICY_RELIABILITY_SYSTEM_DEFAULT, "system_default"},
  {TELA_QOS_POLICY_RELIABILITY_RELIABLE, "reliable"},
  {TELA_QOS_POLICY_RELIABILITY_BEST_EFFORT, "best_effort"},
};

}  // namespace

extern "C" {

const char * tela_qos_policy_kind_to_str(tela_qos_policy_kind_t kind)
{
  return name_of(kPolicyKinds, kind);
}

const char * tela_qos_durability_policy_to_str(tela_qos_durability_policy_t value)
{
  return name_of(kDurability, value);
}

const char * tela_qos_history_policy_to_str(tela_qos_history_policy_t value)
{
  return name_of(kHistory, value);
}

const char * tela_qos_liveliness_policy_to_str(tela_qos_liveliness_policy_t value)
{
  return name_of(kLiveliness, value);
}

const char * tela_qos_reliability_policy_to_str(tela_qos_reliability_policy_t value)
{
  return name_of(kReliability, value);
}

tela_qos_policy_kind_t tela_qos_policy_kind_from_str(const char * str)
{
  // TELA_QOS_POLICY_INVALID has no row of its own in the table, just as the UNKNOWN values below
  // have none in theirs.
  return value_of(kPolicyKinds, str, TELA_QOS_POLICY_INVALID);
}

tela_qos_durability_policy_t tela_qos_durability_policy_from_str(const char * str)
{
  return value_of(kDurability, str, TELA_QOS_POLICY_DURABILITY_UNKNOWN);
}

tela_qos_history_policy_t tela_qos_history_policy_from_str(const char * str)
{
  return value_of(kHistory, str, TELA_QOS_POLICY_HISTORY_UNKNOWN);
}

tela_qos_liveliness_policy_t tela_qos_liveliness_policy_from_str(const char * str)
{
  return value_of(kLiveliness, str, TELA_QOS_POLICY_LIVELINESS_UNKNOWN);
}

tela_qos_reliability_policy_t tela_qos_reliability_policy_from_str(const char * str)
{
  return value_of(kReliability, str, TELA_QOS_POLICY_RELIABILITY_UNKNOWN);
}

}  // extern "C"
