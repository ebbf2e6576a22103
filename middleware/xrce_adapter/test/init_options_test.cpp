// The implementation's init options: defaults, setters, copy and fini, and
// the pool of three init-options records behind them.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tela_daxwire/tela_daxwire.h"
#include "zal_testing/counting_allocator.hpp"

namespace
{

// Init options that are finalised at the end of the scope, whatever the test
// did with them.
struct Options
{
  tela_init_options_t value = tela_get_zero_initialized_init_options();
  Options() = default;
  explicit Options(corva_allocator_t allocator)
  {
    EXPECT_EQ(TELA_RET_OK, tela_init_options_init(&value, allocator));
  }
  ~Options()
  {
    // A null impl means that no record was ever obtained, as in default-constructed options that
    // no copy has filled, or that a fini has already cleared it. There is then nothing to hand
    // back to the pool.
    if (value.impl != nullptr) {
      EXPECT_EQ(TELA_RET_OK, tela_init_options_fini(&value));
    }
  }
  // Two wrappers around the same impl would finalise one record twice, so copying is ruled out.
  // Tests that need a second view of the options copy the plain struct and do not finalise that
  // view while the first still owns the record.
  Options(const Options &) = delete;
  Options & operator=(const Options &) = delete;
  tela_init_options_t * get() {return &value;}
};

// The caller owns the result. Deleting it runs the destructor, which finalises the options, so a
// test can give a record back at a moment of its choosing instead of at the end of a scope.
Options * with_defaults()
{
  return new Options(corva_get_default_allocator());
}

TEST(InitOptionsTest, InitFillsTheDefaultAgentAndANonZeroKey)
{
  Options options(corva_get_default_allocator());
  // This one is an ASSERT because the lines after it read through impl.
  ASSERT_NE(nullptr, options.value.impl);
  EXPECT_STREQ(tela_get_implementation_identifier(), options.value.implementation_identifier);
  EXPECT_STREQ("127.0.0.1", options.value.impl->agent_address);
  EXPECT_STREQ("8888", options.value.impl->agent_port);
  // The key has no fixed default value to compare with; being other than zero is all that is
  // required of it.
  EXPECT_NE(0u, options.value.impl->client_key);
  EXPECT_EQ(0u, options.value.domain_id);
  EXPECT_EQ(0u, options.value.instance_id);
  EXPECT_EQ(nullptr, options.value.enclave);
  EXPECT_EQ(TELA_LOCALHOST_ONLY_DEFAULT, options.value.localhost_only);
  // The record belongs to the static pool, so init takes a slot there whichever allocator it was
  // given.
  EXPECT_TRUE(tela_daxce_is_in_use(&init_options_memory, options.value.impl));
}

TEST(InitOptionsTest, InitRefusesNullInvalidAllocatorAndInitialisedOptions)
{
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_init_options_init(nullptr, corva_get_default_allocator()));
  tela_init_options_t options = tela_get_zero_initialized_init_options();
  // Value initialisation leaves every member of the allocator zero, so it has no functions to
  // call.
  corva_allocator_t invalid{};
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_init_options_init(&options, invalid));
  Options initialised(corva_get_default_allocator());
  // Kept so that the refused second init can be shown to leave the first record in place.
  // Replacing it would lose the only pointer through which the slot can be returned.
  tela_init_options_impl_t * record = initialised.value.impl;
  EXPECT_EQ(
    TELA_RET_INVALID_ARGUMENT, tela_init_options_init(initialised.get(), corva_get_default_allocator()));
  EXPECT_EQ(record, initialised.value.impl);
}

