/*
 * Checks how security settings are read from environment variables and how far the lookup of a
 * secure root gets for a given enclave name. Tests set the variables through ScopedEnv, which puts
 * the old values back, and then call the reader. They go from the two plain switches, through the
 * options that combine them, to the lookup itself. Every lookup here ends in null, so a counting
 * allocator tells a name refused at once from one that got as far as a path.
 */
#include <gtest/gtest.h>

#include "nex/security.h"
#include "scoped_env.hpp"
#include "zal_testing/counting_allocator.hpp"

namespace
{

using nex_test::ScopedEnv;

TEST(Security, EnabledOnlyForTheExactWordTrue)
{
  struct Case
  {
    const char * value;
    bool enabled;
  };
  const Case cases[] = {
    {"true", true}, {"True", false}, {"TRUE", false}, {"1", false}, {"true ", false},
    {"", false}, {nullptr, false},
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "(unset)" : c.value);
    ScopedEnv env;
    env.set("ZAL_SECURITY_ENABLE", c.value);
    // Starts from the opposite of the expected answer, so a call that returned OK without writing
    // the result would be caught.
    bool enabled = !c.enabled;
    ASSERT_EQ(NEX_RET_OK, nex_security_enabled(&enabled));
    EXPECT_EQ(c.enabled, enabled);
  }
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_security_enabled(nullptr));
}

TEST(Security, EnforceOnlyForTheExactWordEnforce)
{
  struct Case
  {
    const char * value;
    tela_security_enforcement_policy_t policy;
  };
  const Case cases[] = {
    {"Enforce", TELA_SECURITY_ENFORCEMENT_ENFORCE},
    {"enforce", TELA_SECURITY_ENFORCEMENT_PERMISSIVE},
    {"Permissive", TELA_SECURITY_ENFORCEMENT_PERMISSIVE},
    {nullptr, TELA_SECURITY_ENFORCEMENT_PERMISSIVE},
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "(unset)" : c.value);
    ScopedEnv env;
    env.set("ZAL_SECURITY_STRATEGY", c.value);
    tela_security_enforcement_policy_t policy = -1;
    ASSERT_EQ(NEX_RET_OK, nex_get_enforcement_policy(&policy));
    EXPECT_EQ(c.policy, policy);
  }
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_get_enforcement_policy(nullptr));
}

TEST(Security, OptionsWithSecurityOffArePermissiveAndKeepTheRootPath)
{
  ScopedEnv env;
  // The capital T means security is off, as the first test shows, so the Enforce strategy set next
  // has no effect. The options start out enforcing and with a path, which makes it visible that
  // the policy is overwritten and the path is not.
  env.set("ZAL_SECURITY_ENABLE", "True");
  env.set("ZAL_SECURITY_STRATEGY", "Enforce");
  const corva_allocator_t a = corva_get_default_allocator();
  char path[] = "kept";
  tela_security_options_t options{TELA_SECURITY_ENFORCEMENT_ENFORCE, path};
  ASSERT_EQ(NEX_RET_OK, nex_get_security_options_from_environment("/e", &a, &options));
  EXPECT_EQ(TELA_SECURITY_ENFORCEMENT_PERMISSIVE, options.enforce_security);
  // Compares addresses, not text: the caller's own pointer must still be in place.
  EXPECT_EQ(path, options.security_root_path);
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_get_security_options_from_environment("/e", &a, nullptr));
}

TEST(Security, WithoutSecureRootEnforcingFailsAndPermissiveSucceeds)
{
  const corva_allocator_t a = corva_get_default_allocator();
  // No keystore, and a keystore in which nothing is found, must give the same results. The cast is
  // needed because a bare nullptr and a string literal would not deduce one element type for the
  // list.
  for (const char * keystore : {static_cast<const char *>(nullptr), "/keys"}) {
    SCOPED_TRACE(keystore == nullptr ? "no keystore" : keystore);
    ScopedEnv env;
    env.set("ZAL_SECURITY_ENABLE", "true");
    env.set("ZAL_SECURITY_KEYSTORE", keystore);
    env.set("ZAL_SECURITY_STRATEGY", "Enforce");
    tela_security_options_t options = tela_get_zero_initialized_security_options();
    EXPECT_EQ(NEX_RET_ERROR, nex_get_security_options_from_environment("/e", &a, &options));
    // The policy is filled in even though the call fails, so options may have changed after an
    // error.
    EXPECT_EQ(TELA_SECURITY_ENFORCEMENT_ENFORCE, options.enforce_security);
    EXPECT_EQ(nullptr, options.security_root_path);

    // Setting the variable twice in one scope is fine: ScopedEnv undoes its changes newest first,
    // so the value from before the loop body is restored last.
    env.set("ZAL_SECURITY_STRATEGY", "Permissive");
    options = tela_get_zero_initialized_security_options();
    EXPECT_EQ(NEX_RET_OK, nex_get_security_options_from_environment("/e", &a, &options));
    EXPECT_EQ(TELA_SECURITY_ENFORCEMENT_PERMISSIVE, options.enforce_security);
    EXPECT_EQ(nullptr, options.security_root_path);
  }
}

