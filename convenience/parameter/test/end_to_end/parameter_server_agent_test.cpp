// The parameter server over the real middleware, against the in-process test
// agent: a server on the node /ns/node is driven from a second node through
// its five services, and its events are watched on /parameter_events.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "corva/fault_injection.h"
#include "corva/time.h"
#include "nexa_parameter/memory.h"
#include "nexa_parameter/parameters.h"
#include "nexa_parameter/server.h"
#include "zal_testing/default_allocator_scope.hpp"
#include "zal_testing/nex_agent_fixture.hpp"
#include "zal_testing/parameter_client.hpp"

namespace
{

using zal_testing::ParameterClient;

// Everything but the type is zero, so a bool reads false and a number 0 until the caller sets the
// member that belongs to the type.
nex_interfaces__msg__ParameterValue value_of(uint8_t type)
{
  nex_interfaces__msg__ParameterValue value{};
  value.type = type;
  return value;
}

// Holds both ends of the conversation: the server on server_node_ and the client on node_,
// attached to one executor, so that waiting for an answer also runs the server. A test calls
// start_server, then set_one or the client's calls. The two started flags record what exists, so
// TearDown also works after a setup that stopped half-way. Tests that create the server themselves
// either set server_started_ or finalize it on their own.
class ParameterServerAgentTest : public zal_testing::NexAgentTest
{
protected:
  void SetUp() override
  {
    // The context that the executor is created with comes from here, so this has to succeed first.
    ASSERT_NO_FATAL_FAILURE(start("driver"));
    // Each of the server's five services takes one slot, which leaves six of the eleven for what
    // the client adds.
    ASSERT_EQ(NEX_RET_OK, nexa_executor_init(&executor_, &context_, 11u, &allocator_));
  }

  void TearDown() override
  {
    // The executor goes first because it refers to the services and clients finalized after it;
    // the server goes before the node it was created on. EXPECT rather than ASSERT lets the later
    // steps run after a failure.
    EXPECT_EQ(NEX_RET_OK, nexa_executor_fini(&executor_));
    if (client_started_) {
      client_.fini(&node_);
    }
    if (server_started_) {
      EXPECT_EQ(NEX_RET_OK, nexa_parameter_server_fini(&server_, &server_node_));
    }
    // The impl pointer is null until make_server_node has succeeded, so a test that failed before
    // that has no node to finalize.
    if (server_node_.impl != nullptr) {
      EXPECT_EQ(NEX_RET_OK, nex_node_fini(&server_node_));
    }
    stop();
  }

  // The server's node, /ns/node unless said otherwise.
  void make_server_node(const char * name = "node", const char * namespace_ = "/ns")
  {
    const nex_node_options_t options = nex_node_get_default_options();
    ASSERT_EQ(NEX_RET_OK, nex_node_init(&server_node_, name, namespace_, &context_, &options));
  }

  // A server on /ns/node with a bool, an int and a double, attached to the
  // executor, and the client that drives it.
  void start_server(const nexa_parameter_options_t & options)
  {
    // An ASSERT inside a helper only returns from that helper; this wrapper makes the failure end
    // start_server too.
    ASSERT_NO_FATAL_FAILURE(make_server_node());
    ASSERT_EQ(NEX_RET_OK, nexa_parameter_server_init_with_option(&server_, &server_node_, &options));
    // Set straight after creation, so TearDown finalizes the server even when one of the additions
    // below fails.
    server_started_ = true;
    // The order matters to the tests: it is the order of the list answer, with "enabled" at 0,
    // "count" at 1 and "gain" at 2. Three entries leave one free place under the default
    // max_parameters of 4.
    ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&server_, "enabled", NEXA_PARAMETER_BOOL));
    ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&server_, "count", NEXA_PARAMETER_INT));
    ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&server_, "gain", NEXA_PARAMETER_DOUBLE));
    // The test object travels as the context, through which the static callback gets back to it.
    ASSERT_EQ(NEX_RET_OK, nexa_executor_add_parameter_server_with_context(
        &executor_, &server_, &ParameterServerAgentTest::judge, this));
    ASSERT_NO_FATAL_FAILURE(client_.init(&node_, "/ns/node"));
    client_started_ = true;
    ASSERT_EQ(NEX_RET_OK, client_.add_to(&executor_));
  }

  // The on-change callback: true accepts a change, false makes the server refuse it. A null
  // new_parameter is accepted before its name would be read, and so is every parameter other than
  // "gain". For "gain", 10.0 passes and 11.0 does not.
  static bool judge(
    const nex_interfaces__msg__Parameter *, const nex_interfaces__msg__Parameter * new_parameter,
    void * context)
  {
    auto * self = static_cast<ParameterServerAgentTest *>(context);
    ++self->judged_;
    // Refuses a gain above 10.
    return new_parameter == nullptr || std::strcmp(new_parameter->name.data, "gain") != 0 ||
           new_parameter->value.double_value <= 10.0;
  }

  // Sends a request with this one parameter and returns its result. The reference leads into the
  // client's response record, so the next set overwrites it: check or copy a result before calling
  // again. The checks are EXPECTs because an ASSERT cannot be used in a function that returns a
  // value.
  const nex_interfaces__msg__SetParametersResult & set_one(
    const char * name, const nex_interfaces__msg__ParameterValue & value)
  {
    // Drops what an earlier request left, so the one sent has this parameter alone.
    client_.records.set_request.parameters.size = 0u;
    EXPECT_TRUE(client_.set_parameter(0u, name, value));
    EXPECT_TRUE(client_.call(ParameterClient::kSet, &executor_));
    EXPECT_EQ(1u, client_.records.set_response.results.size);
    return client_.records.set_response.results.data[0];
  }

  corva_allocator_t allocator_ = corva_get_default_allocator();
  nexa_executor_t executor_ = nexa_executor_get_zero_initialized_executor();
  nex_node_t server_node_ = nex_get_zero_initialized_node();
  nexa_parameter_server_t server_{};
  bool server_started_ = false;
  ParameterClient client_;
  bool client_started_ = false;
  int judged_ = 0;
};