TEST(InitOptionsTest, FourthInitFindsNoRecordAndSucceedsAfterAFini)
{
  std::vector<Options *> held;
  // Takes every slot of the pool. The objects are on the heap so that one of them can be released
  // before the others.
  for (int i = 0; i < TELA_DAXCE_MAX_INIT_OPTIONS; ++i) {
    held.push_back(with_defaults());
    ASSERT_NE(nullptr, held.back()->value.impl);
  }
  tela_init_options_t extra = tela_get_zero_initialized_init_options();
  // A full pool gives TELA_RET_ERROR, not TELA_RET_BAD_ALLOC, which these tests expect when an
  // allocator fails.
  EXPECT_EQ(TELA_RET_ERROR, tela_init_options_init(&extra, corva_get_default_allocator()));
  EXPECT_EQ(nullptr, extra.impl);
  // The identifier is filled in even though the init failed, so a set identifier does not prove
  // that the options own a record; impl has to be checked for that. With a null impl, extra needs
  // no fini.
  EXPECT_STREQ(tela_get_implementation_identifier(), extra.implementation_identifier);
  char report[200];
  ASSERT_TRUE(tela_daxce_get_failure_report(report, sizeof report));
  EXPECT_EQ("no room for one more init options record: all " +
    std::to_string(TELA_DAXCE_MAX_INIT_OPTIONS) + " init options records of the middleware are "
    "in use; build it with a larger TELA_DAXCE_MAX_INIT_OPTIONS to have more", std::string(report));

  // The delete returns one record to the pool, and the pop_back drops the dangling pointer so that
  // the clean-up loop below does not delete it a second time.
  delete held.back();
  held.pop_back();
  Options again(corva_get_default_allocator());
  EXPECT_NE(nullptr, again.value.impl);
  for (Options * o : held) {
    delete o;
  }
}

struct AddressCase
{
  // Either text may be null, which is a case of its own among the refusals.
  const char * address;
  const char * port;
  tela_ret_t expected;
};

TEST(InitOptionsTest, SetUdpAddressChecksBothTextsBeforeStoringEither)
{
  const AddressCase cases[] = {
    {"192.168.100.200", "65535", TELA_RET_OK},            // 15 and 5 characters
    {"agent.local", "1", TELA_RET_OK},                     // kept, resolved by the start
    {"10.0.0.1", "00080", TELA_RET_OK},
    // Ports are 1 to 65535 in decimal digits, refused at once.
    {"10.0.0.1", "123456", TELA_RET_INVALID_ARGUMENT},     // 6-character port
    {"10.0.0.1", "0", TELA_RET_INVALID_ARGUMENT},
    {"10.0.0.1", "65536", TELA_RET_INVALID_ARGUMENT},
    {"10.0.0.1", "70000", TELA_RET_INVALID_ARGUMENT},
    {"10.0.0.1", "abc", TELA_RET_INVALID_ARGUMENT},
    {"10.0.0.1", "-1", TELA_RET_INVALID_ARGUMENT},
    {"10.0.0.1", "+80", TELA_RET_INVALID_ARGUMENT},
    {"10.0.0.1", " 80", TELA_RET_INVALID_ARGUMENT},
    {"10.0.0.1", "80x", TELA_RET_INVALID_ARGUMENT},
    {"10.0.0.1", "", TELA_RET_INVALID_ARGUMENT},
    {"10.0.0.1", nullptr, TELA_RET_INVALID_ARGUMENT},
    {nullptr, "8888", TELA_RET_INVALID_ARGUMENT},
  };
  for (const AddressCase & c : cases) {
    // Fresh options for each case, so that a refusal can be checked against the defaults and no
    // earlier success shows through.
    Options options(corva_get_default_allocator());
    EXPECT_EQ(c.expected, tela_pixo_options_set_udp_address(c.address, c.port, options.get()))
      << (c.address ? c.address : "null") << " " << (c.port ? c.port : "null");
    if (c.expected == TELA_RET_OK) {
      EXPECT_STREQ(c.address, options.value.impl->agent_address);
      // The port is stored as the text it was given, not as a number: "00080" stays five
      // characters long with its leading zeros.
      EXPECT_STREQ(c.port, options.value.impl->agent_port);
    } else {
      EXPECT_STREQ("127.0.0.1", options.value.impl->agent_address);
      EXPECT_STREQ("8888", options.value.impl->agent_port);
    }
  }
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_pixo_options_set_udp_address("1.2.3.4", "1", nullptr));
  // A valid pointer whose impl is null: there is no record to write the address into.
  tela_init_options_t without_record = tela_get_zero_initialized_init_options();
  EXPECT_EQ(
    TELA_RET_INVALID_ARGUMENT, tela_pixo_options_set_udp_address("1.2.3.4", "1", &without_record));
}

