// Ping, discovery, time-out setters, gids and the agent's time without a
// session, against the test agent.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "agent_context.hpp"
#include "agent_utilities.hpp"
#include "test_types.hpp"

using tela_daxwire_detail::discover_agent_on;

namespace
{

using daxwire_agent_testing::ScopedAgent;
using tela_daxwire_testing::header_type;
using tela_daxwire_testing::query_type;

// Extends the context fixture with two helpers, one that expresses the running agent as a
// transport locator and one that stops it answering. Since init is left to each test, calls can be
// checked both before a session exists and after.
class AgentUtilitiesTest : public tela_daxwire_testing::AgentContextTest
{
protected:
  // Reads the agent's port at the time of the call, so it works only once SetUp has started the
  // agent. The conversion is checked with EXPECT because ASSERT cannot be used in a function that
  // returns a value.
  TransportLocator agent_locator()
  {
    TransportLocator locator{};
    EXPECT_TRUE(dax_ip_to_locator("127.0.0.1", agent().port(), DAX_IP_PROTOCOL_IPV4, &locator));
    return locator;
  }
  void silence_agent()
  {
    // Starts from the initialised fault set, so that silent is the one field changed. Tests that
    // need answers again call clear_faults().
    daxwire_agent_faults_t faults;
    daxwire_agent_faults_init(&faults);
    faults.silent = true;
    agent().set_faults(faults);
  }
};

TEST_F(AgentUtilitiesTest, PingUsesTheNamedAgentBeforeInitAndTheSessionAfter)
{
  // No session exists yet, so the agent is found through the address and port that SetUp stored in
  // the options.
  EXPECT_EQ(TELA_RET_OK, tela_pixo_ping_agent_options(500, 2u, &init_options));
  EXPECT_EQ(1u, agent().count(DAX_SUBMSG_ID_GET_INFO));
  // Without options and without a session the ping goes to the default
  // agent, not to this one.
  (void)tela_pixo_ping_agent(20, 1u);
  // The count stays at one, which proves that the call above did not reach this agent. Its result
  // is discarded because it depends on whether an agent happens to run at the default address.
  EXPECT_EQ(1u, agent().count(DAX_SUBMSG_ID_GET_INFO));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_pixo_ping_agent_options(10, 1u, nullptr));

  ASSERT_EQ(TELA_RET_OK, init());
  EXPECT_EQ(TELA_RET_OK, tela_pixo_ping_agent(500, 2u));
  // The count goes from 1 to 2: once init has opened a session, the ping without options does
  // reach the fixture's agent.
  EXPECT_EQ(2u, agent().count(DAX_SUBMSG_ID_GET_INFO));
  silence_agent();
  // Against a silent agent both forms report an error, even though the session is still open.
  EXPECT_EQ(TELA_RET_ERROR, tela_pixo_ping_agent(20, 2u));
  EXPECT_EQ(TELA_RET_ERROR, tela_pixo_ping_agent_options(20, 1u, &init_options));
  agent().clear_faults();
}

TEST_F(AgentUtilitiesTest, DiscoveryOnALoopbackLocatorStoresTheAgent)
{
  const TransportLocator locator = agent_locator();
  EXPECT_EQ(TELA_RET_OK, discover_agent_on(&init_options, &locator, 1u, 1000));
  EXPECT_STREQ("127.0.0.1", init_options.impl->agent_address);
  EXPECT_EQ(agent().port_text(), init_options.impl->agent_port);
  // The temporary session was ended again.
  EXPECT_TRUE(ScopedAgent::eventually([this] {return agent().sessions() == 0u;}));
  // Init runs on the options that discovery has just filled, so the stored address and port must
  // be usable as they are.
  ASSERT_EQ(TELA_RET_OK, init());
}

TEST_F(AgentUtilitiesTest, DiscoveryWithoutAnAnswerLeavesTheAddressEmpty)
{
  silence_agent();
  const TransportLocator locator = agent_locator();
  // SetUp had already stored the agent's address, so the two checks below show that a failed
  // discovery clears it and does not leave the earlier one in place.
  EXPECT_EQ(TELA_RET_TIMEOUT, discover_agent_on(&init_options, &locator, 1u, 50));
  EXPECT_STREQ("", init_options.impl->agent_address);
  EXPECT_STREQ("", init_options.impl->agent_port);
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_pixo_discover_agent(nullptr));
  // A shallow copy, so that only the copy loses its record. Clearing impl in init_options itself
  // would make TearDown skip tela_init_options_fini().
  tela_init_options_t without_record = init_options;
  without_record.impl = nullptr;
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_pixo_discover_agent(&without_record));
  agent().clear_faults();
}