TEST_F(ParameterServerAgentTest, ServiceNamesFollowTheNodeAndTheEventTopicIsShared)
{
  ASSERT_NO_FATAL_FAILURE(start_server(DEFAULT_PARAMETER_SERVER_OPTIONS));
  // Node namespace, node name and a fixed suffix make up each service name, so servers on
  // different nodes do not collide.
  EXPECT_STREQ("/ns/node/get_parameters", nex_service_get_service_name(&server_.get_service));
  EXPECT_STREQ("/ns/node/get_parameter_types",
    nex_service_get_service_name(&server_.get_types_service));
  EXPECT_STREQ("/ns/node/set_parameters", nex_service_get_service_name(&server_.set_service));
  EXPECT_STREQ("/ns/node/list_parameters", nex_service_get_service_name(&server_.list_service));
  EXPECT_STREQ("/ns/node/describe_parameters",
    nex_service_get_service_name(&server_.describe_service));
  // The topic has no node part: subscribers tell servers apart by the node field in the event.
  EXPECT_STREQ("/parameter_events", nex_publisher_get_topic_name(&server_.event_publisher));
  // The agent routes by those names: a client of the other node that names
  // them reaches every service, and a subscription on the topic hears the
  // server.
  for (int s = 0; s < ParameterClient::kServiceCount; ++s) {
    EXPECT_TRUE(client_.call(static_cast<ParameterClient::Service>(s), &executor_)) << s;
  }
  // A change made by the application, not through a service, has to reach the subscriber as well.
  ASSERT_EQ(NEX_RET_OK, nexa_parameter_set_int(&server_, "count", 3));
  EXPECT_TRUE(client_.wait_for_events(&executor_, 1));
}

