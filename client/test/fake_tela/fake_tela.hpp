#ifndef NEX__TEST__FAKE_TELA__FAKE_TELA_HPP_
#define NEX__TEST__FAKE_TELA__FAKE_TELA_HPP_

// A stand-in middleware for the client library's unit tests: every tela_*
// entry point, over heap records that it tracks, steered through control()
// and watched through observed(). It shows the cases the real middleware
// cannot (a failing shutdown, a middleware without identifier, forced codes,
// a scripted graph, a hook inside every wait) and catches records handed
// back twice.
//
// Messages are int32_t values: a take copies one into the caller's message.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tela/tela.h"

namespace fake_tela
{

// A topic of the stand-in's graph.
struct GraphTopic
{
  const char * name;  // may be null
  std::vector<const char *> types;  // entries may be null
};

struct Control
{
  // Returned by tela_get_implementation_identifier; may be null.
  const char * identifier = "fake_tela";

  tela_ret_t init_options_init_ret = TELA_RET_OK;
  tela_ret_t init_options_copy_ret = TELA_RET_OK;
  tela_ret_t init_options_fini_ret = TELA_RET_OK;
  tela_ret_t init_ret = TELA_RET_OK;
  tela_ret_t shutdown_ret = TELA_RET_OK;
  tela_ret_t context_fini_ret = TELA_RET_OK;

  bool fail_create_node = false;
  bool fail_graph_guard_condition = false;
  bool fail_create_entity = false;  // publishers, subscriptions, clients, services
  // Fails only the entity creation with this number (counted from 0 since
  // the last reset; -1: none), so a test can fail the n-th of several.
  int fail_entity_creation = -1;
  bool fail_create_guard_condition = false;
  tela_ret_t actual_qos_ret = TELA_RET_OK;
  // The actual QoS every entity reports: its request with depth 7.
  size_t actual_depth = 7u;
  tela_ret_t destroy_ret = TELA_RET_OK;  // every destroy, when the record is live
  tela_ret_t trigger_ret = TELA_RET_OK;

  tela_ret_t publish_ret = TELA_RET_OK;
  tela_ret_t other_ret = TELA_RET_OK;  // loans, liveliness, counts, waits for acks
  tela_ret_t take_ret = TELA_RET_OK;   // forced result of a take that has a sample
  // What a take with nothing queued returns (the real middleware's 1).
  tela_ret_t empty_take_ret = TELA_RET_OK;
  tela_ret_t send_request_ret = TELA_RET_OK;
  int64_t next_sequence_number = 1;
  tela_ret_t send_response_ret = TELA_RET_OK;
  tela_ret_t content_filter_ret = TELA_RET_OK;
  bool can_loan_messages = false;
  size_t matched_count = 3u;

  // Graph: when `graph` is set, every graph query answers `graph_ret` and,
  // when that is 0, what follows; otherwise none is offered.
  bool graph = false;
  tela_ret_t graph_ret = TELA_RET_OK;
  // The names-and-types queries (all topics, all services, and a node's
  // publishers, subscriptions, services or clients) answer `graph_topics`:
  // null texts as null entries; with `graph_without_types` the type arrays
  // are left out.
  std::vector<GraphTopic> graph_topics;
  bool graph_without_types = false;
  // The node-name queries answer these (the enclaves repeat the namespaces);
  // null entries are written as null texts.
  std::vector<const char *> node_names;
  std::vector<const char *> node_namespaces;
  // The counts by topic name (a topic not listed counts 0). The
  // endpoint-information queries answer one empty entry.
  std::map<std::string, size_t> publisher_counts;
  std::map<std::string, size_t> subscriber_counts;
  // What the server-availability query answers (its answer when that is 0),
  // with or without `graph`.
  tela_ret_t server_available_ret = TELA_RET_UNSUPPORTED;
  bool server_available = true;

  // Wait: a hook that runs inside every wait before readiness is decided,
  // and a forced result (used when not 0) in place of the readiness.
  std::function<void()> on_wait;
  tela_ret_t wait_ret = TELA_RET_OK;
  bool fail_create_wait_set = false;
  // Returned by a wait-set destroy that released the record all the same.
  tela_ret_t destroy_wait_set_ret = TELA_RET_OK;