TEST(InitOptionsTest, HostNameLongerThanTheFieldIsResolvedBeforeItIsKept)
{
  Options options(corva_get_default_allocator());
  // 16 characters; the resolver reads them as 127.0.0.1 without a look-up.
  ASSERT_EQ(TELA_RET_OK, tela_pixo_options_set_udp_address("0x0000007f.0.0.1", "9000", options.get()));
  // What is stored is the resolver's result, not the text passed in. 0x0000007f is 127, so the 16
  // characters, one too many for the field, become the 9 of 127.0.0.1.
  EXPECT_STREQ("127.0.0.1", options.value.impl->agent_address);
  EXPECT_STREQ("9000", options.value.impl->agent_port);

  // One that does not resolve is refused at once, the options kept, and the
  // failure report says which.
  const std::string unknown = "agent-" + std::string(40, 'x') + ".invalid";
  // The name has 6 + 40 + 8 = 54 characters, too long to be stored for a later look-up. The
  // .invalid domain is reserved and does not resolve, whatever network the test runs in.
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT,
    tela_pixo_options_set_udp_address(unknown.c_str(), "8888", options.get()));
  EXPECT_STREQ("127.0.0.1", options.value.impl->agent_address);
  // Still 9000 from the call before, not the 8888 of the refused one, so the port was not stored
  // ahead of the address check.
  EXPECT_STREQ("9000", options.value.impl->agent_port);
  char report[128];
  ASSERT_TRUE(tela_daxce_get_failure_report(report, sizeof report));
  // The report quotes the first 15 characters of the name, "agent-" and nine of the x's, and marks
  // the cut with three dots.
  EXPECT_STREQ("the agent address 'agent-xxxxxxxxx...' does not resolve to an IPv4 address", report);
  // Reading a report clears it, so the second read finds nothing.
  EXPECT_FALSE(tela_daxce_get_failure_report(report, sizeof report));
}

TEST(InitOptionsTest, FailureReportIsCutToTheCallersRoomAndTerminated)
{
  Options options(corva_get_default_allocator());
  const std::string unknown = std::string(30, 'y') + ".invalid";
  ASSERT_EQ(TELA_RET_INVALID_ARGUMENT,
    tela_pixo_options_set_udp_address(unknown.c_str(), "8888", options.get()));
  char report[12];
  // The filler makes any write by the refused calls below visible.
  std::memset(report, '#', sizeof report);
  // A call without a buffer or without room must not use up the report, or the read that follows
  // with a real buffer would fail.
  EXPECT_FALSE(tela_daxce_get_failure_report(nullptr, 12u));
  EXPECT_FALSE(tela_daxce_get_failure_report(report, 0u));
  EXPECT_EQ('#', report[0]);
  ASSERT_TRUE(tela_daxce_get_failure_report(report, sizeof report));
  // Twelve bytes of room hold 11 characters and the terminator.
  EXPECT_STREQ("the agent a", report);
}

TEST(InitOptionsTest, ClientKeyAndCommandLineSetters)
{
  Options options(corva_get_default_allocator());
  EXPECT_EQ(TELA_RET_OK, tela_pixo_options_set_client_key(0xCAFEBABEu, options.get()));
  EXPECT_EQ(0xCAFEBABEu, options.value.impl->client_key);
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_pixo_options_set_client_key(1u, nullptr));

  // An address without a port is not enough: the setter needs the program name, the address and
  // the port, and with two arguments it changes nothing.
  const char * two[] = {"app", "10.1.1.1"};
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_pixo_init_options(2, two, options.get()));
  EXPECT_STREQ("127.0.0.1", options.value.impl->agent_address);

  // Texts longer than their fields are cut with the terminator.
  const char * three[] = {"app", "10.20.30.40.50.60", "1234567"};
  // The command line is more lenient than tela_pixo_options_set_udp_address, which refuses a port
  // of six characters. Here 17 characters of address are cut to 15 and 7 of port to 5, and the
  // call still succeeds.
  EXPECT_EQ(TELA_RET_OK, tela_pixo_init_options(3, three, options.get()));
  EXPECT_STREQ("10.20.30.40.50.", options.value.impl->agent_address);
  EXPECT_STREQ("12345", options.value.impl->agent_port);
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_pixo_init_options(3, three, nullptr));

  // Refused although the options are initialised and do have a record.
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_pixo_options_set_serial_device("/dev/ttyS0", options.get()));
}

