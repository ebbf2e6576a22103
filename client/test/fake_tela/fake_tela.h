#ifndef NEX__TEST__FAKE_TELA__FAKE_TELA_H_
#define NEX__TEST__FAKE_TELA__FAKE_TELA_H_

// A stand-in middleware for the client library's unit tests: every tela_*
// entry point, over heap records that it tracks, with forced results and a
// record of what it was asked. It shows the cases the real middleware cannot
// (a failing shutdown, a middleware without identifier, forced codes) and
// catches records handed back twice.
//
// Messages are int32_t values: a take copies one into the caller's message.

#include <cstddef>
#include <cstdint>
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

  // Graph: when `graph` is set, the queries of all topics and of a node's
  // publishers or subscriptions answer `graph_ret` and, when that is 0,
  // `graph_topics` (null texts as null entries; with `graph_without_types`
  // the type arrays are left out). Otherwise they are not offered.
  bool graph = false;
  tela_ret_t graph_ret = TELA_RET_OK;
  std::vector<GraphTopic> graph_topics;
  bool graph_without_types = false;
  // What the server-availability query answers (its answer when that is 0).
  tela_ret_t server_available_ret = TELA_RET_UNSUPPORTED;
  bool server_available = true;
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
  tela_request_id_t response_request_id{};
  int32_t response_value = 0;
  int triggers = 0;
  // The last graph query: "topics", "publishers" or "subscribers", with its
  // node name and namespace (by-node queries) and no-demangle flag.
  std::string graph_query;
  std::string graph_node_name;
  std::string graph_node_namespace;
  bool graph_no_demangle = true;
  int server_available_queries = 0;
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

#endif  // NEX__TEST__FAKE_TELA__FAKE_TELA_H_