  // Network flow endpoints: when `flow` is set the queries answer
  // `flow_ret` and, when that is 0, `flow_endpoints` endpoints; otherwise
  // they are not offered.
  bool flow = false;
  tela_ret_t flow_ret = TELA_RET_OK;
  size_t flow_endpoints = 2u;

  // QoS events: when `events` is set, the initialisers fill the event for the
  // entity and type and answer `event_init_ret`, takes answer
  // `take_event_ret` with `event_taken`, and setting a callback answers
  // `event_set_callback_ret`; otherwise none is offered.
  bool events = false;
  tela_ret_t event_init_ret = TELA_RET_OK;
  tela_ret_t take_event_ret = TELA_RET_OK;
  bool event_taken = true;
  tela_ret_t event_set_callback_ret = TELA_RET_OK;

  // A failing graph or flow query also sets the error state, to show that
  // the caller resets it.
  bool set_error_on_failure = false;
};

// One call of tela_wait.
struct WaitCall
{
  bool has_timeout = false;
  tela_time_t timeout{};
  // The guard-condition entries handed in (the count of them).
  std::vector<void *> guard_conditions;
  size_t subscription_count = 0u;
  size_t event_count = 0u;
};

struct Observed
{
  tela_init_options_t init_options{};  // as tela_init received them
  int init_calls = 0;
  int shutdown_calls = 0;
  int context_fini_calls = 0;
  int destroyed_nodes = 0;
  int destroyed_entities = 0;
  int entity_creations = 0;  // attempts, failed ones included
  // A destroy or use of a record that is not live: a fault of the caller.
  int faults = 0;
  std::string node_name;
  std::string node_namespace;
  std::string entity_name;
  tela_qos_profile_t entity_qos{};
  tela_time_t acked_timeout{};
  std::vector<int32_t> published;
  // The last response sent: by which service, for which request, its value.
  const tela_service_t * response_service = nullptr;
  tela_request_id_t response_request_id{};
  int32_t response_value = 0;
  int triggers = 0;
  // Graph queries answered while `graph` was set (counts and server
  // availability not included), and the last one: "topics", "services",
  // "publishers", "subscribers", "node services", "node clients", "nodes",
  // "publishers info" or "subscriptions info", with the allocator handed in
  // (and its state), the node name and namespace (by-node queries), the
  // topic name (info and counts) and the no-demangle flag.
  int graph_queries = 0;
  std::string graph_query;
  const corva_allocator_t * graph_allocator = nullptr;
  void * graph_allocator_state = nullptr;
  std::string graph_node_name;
  std::string graph_node_namespace;
  std::string graph_topic_name;
  bool graph_no_demangle = true;
  int server_available_queries = 0;
  const tela_client_t * server_available_client = nullptr;

  int flow_queries = 0;  // answered while `flow` was set

  std::vector<WaitCall> waits;
  int created_wait_sets = 0;  // successful creations
  size_t max_conditions = 0u;  // asked for by the last creation

  // The last event initialisation (entity and type), take and callback.
  const void * event_entity = nullptr;
  tela_event_type_t event_type = TELA_EVENT_INVALID;
  const tela_event_t * event_taken_from = nullptr;
  const void * event_callback_user_data = nullptr;
};

Control & control();
Observed & observed();
// Forgets every record and restores the defaults.
void reset();
// Records that are live now (nodes, entities, guard conditions, wait sets,
// init options).
size_t live_records();

void push_sample(const tela_subscription_t * subscription, int32_t value);
void push_request(const tela_service_t * service, int32_t value, const tela_request_id_t & id);
void push_response(const tela_client_t * client, int32_t value, int64_t sequence_number);
bool guard_condition_triggered(const tela_guard_condition_t * guard_condition);

}  // namespace fake_tela

#endif  // NEX__TEST__FAKE_TELA__FAKE_TELA_HPP_