TEST_F(AgentUtilitiesTest, ContextTimeoutsChooseTheStreamOfCreationAndDestruction)
{
  // Before init the context has no impl, hence no place to store a time-out.
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT,
    tela_pixo_set_context_entity_creation_session_timeout(&context, 0));
  ASSERT_EQ(TELA_RET_OK, init());
  tela_context_impl_t * impl = context.impl;
  // The setter changes time-out and stream as a pair. Zero selects the best-effort stream, the
  // same state that create_without_waiting() in the fixture writes directly.
  EXPECT_EQ(TELA_RET_OK, tela_pixo_set_context_entity_creation_session_timeout(&context, 0));
  EXPECT_EQ(&impl->best_effort_output, impl->creation_stream);
  EXPECT_EQ(0, impl->creation_timeout);
  // Created without waiting, even from a silent agent.
  silence_agent();
  // With the agent silent, a creation that waited for an answer would fail, so a non-null node
  // proves that nothing was awaited.
  tela_node_t * node = tela_create_node(&context, "quick", "/");
  ASSERT_NE(nullptr, node);
  agent().clear_faults();
  // A positive value moves creation back to the reliable stream, where the answer is awaited for
  // up to that time.
  EXPECT_EQ(TELA_RET_OK, tela_pixo_set_context_entity_creation_session_timeout(&context, 500));
  EXPECT_EQ(&impl->reliable_output, impl->creation_stream);
  EXPECT_EQ(500, impl->creation_timeout);

  // Destruction has its own time-out and stream, separate from those of creation. A negative value
  // also selects best effort and is stored unchanged, not clamped to zero.
  EXPECT_EQ(TELA_RET_OK, tela_pixo_set_context_entity_destroy_session_timeout(&context, -1));
  EXPECT_EQ(&impl->best_effort_output, impl->destroy_stream);
  EXPECT_EQ(-1, impl->destroy_timeout);
  EXPECT_EQ(TELA_RET_OK, tela_pixo_set_context_entity_destroy_session_timeout(&context, 700));
  EXPECT_EQ(&impl->reliable_output, impl->destroy_stream);
  EXPECT_EQ(700, impl->destroy_timeout);
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT,
    tela_pixo_set_context_entity_destroy_session_timeout(nullptr, 1));
}

TEST_F(AgentUtilitiesTest, EntityTimeoutsAreStoredOnLiveEntitiesOnly)
{
  ASSERT_EQ(TELA_RET_OK, init());
  tela_node_t * node = tela_create_node(&context, "timeouts", "/");
  ASSERT_NE(nullptr, node);
  tela_qos_profile_t qos{};
  qos.reliability = TELA_QOS_POLICY_RELIABILITY_RELIABLE;
  const tela_publisher_options_t options = tela_get_default_publisher_options();
  tela_publisher_t * publisher = tela_create_publisher(node, header_type(), "/t", &qos, &options);
  tela_service_t * service = tela_create_service(node, query_type(), "/s", &qos);
  tela_client_t * client = tela_create_client(node, query_type(), "/s", &qos);
  ASSERT_NE(nullptr, publisher);
  ASSERT_NE(nullptr, service);
  ASSERT_NE(nullptr, client);
  // The three values differ so that a setter writing into another entity's record would show. The
  // records are reached through the data pointer of each handle.
  EXPECT_EQ(TELA_RET_OK, tela_pixo_set_publisher_session_timeout(publisher, 11));
  EXPECT_EQ(TELA_RET_OK, tela_pixo_set_service_session_timeout(service, 12));
  EXPECT_EQ(TELA_RET_OK, tela_pixo_set_client_session_timeout(client, 13));
  EXPECT_EQ(11, static_cast<tela_daxce_publisher_t *>(publisher->data)->session_timeout);
  EXPECT_EQ(12, static_cast<tela_daxce_service_t *>(service->data)->session_timeout);
  EXPECT_EQ(13, static_cast<tela_daxce_client_t *>(client->data)->session_timeout);

  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_pixo_set_publisher_session_timeout(nullptr, 1));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_pixo_set_service_session_timeout(nullptr, 1));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_pixo_set_client_session_timeout(nullptr, 1));
  // The copy still carries the old data pointer after the destroy. The setter must therefore
  // recognise that the record is no longer live; a test for null alone would accept this handle.
  tela_publisher_t old_publisher = *publisher;
  ASSERT_EQ(TELA_RET_OK, tela_destroy_publisher(node, publisher));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_pixo_set_publisher_session_timeout(&old_publisher, 1));
  // Here the data pointer is null, the other way in which a handle can lack a record.
  tela_client_t zero_client{};
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_pixo_set_client_session_timeout(&zero_client, 1));
}