TEST_F(ParameterServerAgentTest, SecondNodeListsGetsSetsAndDescribesTheParameters)
{
  ASSERT_NO_FATAL_FAILURE(start_server(DEFAULT_PARAMETER_SERVER_OPTIONS));
  // Makes "enabled" refuse the set request further down although its type will match.
  ASSERT_EQ(NEX_RET_OK, nexa_set_parameter_read_only(&server_, "enabled", true));
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter_description(&server_, "gain", "amplification", "0..10"));
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter_constraint_double(&server_, "gain", 0.0, 10.0, 0.5));
  nexa_parameter_server_t & r = client_.records;

  ASSERT_TRUE(client_.call(ParameterClient::kList, &executor_));
  ASSERT_EQ(3u, r.list_response.result.names.size);
  EXPECT_STREQ("enabled", r.list_response.result.names.data[0].data);
  EXPECT_STREQ("count", r.list_response.result.names.data[1].data);
  EXPECT_STREQ("gain", r.list_response.result.names.data[2].data);

  // Accepted, type mismatch, read-only, refused, undeclared.
  const nex_interfaces__msg__SetParametersResult & accepted = set_one("gain", [] {
        nex_interfaces__msg__ParameterValue v = value_of(NEXA_PARAMETER_DOUBLE);
        v.double_value = 2.5;
        return v;
      }());
  EXPECT_TRUE(accepted.successful);
  EXPECT_STREQ("", accepted.reason.data);
  // "count" is stored as an int, so a bool is refused.
  EXPECT_STREQ("Type mismatch", set_one("count", value_of(NEXA_PARAMETER_BOOL)).reason.data);
  // The type is the stored one here, so read-only is the only ground left for a refusal.
  EXPECT_STREQ("Read only parameter", set_one("enabled", value_of(NEXA_PARAMETER_BOOL)).reason.data);
  nex_interfaces__msg__ParameterValue too_much = value_of(NEXA_PARAMETER_DOUBLE);
  // Just above the limit of 10 that judge applies.
  too_much.double_value = 11.0;
  EXPECT_STREQ("Rejected by server", set_one("gain", too_much).reason.data);
  // The default options do not allow undeclared parameters, so an unknown name is refused instead
  // of added.
  EXPECT_STREQ("Parameter not found", set_one("other", value_of(NEXA_PARAMETER_INT)).reason.data);

  // The unknown name stands in the middle to show that answers keep the places of the requested
  // names: it gets an unset value, and "enabled" still comes third.
  ASSERT_TRUE(client_.names(r.get_request.names, {"gain", "none", "enabled"}));
  ASSERT_TRUE(client_.call(ParameterClient::kGet, &executor_));
  ASSERT_EQ(3u, r.get_response.values.size);
  EXPECT_EQ(NEXA_PARAMETER_DOUBLE, r.get_response.values.data[0].type);
  // Still the accepted 2.5: the refused 11.0 was not stored.
  EXPECT_EQ(2.5, r.get_response.values.data[0].double_value);
  EXPECT_EQ(NEXA_PARAMETER_NOT_SET, r.get_response.values.data[1].type);
  EXPECT_EQ(NEXA_PARAMETER_BOOL, r.get_response.values.data[2].type);

  ASSERT_TRUE(client_.names(r.get_types_request.names, {"count", "none"}));
  ASSERT_TRUE(client_.call(ParameterClient::kGetTypes, &executor_));
  ASSERT_EQ(2u, r.get_types_response.types.size);
  EXPECT_EQ(NEXA_PARAMETER_INT, r.get_types_response.types.data[0]);
  // An unknown name gets type 0 and keeps its place, as in the get answer.
  EXPECT_EQ(0u, r.get_types_response.types.data[1]);

  ASSERT_TRUE(client_.names(r.describe_request.names, {"gain", "none"}));
  ASSERT_TRUE(client_.call(ParameterClient::kDescribe, &executor_));
  ASSERT_EQ(2u, r.describe_response.descriptors.size);
  const nex_interfaces__msg__ParameterDescriptor & gain = r.describe_response.descriptors.data[0];
  EXPECT_STREQ("gain", gain.name.data);
  EXPECT_EQ(NEXA_PARAMETER_DOUBLE, gain.type);
  EXPECT_STREQ("amplification", gain.description.data);
  EXPECT_STREQ("0..10", gain.additional_constraints.data);
  ASSERT_EQ(1u, gain.floating_point_range.size);
  EXPECT_EQ(0.5, gain.floating_point_range.data[0].step);
  // For an unknown name the descriptor repeats the name asked for, with type 0, so the peer can
  // tell which one was not found.
  EXPECT_STREQ("none", r.describe_response.descriptors.data[1].name.data);
  EXPECT_EQ(0u, r.describe_response.descriptors.data[1].type);

  // One event for the one accepted change.
  ASSERT_TRUE(client_.wait_for_events(&executor_, 1));
  EXPECT_EQ(1u, client_.event.changed_parameters.size);
}

TEST_F(ParameterServerAgentTest, SuccessfulSetPublishesOneChangedEventWithTheStampSplit)
{
  ASSERT_NO_FATAL_FAILURE(start_server(DEFAULT_PARAMETER_SERVER_OPTIONS));
  // Two readings of the same clock enclose the change, so the event's stamp has to lie between
  // them, ends included.
  corva_time_point_value_t before = 0, after = 0;
  ASSERT_EQ(0, corva_system_time_now(&before));
  ASSERT_EQ(NEX_RET_OK, nexa_parameter_set_double(&server_, "gain", 4.5));
  ASSERT_EQ(0, corva_system_time_now(&after));
  ASSERT_TRUE(client_.wait_for_events(&executor_, 1));
  const nex_interfaces__msg__ParameterEvent & e = client_.event;
  // The event carries the bare node name, without the namespace /ns.
  EXPECT_STREQ("node", e.node.data);
  EXPECT_EQ(0u, e.new_parameters.size);
  EXPECT_EQ(0u, e.deleted_parameters.size);
  ASSERT_EQ(1u, e.changed_parameters.size);
  EXPECT_STREQ("gain", e.changed_parameters.data[0].name.data);
  EXPECT_EQ(NEXA_PARAMETER_DOUBLE, e.changed_parameters.data[0].value.type);
  EXPECT_EQ(4.5, e.changed_parameters.data[0].value.double_value);
  // Whole seconds and the nanoseconds left over.
  EXPECT_LT(e.stamp.nanosec, 1000000000u);
  // Widened before the multiplication, since seconds times 1000000000 soon leaves 32 bits. A stamp
  // of 3 seconds and 5 nanoseconds gives 3000000005.
  const int64_t stamp = int64_t{e.stamp.sec} * 1000000000 + e.stamp.nanosec;
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, after);
  EXPECT_EQ(1, client_.events_seen);
}