struct NullRecordCase
{
  const char * what;
  // A plain function pointer is enough, since the lambdas in the table capture nothing and convert
  // to it.
  tela_ret_t (* call)(tela_init_options_t * options);
};

TEST(InitOptionsTest, SettersAndUtilitiesRefuseOptionsWithoutARecord)
{
  // The other arguments are ones that could be accepted, so the missing record is what each call
  // has to refuse.
  const NullRecordCase cases[] = {
    {"udp address", [](tela_init_options_t * o) {
        return tela_pixo_options_set_udp_address("10.1.1.1", "9999", o);
      }},
    {"client key", [](tela_init_options_t * o) {return tela_pixo_options_set_client_key(9u, o);}},
    {"command line", [](tela_init_options_t * o) {
        static const char * const args[] = {"app", "10.1.1.1", "9999"};
        return tela_pixo_init_options(3, args, o);
      }},
    {"ping", [](tela_init_options_t * o) {return tela_pixo_ping_agent_options(10, 1u, o);}},
    {"discovery", [](tela_init_options_t * o) {return tela_pixo_discover_agent(o);}},
  };
  for (const NullRecordCase & c : cases) {
    tela_init_options_t without_record = tela_get_zero_initialized_init_options();
    EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, c.call(&without_record)) << c.what;
    EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, c.call(nullptr)) << c.what;
  }
}

TEST(InitOptionsTest, CopyDuplicatesTheEnclaveAndTakesARecordOfItsOwn)
{
  Options source(corva_get_default_allocator());
  ASSERT_EQ(TELA_RET_OK, tela_pixo_options_set_udp_address("10.9.8.7", "9999", source.get()));
  ASSERT_EQ(TELA_RET_OK, tela_pixo_options_set_client_key(42u, source.get()));
  source.value.domain_id = 7u;
  // The enclave has to come from the options' own allocator, because fini releases it through that
  // one. Six bytes are the five characters of "/encl" and the terminator.
  source.value.enclave = static_cast<char *>(
    source.value.allocator.allocate(6u, source.value.allocator.state));
  std::strcpy(source.value.enclave, "/encl");

  // Copy wants a zero-initialised destination and refuses one that already has a record.
  Options copy;
  ASSERT_EQ(TELA_RET_OK, tela_init_options_copy(source.get(), copy.get()));
  ASSERT_NE(nullptr, copy.value.impl);
  // Source and copy are finalised separately at the end of the scope, so a shared record or a
  // shared enclave would be released twice.
  EXPECT_NE(source.value.impl, copy.value.impl);
  EXPECT_STREQ("10.9.8.7", copy.value.impl->agent_address);
  EXPECT_STREQ("9999", copy.value.impl->agent_port);
  EXPECT_EQ(42u, copy.value.impl->client_key);
  EXPECT_EQ(7u, copy.value.domain_id);
  ASSERT_NE(nullptr, copy.value.enclave);
  EXPECT_NE(source.value.enclave, copy.value.enclave);
  EXPECT_STREQ("/encl", copy.value.enclave);
}

TEST(InitOptionsTest, CopyRefusesBadArguments)
{
  Options source(corva_get_default_allocator());
  // One destination serves all the refusals below; its impl being null at the end shows that none
  // of them took a record.
  tela_init_options_t dst = tela_get_zero_initialized_init_options();
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_init_options_copy(nullptr, &dst));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_init_options_copy(source.get(), nullptr));

  Options taken(corva_get_default_allocator());
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_init_options_copy(source.get(), taken.get()));

  // A plain struct copy that shares the record with source. It must not be finalised, since the
  // record goes back through source.
  tela_init_options_t foreign = source.value;
  foreign.implementation_identifier = "another_middleware";
  EXPECT_EQ(TELA_RET_INCORRECT_TELA_IMPLEMENTATION, tela_init_options_copy(&foreign, &dst));

  tela_init_options_t no_allocator = source.value;
  no_allocator.allocator = corva_allocator_t{};
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_init_options_copy(&no_allocator, &dst));
  EXPECT_EQ(nullptr, dst.impl);
}

