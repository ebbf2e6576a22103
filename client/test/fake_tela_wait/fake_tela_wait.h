#ifndef NEX__TEST__FAKE_TELA_WAIT__FAKE_TELA_WAIT_H_
#define NEX__TEST__FAKE_TELA_WAIT__FAKE_TELA_WAIT_H_

// Scripts for the stand-in middleware's wait, wait sets, graph queries,
// network flow endpoints and QoS events. The test program is linked so that
// every call of these entry points comes here first: each call is recorded,
// and unless a test has armed a script for it, handed on to the stand-in
// middleware unchanged. Other tests in the same program therefore see the
// stand-in as it is.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tela/tela.h"

namespace fake_tela_wait
{

struct WaitCall
{
  bool has_timeout = false;
  tela_time_t timeout{};
  // The guard-condition entries handed in (the count of them).
  std::vector<void *> guard_conditions;
  size_t subscription_count = 0u;
  size_t event_count = 0u;
};

struct Script
{
  // Wait: forced middleware result (used when not 0), and a hook that runs
  // inside every wait before readiness is decided.
  tela_ret_t wait_ret = TELA_RET_OK;
  std::function<void()> on_wait;
  bool fail_create_wait_set = false;
  tela_ret_t destroy_wait_set_ret = TELA_RET_OK;

  // Graph: when `graph` is set the queries below answer from it.
  bool graph = false;
  tela_ret_t graph_ret = TELA_RET_OK;
  std::map<std::string, size_t> publishers;   // topic name -> count
  std::map<std::string, size_t> subscribers;  // topic name -> count
  size_t names_and_types_size = 1u;           // entries a names-and-types query fills
  // Node names and namespaces the node-name queries return; null entries are
  // written as null texts.
  std::vector<const char *> node_names;
  std::vector<const char *> node_namespaces;
  bool server_available = true;
  // Set the error state when failing, to show that the caller resets it.
  bool set_error_on_failure = false;

  // Network flow endpoints: answered with this code and `flow_endpoints`
  // endpoints when `flow` is set.
  bool flow = false;
  tela_ret_t flow_ret = TELA_RET_OK;
  size_t flow_endpoints = 2u;

  // QoS events: when `events` is set, the initialisers fill the event for the
  // entity and type and answer `event_init_ret`; takes answer `take_event_ret`
  // with `event_taken`.
  bool events = false;
  tela_ret_t event_init_ret = TELA_RET_OK;
  tela_ret_t take_event_ret = TELA_RET_OK;
  bool event_taken = true;
  tela_ret_t event_fini_ret = TELA_RET_OK;
  tela_ret_t event_set_callback_ret = TELA_RET_OK;
};

struct Seen
{
  std::vector<WaitCall> waits;
  int created_wait_sets = 0;
  size_t max_conditions = 0u;
  int count_calls = 0;
  std::string query_node_name;
  std::string query_node_namespace;
  std::string query_topic_name;
  bool query_no_demangle = false;
  const corva_allocator_t * query_allocator = nullptr;
  void * query_allocator_state = nullptr;
  const tela_client_t * query_client = nullptr;
  int graph_queries = 0;
  const void * event_entity = nullptr;
  tela_event_type_t event_type = TELA_EVENT_INVALID;
  const tela_event_t * event_taken_from = nullptr;
  const void * event_callback_user_data = nullptr;
  int event_finis = 0;
};

Script & script();
Seen & seen();
// Disarms every script and forgets what was seen.
void reset();

}  // namespace fake_tela_wait

#endif  // NEX__TEST__FAKE_TELA_WAIT__FAKE_TELA_WAIT_H_
