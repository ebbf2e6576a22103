// The support record and the one-call initialisers, over the stand-in
// middleware.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "corva/error_handling.h"
#include "fake_context.hpp"
#include "fake_platform.hpp"
#include "fake_tela.hpp"
#include "nexa/entities.h"
#include "nexa/support.h"
#include "tela/qos_profiles.h"

namespace
{

using nex_test::dummy_type_support;

// Every test runs between two resets of the fake platform, on top of the fake middleware the base
// fixture sets up. A test either calls start(), which makes support_ and records that in started_,
// or calls an initialiser itself and sets started_ only if a live record must be closed by
// TearDown.
class SupportTest : public nex_test::FakeMiddlewareTest
{
protected:
  void SetUp() override
  {
    FakeMiddlewareTest::SetUp();
    nexa_fake_platform::reset();
    // Held as a member because support_ stores the address of the allocator, not a copy, so it has
    // to live as long as the record.
    allocator_ = allocator();
  }

  void TearDown() override
  {
    // The support record is closed before the fakes are reset, as its fini still works through
    // them. Tests that never got a live record leave started_ false and skip this.
    if (started_) {
      (void)nexa_support_fini(&support_);
    }
    nexa_fake_platform::reset();
    FakeMiddlewareTest::TearDown();
  }

  void start()
  {
    // A failed assertion here returns from start() only: started_ stays false, so TearDown closes
    // nothing, but the body of the calling test still goes on.
    ASSERT_EQ(NEX_RET_OK, nexa_support_init(&support_, 0, nullptr, &allocator_));
    started_ = true;
  }

  corva_allocator_t allocator_{};
  nexa_support_t support_{};
  bool started_ = false;
};

TEST_F(SupportTest, NullArgumentsAreRefusedBeforeAnythingIsTouched)
{
  nexa_support_t untouched;
  // A non-zero pattern makes any write visible, even one that only clears fields, which a zeroed
  // record would hide.
  std::memset(&untouched, 0x5a, sizeof(untouched));
  nexa_support_t support = untouched;
  nex_init_options_t options = nex_get_zero_initialized_init_options();
  // An argc of 0 with a null argv is allowed, as start() passes the same, so each refusal here
  // comes from the one other null pointer in the call.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_support_init(&support, 0, nullptr, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_support_init(nullptr, 0, nullptr, &allocator_));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nexa_support_init_with_options(&support, 0, nullptr, nullptr, &allocator_));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nexa_support_init_with_options(&support, 0, nullptr, &options, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nexa_support_init_with_options(nullptr, 0, nullptr, &options, &allocator_));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_support_fini(nullptr));
  // One comparison after all the calls is enough: a write by any refused call that was given this
  // record would still show.
  EXPECT_EQ(0, std::memcmp(&untouched, &support, sizeof(support)));
}

TEST_F(SupportTest, AllocatorTheClientLibraryRefusesLeavesTheRecordAsItWas)
{
  corva_allocator_t broken = allocator_;
  // The pointer to the allocator is valid and only its allocate function is missing, so this goes
  // beyond the plain null checks of the test above.
  broken.allocate = nullptr;
  nexa_support_t untouched;
  std::memset(&untouched, 0x5a, sizeof(untouched));
  nexa_support_t support = untouched;
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_support_init(&support, 0, nullptr, &broken));
  EXPECT_EQ(0, std::memcmp(&untouched, &support, sizeof(support)));
  EXPECT_FALSE(corva_error_is_set());
}

TEST_F(SupportTest, InitGivesAValidContextAndASteadyClockAndFiniCloses)
{
  start();
  EXPECT_TRUE(nex_context_is_valid(&support_.context));
  // Compares addresses: the record refers to the caller's allocator.
  EXPECT_EQ(&allocator_, support_.allocator);
  EXPECT_EQ(NEX_CLOCK_TYPE_STEADY_TIME, support_.clock.type);
  EXPECT_TRUE(nex_clock_valid(&support_.clock));
  // The support record starts with its context.
  EXPECT_EQ(static_cast<void *>(&support_), static_cast<void *>(&support_.context));

  // Cleared before the fini below, so that TearDown does not close the record again.
  started_ = false;
  EXPECT_EQ(NEX_RET_OK, nexa_support_fini(&support_));
  EXPECT_FALSE(nex_context_is_valid(&support_.context));
  // Already shut down: every step fails, and it is said once.
  EXPECT_EQ(NEX_RET_ERROR, nexa_support_fini(&support_));
  // The failure is reported by the return code alone; the error state must be clean for the next
  // call.
  EXPECT_FALSE(corva_error_is_set());
}