TEST_F(ParameterServerAgentTest, RefusedSetIsRejectedAndPublishesNoEvent)
{
  ASSERT_NO_FATAL_FAILURE(start_server(DEFAULT_PARAMETER_SERVER_OPTIONS));
  // 20.0 is above the limit in judge; the application's own setter goes through the same callback
  // as a set request and gets the refusal as a code.
  EXPECT_EQ(NEXA_RET_PARAMETER_REJECTED, nexa_parameter_set_double(&server_, "gain", 20.0));
  // A change after it is the first event to come.
  ASSERT_EQ(NEX_RET_OK, nexa_parameter_set_int(&server_, "count", 8));
  ASSERT_TRUE(client_.wait_for_events(&executor_, 1));
  ASSERT_EQ(1u, client_.event.changed_parameters.size);
  EXPECT_STREQ("count", client_.event.changed_parameters.data[0].name.data);
  // That no event comes cannot be waited for, so a few more passes give a late one the chance to
  // show up before the count is checked.
  for (int i = 0; i < 5; ++i) {
    (void)nexa_executor_spin_some(&executor_, 10000000);
  }
  EXPECT_EQ(1, client_.events_seen);
}

TEST_F(ParameterServerAgentTest, AdditionsAndDeletionsAreAnnouncedAsTheyHappen)
{
  nexa_parameter_options_t options = DEFAULT_PARAMETER_SERVER_OPTIONS;
  // Lets a set request for an unknown name add it; the other tests get "Parameter not found" in
  // that case.
  options.allow_undeclared = true;
  ASSERT_NO_FATAL_FAILURE(start_server(options));
  nex_interfaces__msg__ParameterValue speed = value_of(NEXA_PARAMETER_DOUBLE);
  speed.double_value = 0.75;
  // start_server stored three parameters, so "speed" takes the fourth and last place.
  EXPECT_STREQ("New parameter added", set_one("speed", speed).reason.data);
  ASSERT_TRUE(client_.wait_for_events(&executor_, 1));
  ASSERT_EQ(1u, client_.event.new_parameters.size);
  EXPECT_STREQ("speed", client_.event.new_parameters.data[0].name.data);
  EXPECT_EQ(0.75, client_.event.new_parameters.data[0].value.double_value);
  // All four places are taken now, so the addition is refused although undeclared names are
  // allowed.
  EXPECT_STREQ("Parameter server is full", set_one("more", speed).reason.data);

  // Deleting the first: the event carries it as it was.
  ASSERT_EQ(NEX_RET_OK, nexa_parameter_set_bool(&server_, "enabled", true));
  ASSERT_TRUE(client_.wait_for_events(&executor_, 2));
  const nex_interfaces__msg__SetParametersResult & deleted =
    set_one("enabled", value_of(NEXA_PARAMETER_NOT_SET));
  EXPECT_TRUE(deleted.successful);
  ASSERT_TRUE(client_.wait_for_events(&executor_, 3));
  ASSERT_EQ(1u, client_.event.deleted_parameters.size);
  EXPECT_STREQ("enabled", client_.event.deleted_parameters.data[0].name.data);
  EXPECT_TRUE(client_.event.deleted_parameters.data[0].value.bool_value);
  ASSERT_TRUE(client_.call(ParameterClient::kList, &executor_));
  // Four less one: "count", "gain" and "speed" have each moved down a place, with their order
  // kept.
  ASSERT_EQ(3u, client_.records.list_response.result.names.size);
  EXPECT_STREQ("count", client_.records.list_response.result.names.data[0].data);
  EXPECT_STREQ("speed", client_.records.list_response.result.names.data[2].data);
}