TEST(InitOptionsTest, FailedCopyLeavesTheDestinationOwningNothing)
{
  zal_testing::CountingAllocator counting;
  Options source(counting.allocator());
  // Allocated before the allocator is told to fail. Four bytes hold "/ab" and its terminator.
  source.value.enclave = static_cast<char *>(
    source.value.allocator.allocate(4u, source.value.allocator.state));
  std::strcpy(source.value.enclave, "/ab");

  // The enclave cannot be copied.
  counting.fail_after(0);
  tela_init_options_t dst = tela_get_zero_initialized_init_options();
  EXPECT_EQ(TELA_RET_BAD_ALLOC, tela_init_options_copy(source.get(), &dst));
  EXPECT_EQ(nullptr, dst.impl);
  EXPECT_EQ(nullptr, dst.enclave);
  // A failed copy leaves even the identifier null, unlike a failed init, which sets it.
  EXPECT_EQ(nullptr, dst.implementation_identifier);

  // No init-options record is free.
  std::vector<Options *> held;
  // The loop asks the pool instead of counting to its size because source already holds one of the
  // records. The held options use the default allocator and so stay out of the counting.
  while (has_memory(&init_options_memory)) {
    held.push_back(with_defaults());
  }
  const long live_before = counting.live;
  EXPECT_EQ(TELA_RET_ERROR, tela_init_options_copy(source.get(), &dst));
  EXPECT_EQ(nullptr, dst.impl);
  EXPECT_EQ(nullptr, dst.enclave);
  // If the enclave was duplicated before the lack of a record was noticed, the duplicate must have
  // been released again; a leak would show as one more live allocation.
  EXPECT_EQ(live_before, counting.live);
  for (Options * o : held) {
    delete o;
  }
  // The source still owns its record: its fini (in the scope's end) succeeds.
  EXPECT_TRUE(tela_daxce_is_in_use(&init_options_memory, source.value.impl));
}

TEST(InitOptionsTest, FiniReturnsTheRecordAndRefusesWhatItCannotFinalise)
{
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_init_options_fini(nullptr));
  zal_testing::CountingAllocator counting;
  tela_init_options_t options = tela_get_zero_initialized_init_options();
  ASSERT_EQ(TELA_RET_OK, tela_init_options_init(&options, counting.allocator()));
  // Allocated through the counting allocator, so that fini has something to release and the count
  // can prove that it did.
  options.enclave = static_cast<char *>(options.allocator.allocate(2u, options.allocator.state));
  std::strcpy(options.enclave, "/");
  // Remembered here because fini clears options.impl.
  tela_init_options_impl_t * record = options.impl;

  // This copy shares record and enclave with options. Its fini must stop at the identifier without
  // releasing either, or the real fini that follows would fail.
  tela_init_options_t foreign = options;
  foreign.implementation_identifier = "another_middleware";
  EXPECT_EQ(TELA_RET_INCORRECT_TELA_IMPLEMENTATION, tela_init_options_fini(&foreign));

  EXPECT_EQ(TELA_RET_OK, tela_init_options_fini(&options));
  EXPECT_FALSE(tela_daxce_is_in_use(&init_options_memory, record));
  EXPECT_EQ(0, counting.live);
  EXPECT_EQ(nullptr, options.impl);
  EXPECT_EQ(nullptr, options.implementation_identifier);
  // Fini puts the options back to their zero-initialised state, the domain id included.
  EXPECT_EQ(TELA_DEFAULT_DOMAIN_ID, options.domain_id);

  // A stale copy that still names the returned record.
  tela_init_options_t stale = foreign;
  stale.implementation_identifier = tela_get_implementation_identifier();
  // That enclave was released by the fini above, so the stale copy must not offer the pointer
  // again. What remains to be refused is a record that is no longer in use.
  stale.enclave = nullptr;
  EXPECT_EQ(TELA_RET_ERROR, tela_init_options_fini(&stale));
}

}  // namespace