TEST_F(SupportTest, FailingStartPassesTheCodeOnWithNoErrorLeftSet)
{
  // The arguments are valid, so init gets as far as the middleware and fails there, with the init
  // options already made.
  fake_tela::control().init_ret = TELA_RET_ERROR;
  // Called directly rather than through start(), so started_ stays false and TearDown leaves the
  // failed record alone.
  EXPECT_NE(NEX_RET_OK, nexa_support_init(&support_, 0, nullptr, &allocator_));
  EXPECT_FALSE(nex_context_is_valid(&support_.context));
  EXPECT_FALSE(corva_error_is_set());
  // The init options were released all the same.
  EXPECT_EQ(0u, fake_tela::live_records());
}

TEST_F(SupportTest, InitWithOptionsUsesTheCallersOptionsAndLeavesThemAlive)
{
  nex_init_options_t options = nex_get_zero_initialized_init_options();
  ASSERT_EQ(NEX_RET_OK, nex_init_options_init(&options, allocator_));
  // start() takes no options, so this test makes the record itself and has to set started_ by
  // hand.
  ASSERT_EQ(NEX_RET_OK, nexa_support_init_with_options(&support_, 0, nullptr, &options, &allocator_));
  started_ = true;
  EXPECT_TRUE(nex_context_is_valid(&support_.context));
  // The options stay the caller's to release, and may be released while the context made with them
  // is still open.
  EXPECT_EQ(NEX_RET_OK, nex_init_options_fini(&options));
}

TEST_F(SupportTest, EntityInitialisersRefuseNullPointers)
{
  start();
  nex_node_t node = nex_get_zero_initialized_node();
  nex_publisher_t publisher = nex_get_zero_initialized_publisher();
  nex_client_t client = nex_get_zero_initialized_client();
  nex_service_t service = nex_get_zero_initialized_service();
  nex_timer_t timer = nex_get_zero_initialized_timer();
  const nex_node_options_t node_options = nex_node_get_default_options();
  const auto * message = dummy_type_support<zalidl_message_type_support_t>();
  const auto * srv = dummy_type_support<zalidl_service_type_support_t>();
  const tela_qos_profile_t qos = tela_qos_profile_default;
  nexa_support_t empty{};

  // The calls run in the order listed while the array is filled, each with one argument at fault
  // and the rest usable. The node_ they use comes from the base fixture. As every call must be
  // refused, no entity is made and none is finished afterwards.
  const nex_ret_t codes[] = {
    nexa_node_init_default(nullptr, "n", "", &support_),
    nexa_node_init_default(&node, nullptr, "", &support_),
    nexa_node_init_default(&node, "n", nullptr, &support_),
    nexa_node_init_default(&node, "n", "", nullptr),
    nexa_node_init_with_options(&node, "n", "", &support_, nullptr),
    nexa_publisher_init_default(nullptr, &node_, message, "t"),
    nexa_publisher_init_default(&publisher, nullptr, message, "t"),
    nexa_publisher_init_best_effort(&publisher, &node_, nullptr, "t"),
    nexa_publisher_init(&publisher, &node_, message, nullptr, &qos),
    nexa_publisher_init(&publisher, &node_, message, "t", nullptr),
    nexa_client_init_default(nullptr, &node_, srv, "s"),
    nexa_client_init_best_effort(&client, nullptr, srv, "s"),
    nexa_client_init(&client, &node_, nullptr, "s", &qos),
    nexa_client_init(&client, &node_, srv, nullptr, &qos),
    nexa_client_init(&client, &node_, srv, "s", nullptr),
    nexa_service_init(nullptr, &node_, srv, "s", &qos),
    nexa_service_init(&service, nullptr, srv, "s", &qos),
    nexa_service_init(&service, &node_, nullptr, "s", &qos),
    nexa_service_init(&service, &node_, srv, nullptr, &qos),
    nexa_service_init(&service, &node_, srv, "s", nullptr),
    nexa_timer_init_default(nullptr, &support_, 1, nullptr),
    nexa_timer_init_default(&timer, nullptr, 1, nullptr),
    // A support record that was never initialised has no allocator.
    nexa_timer_init_default(&timer, &empty, 1, nullptr),
  };
  (void)node_options;
  // The printed number counts from 0: case 4 is nexa_node_init_with_options with null options, and
  // case 22 is the timer on the empty record.
  for (size_t i = 0; i < sizeof(codes) / sizeof(codes[0]); ++i) {
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, codes[i]) << "case " << i;
  }
}