// A name too long for the server's record cannot be received: the request is
// dropped, and the server answers neither it nor for the name its record held
// before; the requests after it are served.
TEST_F(ParameterServerAgentTest, RequestWithANameTooLongForTheRecordIsNotAnswered)
{
  ASSERT_NO_FATAL_FAILURE(start_server(DEFAULT_PARAMETER_SERVER_OPTIONS));
  // The value to find unchanged at the end; the oversized set request below asks for 9.0.
  ASSERT_EQ(NEX_RET_OK, nexa_parameter_set_double(&server_, "gain", 1.5));
  nexa_parameter_server_t & r = client_.records;
  // A normal request first, so the server's record holds "gain", the old name that must not be
  // answered for when the next request is dropped.
  ASSERT_TRUE(client_.names(r.get_request.names, {"gain"}));
  ASSERT_TRUE(client_.call(ParameterClient::kGet, &executor_));
  ASSERT_EQ(NEXA_PARAMETER_DOUBLE, r.get_response.values.data[0].type);

  // 4 and 56 make 60 characters, more than the 49 a name buffer holds. It starts with "gain", so a
  // name cut short or mixed with the old one would be easy to mistake for the stored one.
  const std::string long_name = "gain" + std::string(56u, 'x');
  nex_interfaces__srv__GetParameters_Request get{};
  ASSERT_TRUE(zalidl_runtime_c__String__Sequence__init(&get.names, 1u));
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&get.names.data[0], long_name.c_str()));
  nex_interfaces__srv__SetParameters_Request set{};
  ASSERT_TRUE(nex_interfaces__msg__Parameter__Sequence__init(&set.parameters, 1u));
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&set.parameters.data[0].name, long_name.c_str()));
  set.parameters.data[0].value.type = NEXA_PARAMETER_DOUBLE;
  set.parameters.data[0].value.double_value = 9.0;
  int64_t sequence_number = 0;
  // Sent directly instead of through the client's call, which reports success only when an answer
  // comes.
  ASSERT_EQ(NEX_RET_OK,
    nex_send_request(&client_.clients[ParameterClient::kGet], &get, &sequence_number));
  ASSERT_EQ(NEX_RET_OK,
    nex_send_request(&client_.clients[ParameterClient::kSet], &set, &sequence_number));
  // Requests sent after them are answered; a few more passes bring nothing
  // for the two.
  ASSERT_TRUE(client_.call(ParameterClient::kList, &executor_));
  ASSERT_TRUE(client_.call(ParameterClient::kGet, &executor_));
  for (int i = 0; i < 10; ++i) {
    (void)nexa_executor_spin_some(&executor_, 10000000);
  }
  // One get before the oversized request and one after it; an answer to the oversized one would
  // make three.
  EXPECT_EQ(2, client_.answers[ParameterClient::kGet]);
  EXPECT_EQ(0, client_.answers[ParameterClient::kSet]);
  double gain = 0.0;
  // The value is read on the server itself, so a change made without an answer would show too.
  EXPECT_EQ(NEX_RET_OK, nexa_parameter_get_double(&server_, "gain", &gain));
  EXPECT_EQ(1.5, gain);
  EXPECT_EQ("gain", std::string(r.get_request.names.data[0].data));
  zalidl_runtime_c__String__Sequence__fini(&get.names);
  nex_interfaces__msg__Parameter__Sequence__fini(&set.parameters);
}

// The server's request records bound what a peer can send: more names than
// max_parameters, a list request with prefixes (the list request has no room
// for them) or a set request with a string value (a value's string holds ""
// only) cannot be received and get no answer, and the requests after them are
// served.
TEST_F(ParameterServerAgentTest, RequestThatDoesNotFitTheServersRecordsIsNotAnswered)
{
  ASSERT_NO_FATAL_FAILURE(start_server(DEFAULT_PARAMETER_SERVER_OPTIONS));
  nex_interfaces__srv__GetParameters_Request get{};
  // Five names against a record for four.
  ASSERT_TRUE(zalidl_runtime_c__String__Sequence__init(
    &get.names, DEFAULT_PARAMETER_SERVER_OPTIONS.max_parameters + 1u));
  // Each name is stored and short, so only their number can keep the request from being received.
  for (size_t i = 0; i < get.names.size; ++i) {
    ASSERT_TRUE(zalidl_runtime_c__String__assign(&get.names.data[i], "gain"));
  }
  nex_interfaces__srv__ListParameters_Request list{};
  // The whole request is initialized before its prefixes are filled, and is released as a whole at
  // the end.
  ASSERT_TRUE(nex_interfaces__srv__ListParameters_Request__init(&list));
  ASSERT_TRUE(zalidl_runtime_c__String__Sequence__init(&list.prefixes, 1u));
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&list.prefixes.data[0], "ga"));
  nex_interfaces__srv__SetParameters_Request set{};
  ASSERT_TRUE(nex_interfaces__msg__Parameter__Sequence__init(&set.parameters, 1u));
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&set.parameters.data[0].name, "gain"));
  set.parameters.data[0].value.type = 4u;
  // The name and the type fit the record; only this text does not.
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&set.parameters.data[0].value.string_value, "text"));
  int64_t sequence_number = 0;
  ASSERT_EQ(NEX_RET_OK,
    nex_send_request(&client_.clients[ParameterClient::kGet], &get, &sequence_number));
  ASSERT_EQ(NEX_RET_OK,
    nex_send_request(&client_.clients[ParameterClient::kList], &list, &sequence_number));
  ASSERT_EQ(NEX_RET_OK,
    nex_send_request(&client_.clients[ParameterClient::kSet], &set, &sequence_number));
  // Requests sent after them are answered; a few more passes bring nothing
  // for the three.
  ASSERT_TRUE(client_.names(client_.records.get_request.names, {"gain"}));
  ASSERT_TRUE(client_.call(ParameterClient::kGet, &executor_));
  ASSERT_TRUE(client_.call(ParameterClient::kList, &executor_));
  // The same type without a text can be received, and is answered with a refusal. This shows that
  // the text, not the type, kept the earlier request from an answer.
  EXPECT_STREQ("Type not supported", set_one("gain", value_of(4u)).reason.data);
  for (int i = 0; i < 10; ++i) {
    (void)nexa_executor_spin_some(&executor_, 10000000);
  }
  // One answer for each service, that of the later request; an answer to a request that does not
  // fit would make two.
  EXPECT_EQ(1, client_.answers[ParameterClient::kGet]);
  EXPECT_EQ(1, client_.answers[ParameterClient::kList]);
  EXPECT_EQ(1, client_.answers[ParameterClient::kSet]);
  // One value, not five: the record holds the answer to the later request.
  EXPECT_EQ(1u, client_.records.get_response.values.size);
  EXPECT_EQ(3u, client_.records.list_response.result.names.size);
  zalidl_runtime_c__String__Sequence__fini(&get.names);
  nex_interfaces__srv__ListParameters_Request__fini(&list);
  nex_interfaces__msg__Parameter__Sequence__fini(&set.parameters);
}

