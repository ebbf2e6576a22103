/*
 * Pins the numbers in five ready-made quality-of-service profiles and the texts that belong to
 * policy kinds and policy values. The tests are table driven: a row holds an input with its
 * expected result, and a loop feeds it to the library and names the row through SCOPED_TRACE.
 * Texts are checked in both directions, value to name and name back to value. The kind and value
 * tables use raw integers instead of named constants, so renumbering a policy fails here even if
 * the library still agrees with itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "tela/qos_profiles.h"
#include "tela/qos_string_conversions.h"

namespace
{

TEST(QosProfiles, PredefinedProfilesHoldTheirValues)
{
  struct Case
  {
    const char * name;
    const tela_qos_profile_t * profile;
    size_t depth;
    tela_qos_reliability_policy_t reliability;
  };
  // Depth and reliability are what differ between the profiles; the loop holds the values they
  // share.
  const Case cases[] = {
    {"default", &tela_qos_profile_default, 10, TELA_QOS_POLICY_RELIABILITY_RELIABLE},
    {"sensor_data", &tela_qos_profile_sensor_data, 5, TELA_QOS_POLICY_RELIABILITY_BEST_EFFORT},
    {"services_default", &tela_qos_profile_services_default, 10,
      TELA_QOS_POLICY_RELIABILITY_RELIABLE},
    {"parameters", &tela_qos_profile_parameters, 1000, TELA_QOS_POLICY_RELIABILITY_RELIABLE},
    {"parameter_events", &tela_qos_profile_parameter_events, 1000,
      TELA_QOS_POLICY_RELIABILITY_RELIABLE},
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.name);
    const tela_qos_profile_t & p = *c.profile;
    EXPECT_EQ(1, p.history);
    EXPECT_EQ(c.depth, p.depth);
    EXPECT_EQ(c.reliability, p.reliability);
    EXPECT_EQ(2, p.durability);
    EXPECT_EQ(0u, p.deadline.sec + p.deadline.nsec);
    EXPECT_EQ(0u, p.lifespan.sec + p.lifespan.nsec);
    EXPECT_EQ(0, p.liveliness);
    EXPECT_EQ(0u, p.liveliness_lease_duration.sec + p.liveliness_lease_duration.nsec);
    EXPECT_FALSE(p.avoid_zal_namespace_conventions);
  }
}

TEST(QosPolicyNames, KindsMapBothWays)
{
  struct Case
  {
    tela_qos_policy_kind_t kind;
    const char * name;
  };
  const Case cases[] = {
    {2, "durability"},
    {4, "deadline"},
    {8, "liveliness"},
    {16, "reliability"},
    {32, "history"},
    {64, "lifespan"},
    {128, "depth"},
    {256, "liveliness_lease_duration"},
    {512, "avoid_zal_namespace_conventions"},
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.name);
    // ASSERT ends the whole test at the first kind without a name, so the rows after it are not
    // checked.
    ASSERT_NE(nullptr, tela_qos_policy_kind_to_str(c.kind));
    EXPECT_STREQ(c.name, tela_qos_policy_kind_to_str(c.kind));
    EXPECT_EQ(c.kind, tela_qos_policy_kind_from_str(c.name));
  }
  // Lookup goes by exact value, not by bit: 3 contains the bit of "durability" (2) and still has
  // no name.
  for (tela_qos_policy_kind_t other : {0, 1, 3, 1024, -1}) {
    EXPECT_EQ(nullptr, tela_qos_policy_kind_to_str(other)) << other;
  }
  EXPECT_EQ(TELA_QOS_POLICY_INVALID, tela_qos_policy_kind_from_str(nullptr));
  // Matching is case-sensitive: "depth" gives 128, "Depth" gives the invalid kind.
  EXPECT_EQ(TELA_QOS_POLICY_INVALID, tela_qos_policy_kind_from_str("Depth"));
  EXPECT_EQ(TELA_QOS_POLICY_INVALID, tela_qos_policy_kind_from_str("invalid"));
  EXPECT_EQ(TELA_QOS_POLICY_INVALID, tela_qos_policy_kind_from_str(""));
}

// One policy with its pair of converters. Plain function pointers over int32_t let a single loop
// drive all four policies.
struct PolicyNames
{
  const char * policy;
  const char * (*to_str)(int32_t);
  int32_t (*from_str)(const char *);
  // What from_str returns for null or unrecognised text. It differs by policy (4 for liveliness, 3
  // for the others), and to_str has no name for it.
  int32_t unknown;
  // Value and name; a null name marks a value without one.
  std::vector<std::pair<int32_t, const char *>> table;
};

TEST(QosPolicyNames, ValuesMapBothWaysAndUnknownTextsGiveTheUnknownValue)
{
  const PolicyNames policies[] = {
    {"durability", tela_qos_durability_policy_to_str, tela_qos_durability_policy_from_str, 3,
      {{0, "system_default"}, {1, "transient_local"}, {2, "volatile"}, {3, nullptr},
        {-1, nullptr}}},
    {"history", tela_qos_history_policy_to_str, tela_qos_history_policy_from_str, 3,
      {{0, "system_default"}, {1, "keep_last"}, {2, "keep_all"}, {3, nullptr}}},
    {"liveliness", tela_qos_liveliness_policy_to_str, tela_qos_liveliness_policy_from_str, 4,
      {{0, "system_default"}, {1, "automatic"}, {2, nullptr}, {3, "manual_by_topic"},
        {4, nullptr}}},
    {"reliability", tela_qos_reliability_policy_to_str, tela_qos_reliability_policy_from_str, 3,
      {{0, "system_default"}, {1, "reliable"}, {2, "best_effort"}, {3, nullptr}}},
  };
  for (const PolicyNames & p : policies) {
    SCOPED_TRACE(p.policy);
    for (const auto & entry : p.table) {
      SCOPED_TRACE(entry.first);
      // Without a name there is no text to parse back, so such a value is checked in one direction
      // only.
      if (entry.second == nullptr) {
        EXPECT_EQ(nullptr, p.to_str(entry.first));
        continue;
      }
      ASSERT_NE(nullptr, p.to_str(entry.first));
      EXPECT_STREQ(entry.second, p.to_str(entry.first));
      EXPECT_EQ(entry.first, p.from_str(entry.second));
    }
    EXPECT_EQ(p.unknown, p.from_str(nullptr));
    EXPECT_EQ(p.unknown, p.from_str("unknown"));
    EXPECT_EQ(p.unknown, p.from_str("SYSTEM_DEFAULT"));
  }
}

}  // namespace