TEST_F(SupportTest, FailingInitialisersPassTheClientLibrarysCodeWithNoErrorLeftSet)
{
  start();
  nex_node_t node = nex_get_zero_initialized_node();
  // The space makes the name invalid. The same node record is used again below, so a refused init
  // must leave it fit for another try.
  EXPECT_EQ(NEX_RET_NODE_INVALID_NAME, nexa_node_init_default(&node, "no spaces", "", &support_));
  EXPECT_FALSE(corva_error_is_set());
  // Asserted, since the publisher and the service below need a valid node to get as far as the
  // check of their names.
  ASSERT_EQ(NEX_RET_OK, nexa_node_init_default(&node, "fine", "", &support_));
  nex_publisher_t publisher = nex_get_zero_initialized_publisher();
  EXPECT_EQ(NEX_RET_TOPIC_NAME_INVALID, nexa_publisher_init_default(
      &publisher, &node, dummy_type_support<zalidl_message_type_support_t>(), "bad topic"));
  EXPECT_FALSE(corva_error_is_set());
  nex_service_t service = nex_get_zero_initialized_service();
  EXPECT_EQ(NEX_RET_SERVICE_NAME_INVALID, nexa_service_init(
      &service, &node, dummy_type_support<zalidl_service_type_support_t>(), "bad name",
      &tela_qos_profile_services_default));
  EXPECT_FALSE(corva_error_is_set());
  nex_timer_t timer = nex_get_zero_initialized_timer();
  // A negative period is refused even though every pointer needed is there.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_timer_init_default(&timer, &support_, -1, nullptr));
  EXPECT_FALSE(corva_error_is_set());
  // Only the node was made; the publisher, service and timer were all refused and have nothing to
  // finish.
  EXPECT_EQ(NEX_RET_OK, nex_node_fini(&node));
}

// Each initialiser's profile, as the middleware receives it.
TEST_F(SupportTest, InitialisersHandTheirProfilesToTheMiddleware)
{
  start();
  nex_node_t node = nex_get_zero_initialized_node();
  ASSERT_EQ(NEX_RET_OK, nexa_node_init_default(&node, "profiles", "", &support_));
  const auto * message = dummy_type_support<zalidl_message_type_support_t>();
  const auto * srv = dummy_type_support<zalidl_service_type_support_t>();
  tela_qos_profile_t custom = tela_qos_profile_default;
  // Depth 3 and transient local differ from what the default and best-effort cases expect, so an
  // initialiser that ignored the caller's profile would be noticed.
  custom.depth = 3u;
  custom.durability = TELA_QOS_POLICY_DURABILITY_TRANSIENT_LOCAL;

  // make is stored and called only in the loop, so building the table creates no entity.
  struct Case
  {
    const char * what;
    std::function<nex_ret_t()> make;
    size_t depth;
    int32_t reliability;
    int32_t durability;
  };
  // All cases share these three records by reference, so each case must finish its entity before
  // the next one initialises the same record.
  nex_publisher_t publisher = nex_get_zero_initialized_publisher();
  nex_client_t client = nex_get_zero_initialized_client();
  nex_service_t service = nex_get_zero_initialized_service();
  // Finishes all three although a case makes just one; the results are dropped because the other
  // two were not made in that case.
  auto fini_all = [&] {
      (void)nex_publisher_fini(&publisher, &node);
      (void)nex_client_fini(&client, &node);
      (void)nex_service_fini(&service, &node);
    };
  const int32_t reliable = TELA_QOS_POLICY_RELIABILITY_RELIABLE;
  const int32_t best_effort = TELA_QOS_POLICY_RELIABILITY_BEST_EFFORT;
  const int32_t volatile_ = TELA_QOS_POLICY_DURABILITY_VOLATILE;
  const int32_t transient = TELA_QOS_POLICY_DURABILITY_TRANSIENT_LOCAL;
  // The best-effort profiles differ in depth as well: the publisher's goes down to 5, while the
  // client's stays at 10.
  const Case cases[] = {
    {"publisher default", [&] {return nexa_publisher_init_default(&publisher, &node, message, "t");},
      10u, reliable, volatile_},
    {"publisher best effort",
      [&] {return nexa_publisher_init_best_effort(&publisher, &node, message, "t");},
      5u, best_effort, volatile_},
    {"publisher custom", [&] {return nexa_publisher_init(&publisher, &node, message, "t", &custom);},
      3u, reliable, transient},
    {"client default", [&] {return nexa_client_init_default(&client, &node, srv, "s");},
      10u, reliable, volatile_},
    {"client best effort", [&] {return nexa_client_init_best_effort(&client, &node, srv, "s");},
      10u, best_effort, volatile_},
    {"client custom", [&] {return nexa_client_init(&client, &node, srv, "s", &custom);},
      3u, reliable, transient},
    {"service custom", [&] {return nexa_service_init(&service, &node, srv, "s", &custom);},
      3u, reliable, transient},
  };
  for (const Case & c : cases) {
    // Asserted, because after a failed make the observed profile would not be this case's.
    ASSERT_EQ(NEX_RET_OK, c.make()) << c.what;
    const tela_qos_profile_t & qos = fake_tela::observed().entity_qos;
    // The custom profile changes only depth and durability, so history, deadline and the namespace
    // flag have one expected value for all cases.
    EXPECT_EQ(TELA_QOS_POLICY_HISTORY_KEEP_LAST, qos.history) << c.what;
    EXPECT_EQ(c.depth, qos.depth) << c.what;
    EXPECT_EQ(c.reliability, qos.reliability) << c.what;
    EXPECT_EQ(c.durability, qos.durability) << c.what;
    EXPECT_EQ(0u, qos.deadline.sec) << c.what;
    EXPECT_FALSE(qos.avoid_zal_namespace_conventions) << c.what;
    fini_all();
  }
  EXPECT_EQ(NEX_RET_OK, nex_node_fini(&node));
}