TEST_F(ParameterServerAgentTest, LowMemoryServerAnswersOneNameWithoutDescriptorTexts)
{
  nexa_parameter_options_t options = DEFAULT_PARAMETER_SERVER_OPTIONS;
  options.low_memory_mode = true;
  ASSERT_NO_FATAL_FAILURE(start_server(options));
  nexa_parameter_server_t & r = client_.records;
  // Listing is not cut down in this mode: all three names come back.
  ASSERT_TRUE(client_.call(ParameterClient::kList, &executor_));
  ASSERT_EQ(3u, r.list_response.result.names.size);
  EXPECT_STREQ("gain", r.list_response.result.names.data[2].data);
  // Describe requests carry a single name here, unlike the two names used with the default
  // options.
  ASSERT_TRUE(client_.names(r.describe_request.names, {"count"}));
  ASSERT_TRUE(client_.call(ParameterClient::kDescribe, &executor_));
  ASSERT_EQ(1u, r.describe_response.descriptors.size);
  EXPECT_STREQ("count", r.describe_response.descriptors.data[0].name.data);
  EXPECT_EQ(NEXA_PARAMETER_INT, r.describe_response.descriptors.data[0].type);
  // Low-memory mode leaves out the descriptor texts, while name and type are still answered.
  EXPECT_EQ(0u, r.describe_response.descriptors.data[0].description.size);
  nex_interfaces__msg__ParameterValue count = value_of(NEXA_PARAMETER_INT);
  count.integer_value = 12;
  EXPECT_TRUE(set_one("count", count).successful);
  // Changes are still announced in low-memory mode, with the node name and the new value.
  ASSERT_TRUE(client_.wait_for_events(&executor_, 1));
  EXPECT_STREQ("node", client_.event.node.data);
  EXPECT_EQ(12, client_.event.changed_parameters.data[0].value.integer_value);
}

TEST_F(ParameterServerAgentTest, NodeNameLongerThan29CharactersIsRefusedAtCreation)
{
  const std::string longest(29u, 'n');
  // In the root namespace the longest service name is 1 + 29 + 20 = 50 characters: the slash, the
  // node name and "/describe_parameters". No other service has a longer suffix.
  ASSERT_NO_FATAL_FAILURE(make_server_node(longest.c_str(), "/"));
  ASSERT_EQ(NEX_RET_OK, nexa_parameter_server_init_default(&server_, &server_node_));
  EXPECT_STREQ(("/" + longest + "/describe_parameters").c_str(),
    nex_service_get_service_name(&server_.describe_service));
  // Finalized here because server_started_ stays false, so TearDown will not do it. The node goes
  // next, as server_node_ is used again below.
  EXPECT_EQ(NEX_RET_OK, nexa_parameter_server_fini(&server_, &server_node_));
  ASSERT_EQ(NEX_RET_OK, nex_node_fini(&server_node_));

  const std::string too_long(30u, 'n');
  ASSERT_NO_FATAL_FAILURE(make_server_node(too_long.c_str(), "/"));
  // Starts from zero, so the null checks below show that the refused creation set up nothing.
  server_ = nexa_parameter_server_t{};
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_parameter_server_init_default(&server_, &server_node_));
  EXPECT_EQ(nullptr, server_.get_service.impl);
  EXPECT_EQ(nullptr, server_.parameters.data);
  nex_service_t service = nex_get_zero_initialized_service();
  // Creating a single service applies the same limit, not just the creation of a whole server.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_parameter_server_init_service(&service, &server_node_,
    "/describe_parameters",
    zalidl_typesupport_c__get_service_type_support_handle__nex_interfaces__srv__DescribeParameters()));
  EXPECT_EQ(nullptr, service.impl);
  // Finalizing a server whose creation was refused has nothing to release, and succeeds.
  EXPECT_EQ(NEX_RET_OK, nexa_parameter_server_fini(&server_, &server_node_));
}

