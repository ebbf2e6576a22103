/*
 * Runs one client and one service, both named "add", on a single node over a fake middleware and
 * checks names, return codes, message passing and cleanup. Each test begins with start_both, then
 * steers the middleware through fake_tela::control(), queues messages with push_request and
 * push_response, and reads what reached the middleware from fake_tela::observed(). A control
 * setting stays in force until it is changed, so a test that makes creation or destruction fail
 * restores it before the fixture tears down.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "entity_impl.hpp"
#include "fake_context.hpp"
#include "nex/client.h"
#include "nex/service.h"

namespace
{

using nex_test::FakeMiddlewareTest;

// Shared by both ends; the messages that the tests pass are plain int32_t values.
const zalidl_service_type_support_t * const kType =
  nex_test::dummy_type_support<zalidl_service_type_support_t>();

class ClientServiceTest : public FakeMiddlewareTest
{
protected:
  // Both entities need the node for their fini, so they go before the base class teardown. A null
  // impl means the test already finalised the entity or never created it. Results are ignored,
  // since each test checks the codes it cares about.
  void TearDown() override
  {
    if (client_.impl != nullptr) {
      (void)nex_client_fini(&client_, &node_);
    }
    if (service_.impl != nullptr) {
      (void)nex_service_fini(&service_, &node_);
    }
    FakeMiddlewareTest::TearDown();
  }
  // Replaces just the allocator of the defaults, so the entity's allocations go through the
  // fixture's allocator, whose state is counting_.
  nex_client_options_t client_options()
  {
    nex_client_options_t o = nex_client_get_default_options();
    o.allocator = allocator();
    return o;
  }
  nex_service_options_t service_options()
  {
    nex_service_options_t o = nex_service_get_default_options();
    o.allocator = allocator();
    return o;
  }
  // A failed ASSERT leaves only this helper, not the calling test. The handles then keep a null
  // impl for whichever entity was not created.
  void start_both()
  {
    start_node();
    const nex_client_options_t c = client_options();
    const nex_service_options_t s = service_options();
    ASSERT_EQ(NEX_RET_OK, nex_client_init(&client_, &node_, kType, "add", &c));
    ASSERT_EQ(NEX_RET_OK, nex_service_init(&service_, &node_, kType, "add", &s));
  }

  nex_client_t client_ = nex_get_zero_initialized_client();
  nex_service_t service_ = nex_get_zero_initialized_service();
};

TEST_F(ClientServiceTest, NamesResolveAsServices)
{
  start_both();
  // The relative name "add" must resolve to the same absolute name at both ends, or requests would
  // not reach the service.
  EXPECT_STREQ("/add", nex_client_get_service_name(&client_));
  EXPECT_STREQ("/add", nex_service_get_service_name(&service_));
  // Each end has two channels, one for requests and one for responses, and the actual QoS is read
  // separately for each.
  EXPECT_EQ(7u, nex_client_request_publisher_get_actual_qos(&client_)->depth);
  EXPECT_EQ(7u, nex_client_response_subscription_get_actual_qos(&client_)->depth);
  EXPECT_EQ(7u, nex_service_request_subscription_get_actual_qos(&service_)->depth);
  EXPECT_EQ(7u, nex_service_response_publisher_get_actual_qos(&service_)->depth);
  // The state pointer shows that the stored options kept the caller's allocator.
  EXPECT_EQ(&counting_, nex_client_get_options(&client_)->allocator.state);
  EXPECT_EQ(&counting_, nex_service_get_options(&service_)->allocator.state);

  const nex_client_options_t c = client_options();
  const nex_service_options_t s = service_options();
  const char * const bad_names[] = {"{x}", "7up", "/a/{ns}"};
  // Different faults in a name are all reported with one service name code, so the return value
  // alone does not tell them apart. New handles are used in each round.
  for (const char * name : bad_names) {
    SCOPED_TRACE(name);
    nex_client_t client = nex_get_zero_initialized_client();
    nex_service_t service = nex_get_zero_initialized_service();
    EXPECT_EQ(NEX_RET_SERVICE_NAME_INVALID, nex_client_init(&client, &node_, kType, name, &c));
    EXPECT_EQ(NEX_RET_SERVICE_NAME_INVALID, nex_service_init(&service, &node_, kType, name, &s));
  }
  // Init wants a zero-initialized handle and refuses one in use, so a live entity is not
  // overwritten.
  EXPECT_EQ(NEX_RET_ALREADY_INIT, nex_client_init(&client_, &node_, kType, "add", &c));
  EXPECT_EQ(NEX_RET_ALREADY_INIT, nex_service_init(&service_, &node_, kType, "add", &s));
  nex_node_t zero_node = nex_get_zero_initialized_node();
  // The same handle serves for several failing inits in a row. That works because a failed init
  // leaves it unused; otherwise a later attempt could report NEX_RET_ALREADY_INIT instead of the
  // expected code.
  nex_client_t client = nex_get_zero_initialized_client();
  EXPECT_EQ(NEX_RET_NODE_INVALID, nex_client_init(&client, &zero_node, kType, "add", &c));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_client_init(&client, &node_, nullptr, "add", &c));

  fake_tela::control().fail_create_entity = true;
  EXPECT_EQ(NEX_RET_ERROR, nex_client_init(&client, &node_, kType, "add", &c));
  fake_tela::control().fail_create_entity = false;
  // Creation itself succeeds here and the later QoS query fails. Init must then undo its work and
  // leave impl null, so that the handle does not point at a half-built service.
  fake_tela::control().actual_qos_ret = TELA_RET_ERROR;
  nex_service_t service = nex_get_zero_initialized_service();
  EXPECT_EQ(NEX_RET_ERROR, nex_service_init(&service, &node_, kType, "add", &s));
  EXPECT_EQ(nullptr, service.impl);
  fake_tela::control().actual_qos_ret = TELA_RET_OK;
}

TEST_F(ClientServiceTest, RequestsCarryTheMiddlewareSequenceNumbers)
{
  start_both();
  const int32_t request = 4;
  int64_t sequence = -1;
  // The middleware picks the sequence number and the client passes it on, so starting at 41 gives
  // 41 and then 42. The latest one is also kept in impl.
  fake_tela::control().next_sequence_number = 41;
  ASSERT_EQ(NEX_RET_OK, nex_send_request(&client_, &request, &sequence));
  EXPECT_EQ(41, sequence);
  ASSERT_EQ(NEX_RET_OK, nex_send_request(&client_, &request, &sequence));
  EXPECT_EQ(42, sequence);
  EXPECT_EQ(42, client_.impl->sequence_number);

  // A timeout while sending a request becomes the plain error, whereas nex_send_response reports
  // it as NEX_RET_TIMEOUT.
  fake_tela::control().send_request_ret = TELA_RET_TIMEOUT;
  EXPECT_EQ(NEX_RET_ERROR, nex_send_request(&client_, &request, &sequence));
  EXPECT_EQ(42, client_.impl->sequence_number) << "a failed send keeps the stored number";
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_send_request(&client_, nullptr, &sequence));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_send_request(&client_, &request, nullptr));
}

TEST_F(ClientServiceTest, TakesOfRequestsAndResponsesWithTheirEmptyCodes)
{
  start_both();
  // The -1 is still there after the four empty takes, which shows that a take without data leaves
  // the message alone.
  int32_t message = -1;
  tela_request_id_t id{};
  tela_service_info_t header{};
  // An empty queue has its own code on each side, so callers can tell "nothing yet" from a real
  // failure.
  EXPECT_EQ(NEX_RET_SERVICE_TAKE_FAILED, nex_take_request(&service_, &id, &message));
  EXPECT_EQ(NEX_RET_SERVICE_TAKE_FAILED, nex_take_request_with_info(&service_, &header, &message));
  EXPECT_EQ(NEX_RET_CLIENT_TAKE_FAILED, nex_take_response(&client_, &id, &message));
  EXPECT_EQ(NEX_RET_CLIENT_TAKE_FAILED, nex_take_response_with_info(&client_, &header, &message));
  EXPECT_EQ(-1, message);

  tela_request_id_t sent{};
  // Writer and sequence number together identify a request. Both must come out of the take
  // unchanged, because the service hands the same id back when it answers.
  sent.writer_guid[0] = 3;
  sent.sequence_number = 9;
  fake_tela::push_request(nex_service_get_tela_handle(&service_), 20, sent);
  ASSERT_EQ(NEX_RET_OK, nex_take_request(&service_, &id, &message));
  EXPECT_EQ(20, message);
  EXPECT_EQ(9, id.sequence_number);
  EXPECT_EQ(3, id.writer_guid[0]);

  int32_t response = 21;
  EXPECT_EQ(NEX_RET_OK, nex_send_response(&service_, &id, &response));
  EXPECT_EQ(9, fake_tela::observed().response_request_id.sequence_number);
  EXPECT_EQ(21, fake_tela::observed().response_value);

  // The fake does not carry the service's answer over to the client, so the response is queued by
  // hand with the matching number 9.
  fake_tela::push_response(nex_client_get_tela_handle(&client_), 21, 9);
  tela_request_id_t answered{};
  ASSERT_EQ(NEX_RET_OK, nex_take_response(&client_, &answered, &message));
  EXPECT_EQ(21, message);
  EXPECT_EQ(9, answered.sequence_number);

  // Preset to a nonzero value so that the 0 afterwards proves the take rewrote the header.
  header.source_timestamp = 5;
  fake_tela::push_response(nex_client_get_tela_handle(&client_), 22, 10);
  ASSERT_EQ(NEX_RET_OK, nex_take_response_with_info(&client_, &header, &message));
  EXPECT_EQ(0, header.source_timestamp);
  EXPECT_EQ(10, header.request_id.sequence_number);
}

TEST_F(ClientServiceTest, MiddlewareFailuresFoldPerKind)
{
  start_both();
  int32_t message = 0;
  tela_request_id_t id{};
  // One message waits on each side, so the codes below come from the forced take result and not
  // from an empty queue.
  fake_tela::push_request(nex_service_get_tela_handle(&service_), 1, id);
  fake_tela::push_response(nex_client_get_tela_handle(&client_), 1, 1);
  struct Case
  {
    tela_ret_t tela;
    nex_ret_t request;
    nex_ret_t response;
  };
  // Only a failed allocation tells the two sides apart: taking a request keeps it as
  // NEX_RET_BAD_ALLOC, taking a response turns it into the plain error.
  const Case cases[] = {
    {TELA_RET_ERROR, NEX_RET_ERROR, NEX_RET_ERROR},
    {TELA_RET_BAD_ALLOC, NEX_RET_BAD_ALLOC, NEX_RET_ERROR},
    {TELA_RET_INVALID_ARGUMENT, NEX_RET_ERROR, NEX_RET_ERROR},
    {TELA_RET_INCORRECT_TELA_IMPLEMENTATION, NEX_RET_ERROR, NEX_RET_ERROR},
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.tela);
    fake_tela::control().take_ret = c.tela;
    EXPECT_EQ(c.request, nex_take_request(&service_, &id, &message));
    EXPECT_EQ(c.response, nex_take_response(&client_, &id, &message));
  }
  // Sending a response treats these codes the other way round from taking a request: the timeout
  // keeps its own code and the failed allocation becomes the plain error.
  const std::pair<tela_ret_t, nex_ret_t> send_codes[] = {
    {TELA_RET_OK, NEX_RET_OK}, {TELA_RET_TIMEOUT, NEX_RET_TIMEOUT},
    {TELA_RET_ERROR, NEX_RET_ERROR}, {TELA_RET_BAD_ALLOC, NEX_RET_ERROR}};
  for (const auto & code : send_codes) {
    fake_tela::control().send_response_ret = code.first;
    EXPECT_EQ(code.second, nex_send_response(&service_, &id, &message));
  }
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_send_response(&service_, nullptr, &message));
  // On a valid handle these setters return the middleware's own code unconverted, so compare with
  // the TELA_RET_ constants. An invalid client handle gives NEX_RET_INVALID_ARGUMENT instead.
  EXPECT_EQ(TELA_RET_UNSUPPORTED, nex_client_set_on_new_response_callback(&client_, nullptr, nullptr));
  EXPECT_EQ(TELA_RET_UNSUPPORTED, nex_service_set_on_new_request_callback(&service_, nullptr, nullptr));
}

TEST_F(ClientServiceTest, InvalidHandlesAndFiniCodes)
{
  start_both();
  nex_client_t zero_client = nex_get_zero_initialized_client();
  nex_service_t zero_service = nex_get_zero_initialized_service();
  int32_t message = 0;
  int64_t sequence = 0;
  tela_request_id_t id{};
  tela_service_info_t header{};
  // Null and zero-initialized handles are both reported with the code of the entity's kind, even
  // when the other arguments are valid.
  EXPECT_EQ(NEX_RET_CLIENT_INVALID, nex_send_request(&zero_client, &message, &sequence));
  EXPECT_EQ(NEX_RET_CLIENT_INVALID, nex_take_response(&zero_client, &id, &message));
  EXPECT_EQ(NEX_RET_CLIENT_INVALID, nex_take_response_with_info(nullptr, &header, &message));
  EXPECT_EQ(NEX_RET_SERVICE_INVALID, nex_take_request(&zero_service, &id, &message));
  EXPECT_EQ(NEX_RET_SERVICE_INVALID, nex_send_response(nullptr, &id, &message));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_client_set_on_new_response_callback(&zero_client, nullptr, nullptr));
  EXPECT_FALSE(nex_client_is_valid(&zero_client));
  EXPECT_FALSE(nex_service_is_valid(nullptr));

  // The two kinds differ for a null handle: the client calls it an invalid argument, the service
  // an invalid service. Finalising a zero-initialized client succeeds.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_client_fini(nullptr, &node_));
  EXPECT_EQ(NEX_RET_SERVICE_INVALID, nex_service_fini(nullptr, &node_));
  EXPECT_EQ(NEX_RET_OK, nex_client_fini(&zero_client, &node_));
  // A failed destroy is reported, but the handle is emptied all the same, so fini cannot be
  // retried and teardown skips this service. The setting is restored because the client has yet to
  // be destroyed.
  fake_tela::control().destroy_ret = TELA_RET_ERROR;
  EXPECT_EQ(NEX_RET_ERROR, nex_service_fini(&service_, &node_));
  EXPECT_EQ(nullptr, service_.impl);
  fake_tela::control().destroy_ret = TELA_RET_OK;
}

TEST_F(ClientServiceTest, FiniAfterShutdownFreesOnlyTheClientLibraryRecords)
{
  start_both();
  // Shutdown does not invalidate the handles, and they must still be finalised. The client and
  // service go first, since both calls take the node.
  ASSERT_EQ(NEX_RET_OK, nex_shutdown(&context_));
  EXPECT_TRUE(nex_client_is_valid(&client_));
  EXPECT_EQ(NEX_RET_OK, nex_client_fini(&client_, &node_));
  EXPECT_EQ(NEX_RET_OK, nex_service_fini(&service_, &node_));
  EXPECT_EQ(NEX_RET_OK, nex_node_fini(&node_));
  // The fake counts misuse of its entities; zero means that finalising after shutdown caused none.
  EXPECT_EQ(0, fake_tela::observed().faults);
}

}  // namespace