TEST_F(AgentUtilitiesTest, GidsNameThePublisherObjectAndCarryTheIdentifier)
{
  ASSERT_EQ(TELA_RET_OK, init());
  tela_node_t * node = tela_create_node(&context, "gids", "/");
  ASSERT_NE(nullptr, node);
  tela_qos_profile_t qos{};
  qos.reliability = TELA_QOS_POLICY_RELIABILITY_RELIABLE;
  const tela_publisher_options_t options = tela_get_default_publisher_options();
  tela_publisher_t * publisher = tela_create_publisher(node, header_type(), "/t", &qos, &options);
  ASSERT_NE(nullptr, publisher);
  tela_gid_t first{};
  tela_gid_t second{};
  ASSERT_EQ(TELA_RET_OK, tela_get_gid_for_publisher(publisher, &first));
  ASSERT_EQ(TELA_RET_OK, tela_get_gid_for_publisher(publisher, &second));
  EXPECT_STREQ(tela_get_implementation_identifier(), first.implementation_identifier);
  // The first publisher of the session has number 0, so the gid starts 00 00, followed by the
  // kind. The initialiser zeroes the remaining bytes and memcmp spans the whole array, so unused
  // gid bytes must be zero too.
  const uint8_t expected[TELA_GID_STORAGE_SIZE] = {0x00, 0x00, DAX_KIND_PUBLISHER};
  EXPECT_EQ(0, std::memcmp(expected, first.data, sizeof(expected)));
  bool equal = false;
  ASSERT_EQ(TELA_RET_OK, tela_compare_gids_equal(&first, &second, &equal));
  EXPECT_TRUE(equal);

  // The next publisher gets the next object id.
  ASSERT_EQ(TELA_RET_OK, tela_destroy_publisher(node, publisher));
  publisher = tela_create_publisher(node, header_type(), "/t", &qos, &options);
  ASSERT_NE(nullptr, publisher);
  ASSERT_EQ(TELA_RET_OK, tela_get_gid_for_publisher(publisher, &second));
  // The number went from 0 to 1 although the first publisher was destroyed before the second was
  // created: numbers are not reused at once. The 1 appears in data[0], so the low byte comes
  // first.
  EXPECT_EQ(0x01u, second.data[0]);
  ASSERT_EQ(TELA_RET_OK, tela_compare_gids_equal(&first, &second, &equal));
  EXPECT_FALSE(equal);

  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_get_gid_for_publisher(nullptr, &first));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_get_gid_for_publisher(publisher, nullptr));
  const tela_publisher_t zero_publisher{};
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_get_gid_for_publisher(&zero_publisher, &first));
  // The copy has live data and differs only in its identifier, so the identifier alone causes this
  // result. The zeroed handle above gives INVALID_ARGUMENT instead.
  tela_publisher_t foreign = *publisher;
  foreign.implementation_identifier = "another_middleware";
  EXPECT_EQ(TELA_RET_INCORRECT_TELA_IMPLEMENTATION, tela_get_gid_for_publisher(&foreign, &first));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_compare_gids_equal(nullptr, &second, &equal));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_compare_gids_equal(&first, &second, nullptr));
  tela_gid_t foreign_gid = first;
  foreign_gid.implementation_identifier = "another_middleware";
  EXPECT_EQ(TELA_RET_INCORRECT_TELA_IMPLEMENTATION,
    tela_compare_gids_equal(&first, &foreign_gid, &equal));
}

TEST_F(AgentUtilitiesTest, AgentTimeWithoutASessionIsZero)
{
  // These calls take no context, so they depend on whether a session exists in the process.
  // Without one they return 0, which callers cannot tell from a time unless they also check for
  // synchronisation.
  EXPECT_EQ(0, tela_pixo_epoch_nanos());
  EXPECT_EQ(0, tela_pixo_epoch_millis());
  EXPECT_FALSE(tela_pixo_epoch_synchronized());
  EXPECT_EQ(TELA_RET_ERROR, tela_pixo_sync_session(10));
  ASSERT_EQ(TELA_RET_OK, init());
  EXPECT_NE(0, tela_pixo_epoch_nanos());
  ASSERT_EQ(TELA_RET_OK, tela_shutdown(&context));
  // The time drops back to 0 after shutdown, so nothing learnt from the ended session is kept.
  EXPECT_EQ(0, tela_pixo_epoch_nanos());
}

}  // namespace