TEST_F(ParameterServerAgentTest, ServerWithoutNotificationHasNoEventPublisher)
{
  nexa_parameter_options_t options = DEFAULT_PARAMETER_SERVER_OPTIONS;
  options.notify_changes = false;
  ASSERT_NO_FATAL_FAILURE(start_server(options));
  EXPECT_EQ(nullptr, server_.event_publisher.impl);
  // The change succeeds without a publisher: with notification off there is no event to fail.
  ASSERT_EQ(NEX_RET_OK, nexa_parameter_set_int(&server_, "count", 2));
  // Asking for an event outright is an error, unlike a change that merely has none to send.
  EXPECT_EQ(NEX_RET_PUBLISHER_INVALID, nexa_parameter_service_publish_event(&server_));
  // The services do not depend on the publisher, and the passes made for this call would also
  // deliver a stray event.
  ASSERT_TRUE(client_.call(ParameterClient::kList, &executor_));
  EXPECT_EQ(0, client_.events_seen);
}

TEST_F(ParameterServerAgentTest, ExecutorWithTooFewSlotsServesTheServicesAddedBeforeItWasFull)
{
  // start_server would attach the server to the large executor, so the parts are set up one by
  // one.
  ASSERT_NO_FATAL_FAILURE(make_server_node());
  ASSERT_EQ(NEX_RET_OK, nexa_parameter_server_init_default(&server_, &server_node_));
  server_started_ = true;
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&server_, "count", NEXA_PARAMETER_INT));
  nexa_executor_t small = nexa_executor_get_zero_initialized_executor();
  ASSERT_EQ(NEX_RET_OK, nexa_executor_init(&small, &context_, 3u, &allocator_));
  // List, get types and set fit; get and describe do not.
  EXPECT_EQ(NEX_RET_ERROR, nexa_executor_add_parameter_server(&small, &server_, nullptr));
  EXPECT_EQ(3u, small.handle_count);
  ASSERT_NO_FATAL_FAILURE(client_.init(&node_, "/ns/node"));
  client_started_ = true;
  ASSERT_EQ(NEX_RET_OK, client_.add_to(&executor_));
  // Server and client are on different executors here, so the client has to run the small one too
  // while it waits for an answer.
  client_.also_spin = &small;
  ASSERT_TRUE(client_.call(ParameterClient::kList, &executor_));
  EXPECT_EQ(1u, client_.records.list_response.result.names.size);
  ASSERT_TRUE(client_.names(client_.records.get_types_request.names, {"count"}));
  ASSERT_TRUE(client_.call(ParameterClient::kGetTypes, &executor_));
  EXPECT_EQ(NEXA_PARAMETER_INT, client_.records.get_types_response.types.data[0]);
  // Before TearDown finalizes the server, because this executor still refers to three of its
  // services.
  EXPECT_EQ(NEX_RET_OK, nexa_executor_fini(&small));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_executor_add_parameter_server(nullptr, &server_, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_executor_add_parameter_server(&executor_, nullptr, nullptr));
}