TEST_F(SupportTest, ServiceKeepsItsOwnCopyOfTheName)
{
  start();
  nex_node_t node = nex_get_zero_initialized_node();
  ASSERT_EQ(NEX_RET_OK, nexa_node_init_default(&node, "names", "", &support_));
  // A writable buffer rather than a literal, so that the name can change after the service is
  // made.
  char name[32] = "first_service";
  nex_service_t service = nex_get_zero_initialized_service();
  ASSERT_EQ(NEX_RET_OK, nexa_service_init(&service, &node,
    dummy_type_support<zalidl_service_type_support_t>(), name, &tela_qos_profile_services_default));
  std::strcpy(name, "overwritten");
  // Had the service kept the pointer, this would show the new text. The leading slash comes from
  // expanding the relative name in the node's empty namespace.
  EXPECT_STREQ("/first_service", nex_service_get_service_name(&service));
  EXPECT_EQ(NEX_RET_OK, nex_service_fini(&service, &node));
  EXPECT_EQ(NEX_RET_OK, nex_node_fini(&node));
}

TEST_F(SupportTest, TimerRunsOnTheSupportsSteadyClock)
{
  start();
  nex_timer_t timer = nex_get_zero_initialized_timer();
  ASSERT_EQ(NEX_RET_OK, nexa_timer_init_default(&timer, &support_, 1000000, nullptr));
  nex_clock_t * clock = nullptr;
  ASSERT_EQ(NEX_RET_OK, nex_timer_clock(&timer, &clock));
  // The timer points at the clock inside the support record, so the record must outlive the timer
  // and stay where it is.
  EXPECT_EQ(&support_.clock, clock);
  int64_t period = 0;
  ASSERT_EQ(NEX_RET_OK, nex_timer_get_period(&timer, &period));
  EXPECT_EQ(1000000, period);
  // Finished here, before TearDown closes the support record whose clock it uses.
  EXPECT_EQ(NEX_RET_OK, nex_timer_fini(&timer));
}

TEST_F(SupportTest, SleepCountsMicrosecondsIn64Bits)
{
  // The fake clock is needed because the longest sleep below, UINT32_MAX ms, is almost 50 days.
  nexa_fake_platform::control().fake_clock = true;
  EXPECT_EQ(0, nexa_sleep_ms(0u));
  // 4,294,968 ms is the first count whose microseconds overflow 32 bits.
  EXPECT_EQ(0, nexa_sleep_ms(4294968u));
  EXPECT_EQ(0, nexa_sleep_ms(UINT32_MAX));
  // 4,294,968 ms is 4,294,968,000 us, which 32 bits would wrap to 704. The last factor is widened
  // before multiplying for the same reason. The leading 0 shows that a zero sleep is handed to the
  // platform too.
  const std::vector<uint64_t> expected{0u, 4294968000u, uint64_t{UINT32_MAX} * 1000u};
  EXPECT_EQ(expected, nexa_fake_platform::seen().sleeps_us);
}

// Runs without the fixture, so it neither resets the fakes nor switches the fake clock on.
TEST(SupportSleep, ZeroMillisecondsReturnsAtOnce)
{
  EXPECT_EQ(0, nexa_sleep_ms(0u));
}

}  // namespace