TEST(Security, SecureRootIsNeverFoundWithoutFileSystem)
{
  zal_testing::CountingAllocator counting;
  const corva_allocator_t a = counting.allocator();
  ScopedEnv env;
  // The process may have inherited these variables, and an override would take the place of the
  // names passed below.
  env.set("ZAL_SECURITY_ENCLAVE_OVERRIDE", nullptr);
  env.set("ZAL_SECURITY_KEYSTORE", nullptr);
  EXPECT_EQ(nullptr, nex_get_secure_root("/robot", &a));
  EXPECT_EQ(0, counting.allocations) << "no keystore: nothing is built";
  env.set("ZAL_SECURITY_KEYSTORE", "/keys");
  EXPECT_EQ(nullptr, nex_get_secure_root("/robot", &a));
  EXPECT_EQ(nullptr, nex_get_secure_root("/", &a));
  EXPECT_GT(counting.allocations, 0) << "a valid name gets as far as the path";
  EXPECT_EQ(0, counting.live);
  EXPECT_EQ(nullptr, nex_get_secure_root(nullptr, &a));
  EXPECT_EQ(nullptr, nex_get_secure_root("/robot", nullptr));
  const corva_allocator_t invalid = corva_get_zero_initialized_allocator();
  EXPECT_EQ(nullptr, nex_get_secure_root("/robot", &invalid));
}

TEST(Security, EnclaveNamesThatCouldLeaveTheKeystoreAreRefusedBeforeAnyPathIsBuilt)
{
  ScopedEnv env;
  env.set("ZAL_SECURITY_KEYSTORE", "/keys");
  env.set("ZAL_SECURITY_ENCLAVE_OVERRIDE", nullptr);
  // Appended to the keystore as it stands, `/a/../../etc` would give `/keys/a/../../etc`, which is
  // `/etc`.
  const char * refused[] = {
    "/..", "/a/../../etc", "..", "/a/", "//a", "/a b", "relative", "", "/a\\..",
  };
  for (const char * name : refused) {
    SCOPED_TRACE(name);
    // A fresh counter for each name makes the zero below speak for that name alone. The null
    // result would not be enough, since valid names give null here too.
    zal_testing::CountingAllocator counting;
    const corva_allocator_t a = counting.allocator();
    EXPECT_EQ(nullptr, nex_get_secure_root(name, &a));
    EXPECT_EQ(0, counting.allocations);
  }
}

TEST(Security, OverrideReplacesTheGivenNameAndIsCheckedToo)
{
  ScopedEnv env;
  env.set("ZAL_SECURITY_KEYSTORE", "/keys");
  zal_testing::CountingAllocator counting;
  const corva_allocator_t a = counting.allocator();
  // A valid override makes an invalid given name irrelevant.
  env.set("ZAL_SECURITY_ENCLAVE_OVERRIDE", "/override");
  // The given name alone would be refused without any allocation, so the count above zero is what
  // proves that the override was used.
  EXPECT_EQ(nullptr, nex_get_secure_root("/../given", &a));
  EXPECT_GT(counting.allocations, 0);
  EXPECT_EQ(0, counting.live);
  // An override that could leave the keystore is refused like a given name.
  const long before = counting.allocations;
  env.set("ZAL_SECURITY_ENCLAVE_OVERRIDE", "/../../etc");
  EXPECT_EQ(nullptr, nex_get_secure_root("/given", &a));
  // The counter still holds the allocations of the earlier call, so a refusal shows as an
  // unchanged total, not as zero.
  EXPECT_EQ(before, counting.allocations);
}

}  // namespace