TEST_F(ParameterServerAgentTest, FiniReleasesEverythingInBothModesAndKeepsTheNodeName)
{
  ASSERT_NO_FATAL_FAILURE(make_server_node());
  for (bool low_memory : {false, true}) {
    // A new scope for each mode counts what is allocated from here on. The node was made earlier
    // and is not part of the count.
    zal_testing::DefaultAllocatorScope scope;
    nexa_parameter_options_t options = DEFAULT_PARAMETER_SERVER_OPTIONS;
    options.low_memory_mode = low_memory;
    ASSERT_EQ(NEX_RET_OK, nexa_parameter_server_init_with_option(&server_, &server_node_, &options));
    ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&server_, "a", NEXA_PARAMETER_INT));
    ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&server_, "b", NEXA_PARAMETER_DOUBLE));
    ASSERT_EQ(NEX_RET_OK, nexa_parameter_set_double(&server_, "b", 2.0));
    // Deletes the first of two entries, so "b" moves down into its place: finalizing must release
    // the memory of entries that have been moved as well.
    ASSERT_EQ(NEX_RET_OK, nexa_delete_parameter(&server_, "a"));
    EXPECT_EQ(NEX_RET_OK, nexa_parameter_server_fini(&server_, &server_node_));
    EXPECT_EQ(0, scope.counting.live) << (low_memory ? "low-memory" : "normal");
    // The node belongs to the caller; finalizing a server on it must leave its name intact for the
    // next server.
    EXPECT_STREQ("node", nex_node_get_name(&server_node_));
  }
  // A node that was never initialized is refused like a null one.
  nex_node_t node = nex_get_zero_initialized_node();
  const nexa_parameter_options_t options = DEFAULT_PARAMETER_SERVER_OPTIONS;
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_parameter_server_init_default(nullptr, &server_node_));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_parameter_server_init_default(&server_, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_parameter_server_init_with_option(&server_, &server_node_, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_parameter_server_init_with_option(&server_, &node, &options));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_parameter_server_fini(nullptr, &server_node_));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_parameter_server_fini(&server_, nullptr));
}

// A creation that runs out of memory part-way goes on with its later steps,
// which may fail otherwise: its result is the code of a step that failed
// (the first), never a mix of two that reads as another code (such as
// NEX_RET_BAD_ALLOC with NEX_RET_ERROR as NEX_RET_INVALID_ARGUMENT, which
// says that nothing was done).
TEST_F(ParameterServerAgentTest, CreationThatRunsOutOfMemoryGivesTheCodeOfAFailedStep)
{
  ASSERT_NO_FATAL_FAILURE(make_server_node());
  bool created = false;
  // n is the number of allocations that succeed: with 0 the very first fails, and each round gets
  // one step further until creation succeeds. The bound of 200 only ends the loop should that
  // never happen.
  for (long n = 0; !created && n < 200; ++n) {
    zal_testing::DefaultAllocatorScope scope;
    scope.counting.fail_after(n, true);
    const nex_ret_t ret = nexa_parameter_server_init_default(&server_, &server_node_);
    created = ret == NEX_RET_OK;
    EXPECT_TRUE(ret == NEX_RET_OK || ret == NEX_RET_BAD_ALLOC || ret == NEX_RET_ERROR)
      << "code " << ret << " after " << n << " allocations";
    // Failures are switched off before the server is finalized, so the checks below see only what
    // the creation left behind.
    scope.counting.fail_at = -1;
    // A partly created server must be finalized without an error and give back all its memory; the
    // next round then reuses server_.
    EXPECT_EQ(NEX_RET_OK, nexa_parameter_server_fini(&server_, &server_node_)) << n;
    EXPECT_EQ(0, scope.counting.live) << n;
  }
  // Without this, a loop that stopped at its bound with every creation failing would pass.
  EXPECT_TRUE(created);
}

// An event whose stamp cannot be read goes out all the same, and says so
// with NEX_RET_ERROR: the clock's own code (corva's 2) would read as
// NEX_RET_TIMEOUT. A publish that fails says its own code, unmixed.
TEST_F(ParameterServerAgentTest, EventWithAClockThatFailsGivesTheFirstFailure)
{
  // One combination of the two failures, with the code that publishing must return for it.
  struct Case
  {
    bool notify;
    bool clock_fails;
    nex_ret_t expected;
  };
  // In the last row both fail and the publisher's code wins. The clock's failure is reported only
  // when the event itself went out, as in the second row.
  const Case cases[] = {
    {true, false, NEX_RET_OK},
    {true, true, NEX_RET_ERROR},
    {false, false, NEX_RET_PUBLISHER_INVALID},
    {false, true, NEX_RET_PUBLISHER_INVALID},
  };
  ASSERT_NO_FATAL_FAILURE(make_server_node());
  for (const Case & c : cases) {
    nexa_parameter_options_t options = DEFAULT_PARAMETER_SERVER_OPTIONS;
    options.notify_changes = c.notify;
    ASSERT_EQ(NEX_RET_OK, nexa_parameter_server_init_with_option(&server_, &server_node_, &options));
    // Armed only after the creation, so the failure hits the clock reading and not a step of the
    // setup. A count of 0 makes the next call that supports injection fail.
    if (c.clock_fails) {
      corva_fault_injection_set_count(0);
    }
    EXPECT_EQ(c.expected, nexa_parameter_service_publish_event(&server_))
      << c.notify << " " << c.clock_fails;
    // Turned off in each round, also when nothing used it up, so that it cannot fail the
    // finalization or the next creation.
    corva_fault_injection_set_count(-1);
    EXPECT_EQ(NEX_RET_OK, nexa_parameter_server_fini(&server_, &server_node_));
  }
}

}  // namespace
