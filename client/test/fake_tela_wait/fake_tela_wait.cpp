#include "fake_tela_wait.h"

#include "corva/error_handling.h"
#include "corva/strdup.h"
#include "corva/string_array.h"

// The linker sends every call of a wrapped entry point NAME to __wrap_NAME
// and makes __real_NAME reach the stand-in's own NAME.
#define FAKE_TELA_WAIT_REAL(name) __real_##name
#define FAKE_TELA_WAIT_WRAP(name) __wrap_##name

namespace fake_tela_wait
{
namespace
{

// Script and record sit side by side so that reset() and the helpers reach both through state().
struct State
{
  Script script;
  Seen seen;
};

// The object is built on first use, so a call made during the initialisation of another file's
// statics still finds it ready. Nothing here locks it after that: the script and the record are
// plain shared data.
State & state()
{
  static State s;
  return s;
}

// Passes a scripted failure code through and, on request, leaves an error state behind, as a
// failing middleware call might. A test can then check that the caller cleared it. It is meant for
// failures only: with the flag set, even an OK code would set the error state.
tela_ret_t fail(tela_ret_t ret)
{
  if (state().script.set_error_on_failure) {
    corva_set_error_state("scripted failure", __FILE__, __LINE__);
  }
  return ret;
}

// Counts a scripted query and keeps its allocator. Queries whose signature has no allocator pass
// null, which also clears what an earlier query left in the record.
void note_query(const corva_allocator_t * allocator)
{
  Seen & seen = state().seen;
  ++seen.graph_queries;
  seen.query_allocator = allocator;
  // The state is read now, while the allocator is certain to exist. A caller may hand in a
  // temporary copy, so a test can compare the stored allocator pointer later but should look at
  // the state through this field.
  seen.query_allocator_state = allocator == nullptr ? nullptr : allocator->state;
}

// Shared ending of the names-and-types queries. A scripted failure returns before the output is
// touched; otherwise the record is initialised with the caller's allocator, and the caller has to
// finalise it.
tela_ret_t fill_names_and_types(corva_allocator_t * allocator, tela_names_and_types_t * out)
{
  const Script & script = state().script;
  if (script.graph_ret != TELA_RET_OK) {
    return fail(script.graph_ret);
  }
  // Only the number of entries is scripted, 1 by default. No name or type text is written here.
  return tela_names_and_types_init(out, script.names_and_types_size, allocator);
}

// Builds a string array from scripted texts. The array belongs to the caller afterwards and must
// be finalised there.
tela_ret_t fill_texts(corva_string_array_t * array, const std::vector<const char *> & texts)
{
  // The node-name queries have no allocator parameter, so the default allocator serves both the
  // array and its texts. The two must agree, because the array releases its texts with the
  // allocator it was initialised with.
  const corva_allocator_t allocator = corva_get_default_allocator();
  if (corva_string_array_init(array, texts.size(), &allocator) != 0) {
    return TELA_RET_BAD_ALLOC;
  }
  for (size_t i = 0u; i < texts.size(); ++i) {
    // Each text is duplicated because the array will free it, while the script's pointers are
    // usually string literals. A null entry stays null, which lets a test present a node without a
    // name.
    array->data[i] = texts[i] == nullptr ? nullptr : corva_strdup(texts[i], allocator);
  }
  return TELA_RET_OK;
}

// Answers both count queries from the map that the wrapper picks. Calls go into count_calls and
// not into graph_queries, so the two counters can be checked apart.
tela_ret_t count(const std::map<std::string, size_t> & counts, const char * topic_name, size_t * out)
{
  Script & script = state().script;
  ++state().seen.count_calls;
  // The text is copied into a std::string, so topic_name must not be null once the graph is
  // scripted.
  state().seen.query_topic_name = topic_name;
  if (script.graph_ret != TELA_RET_OK) {
    return fail(script.graph_ret);
  }
  // With publishers holding "/chatter" -> 2, asking for "/chatter" gives 2 and asking for "/other"
  // gives 0. A lookup with find leaves the map as the test wrote it. On a scripted failure the
  // function has already returned and *out keeps its old value.
  const auto found = counts.find(topic_name);
  *out = found == counts.end() ? 0u : found->second;
  return TELA_RET_OK;
}

// One template serves publishers and subscriptions, since both handle types carry a data member.
// The entity must not be null when the call is meant to succeed.
template<typename Handle>
tela_ret_t event_init(tela_event_t * event, const Handle * entity, tela_event_type_t type)
{
  Seen & seen = state().seen;
  // Entity and type are noted before the forced result is looked at, so a test can also check what
  // a failing initialisation was asked for.
  seen.event_entity = entity;
  seen.event_type = type;
  if (state().script.event_init_ret != TELA_RET_OK) {
    return state().script.event_init_ret;
  }
  event->implementation_identifier = tela_get_implementation_identifier();
  event->data = entity->data;
  event->event_type = type;
  return TELA_RET_OK;
}

// Notes the arguments of a by-node query and then answers like the queries without a node. Both
// names are copied into strings and must not be null.
tela_ret_t by_node(
  corva_allocator_t * allocator, const char * node_name, const char * node_namespace,
  bool no_demangle, tela_names_and_types_t * out)
{
  note_query(allocator);
  state().seen.query_node_name = node_name;
  state().seen.query_node_namespace = node_namespace;
  state().seen.query_no_demangle = no_demangle;
  return fill_names_and_types(allocator, out);
}

// Publisher and subscription information share this answer, so the record does not tell which of
// the two was asked. The flag lands in query_no_demangle although it is called no_mangle here.
tela_ret_t info_by_topic(
  corva_allocator_t * allocator, const char * topic_name, bool no_mangle,
  tela_topic_endpoint_info_array_t * out)
{
  note_query(allocator);
  state().seen.query_topic_name = topic_name;
  state().seen.query_no_demangle = no_mangle;
  if (state().script.graph_ret != TELA_RET_OK) {
    return fail(state().script.graph_ret);
  }
  // A successful answer is one entry allocated with the caller's allocator, which is needed again
  // to release it.
  return tela_topic_endpoint_info_array_init_with_size(out, 1u, allocator);
}

// Flow queries go through note_query too, so they raise graph_queries along with the graph's own.
// Their result comes from flow_ret, and graph_ret plays no part.
tela_ret_t flow_endpoints(corva_allocator_t * allocator, tela_network_flow_endpoint_array_t * out)
{
  note_query(allocator);
  if (state().script.flow_ret != TELA_RET_OK) {
    return fail(state().script.flow_ret);
  }
  return tela_network_flow_endpoint_array_init(out, state().script.flow_endpoints, allocator);
}

}  // namespace

// Both accessors return references into the single State, so a change made through one is seen by
// the next wrapped call.
Script & script() { return state().script; }
Seen & seen() { return state().seen; }

// Assigns fresh values instead of replacing the objects, so references obtained earlier from
// script() and seen() stay valid. It also drops the wait hook, and with it whatever the hook
// captured.
void reset()
{
  state().script = Script{};
  state().seen = Seen{};
}

}  // namespace fake_tela_wait

using fake_tela_wait::script;
using fake_tela_wait::seen;
using fake_tela_wait::by_node;
using fake_tela_wait::flow_endpoints;
using fake_tela_wait::info_by_topic;
using fake_tela_wait::note_query;

extern "C" {

// These declarations need C linkage, as do the wrappers below: the linker matches plain symbol
// names, and a mangled C++ name would not match. Each signature has to follow the middleware's
// header by hand, because with C linkage a wrong parameter list still links.
tela_ret_t FAKE_TELA_WAIT_REAL(tela_wait)(
  tela_subscriptions_t *, tela_guard_conditions_t *, tela_services_t *, tela_clients_t *,
  tela_events_t *, tela_wait_set_t *, const tela_time_t *);
tela_wait_set_t * FAKE_TELA_WAIT_REAL(tela_create_wait_set)(tela_context_t *, size_t);
tela_ret_t FAKE_TELA_WAIT_REAL(tela_destroy_wait_set)(tela_wait_set_t *);
tela_ret_t FAKE_TELA_WAIT_REAL(tela_get_node_names)(
  const tela_node_t *, corva_string_array_t *, corva_string_array_t *);
tela_ret_t FAKE_TELA_WAIT_REAL(tela_get_node_names_with_enclaves)(
  const tela_node_t *, corva_string_array_t *, corva_string_array_t *, corva_string_array_t *);
tela_ret_t FAKE_TELA_WAIT_REAL(tela_get_topic_names_and_types)(
  const tela_node_t *, corva_allocator_t *, bool, tela_names_and_types_t *);
tela_ret_t FAKE_TELA_WAIT_REAL(tela_get_service_names_and_types)(
  const tela_node_t *, corva_allocator_t *, tela_names_and_types_t *);
tela_ret_t FAKE_TELA_WAIT_REAL(tela_get_publisher_names_and_types_by_node)(
  const tela_node_t *, corva_allocator_t *, const char *, const char *, bool,
  tela_names_and_types_t *);
tela_ret_t FAKE_TELA_WAIT_REAL(tela_get_subscriber_names_and_types_by_node)(
  const tela_node_t *, corva_allocator_t *, const char *, const char *, bool,
  tela_names_and_types_t *);
tela_ret_t FAKE_TELA_WAIT_REAL(tela_get_service_names_and_types_by_node)(
  const tela_node_t *, corva_allocator_t *, const char *, const char *, tela_names_and_types_t *);
tela_ret_t FAKE_TELA_WAIT_REAL(tela_get_client_names_and_types_by_node)(
  const tela_node_t *, corva_allocator_t *, const char *, const char *, tela_names_and_types_t *);
tela_ret_t FAKE_TELA_WAIT_REAL(tela_count_publishers)(const tela_node_t *, const char *, size_t *);
tela_ret_t FAKE_TELA_WAIT_REAL(tela_count_subscribers)(const tela_node_t *, const char *, size_t *);
tela_ret_t FAKE_TELA_WAIT_REAL(tela_get_publishers_info_by_topic)(
  const tela_node_t *, corva_allocator_t *, const char *, bool, tela_topic_endpoint_info_array_t *);
tela_ret_t FAKE_TELA_WAIT_REAL(tela_get_subscriptions_info_by_topic)(
  const tela_node_t *, corva_allocator_t *, const char *, bool, tela_topic_endpoint_info_array_t *);
tela_ret_t FAKE_TELA_WAIT_REAL(tela_service_server_is_available)(
  const tela_node_t *, const tela_client_t *, bool *);
tela_ret_t FAKE_TELA_WAIT_REAL(tela_publisher_get_network_flow_endpoints)(
  const tela_publisher_t *, corva_allocator_t *, tela_network_flow_endpoint_array_t *);
tela_ret_t FAKE_TELA_WAIT_REAL(tela_subscription_get_network_flow_endpoints)(
  const tela_subscription_t *, corva_allocator_t *, tela_network_flow_endpoint_array_t *);
tela_ret_t FAKE_TELA_WAIT_REAL(tela_publisher_event_init)(
  tela_event_t *, const tela_publisher_t *, tela_event_type_t);
tela_ret_t FAKE_TELA_WAIT_REAL(tela_subscription_event_init)(
  tela_event_t *, const tela_subscription_t *, tela_event_type_t);
tela_ret_t FAKE_TELA_WAIT_REAL(tela_take_event)(const tela_event_t *, void *, bool *);
tela_ret_t FAKE_TELA_WAIT_REAL(tela_event_set_callback)(
  tela_event_t *, tela_event_callback_t, const void *);
tela_ret_t FAKE_TELA_WAIT_REAL(tela_event_fini)(tela_event_t *);

// ---- Wait and wait sets ----------------------------------------------------------

tela_ret_t FAKE_TELA_WAIT_WRAP(tela_wait)(
  tela_subscriptions_t * subscriptions, tela_guard_conditions_t * guard_conditions,
  tela_services_t * services, tela_clients_t * clients, tela_events_t * events,
  tela_wait_set_t * wait_set, const tela_time_t * wait_timeout)
{
  fake_tela_wait::WaitCall call;
  // A null time-out means waiting without limit. It is recorded as has_timeout == false with a
  // zero timeout, so a test must look at the flag to tell it from a time-out of 0.
  call.has_timeout = wait_timeout != nullptr;
  if (wait_timeout != nullptr) {
    call.timeout = *wait_timeout;
  }
  if (guard_conditions != nullptr) {
    // This copies the pointers from the array, not the guard conditions. With a count of 0 the
    // range is empty and the list stays empty.
    call.guard_conditions.assign(
      guard_conditions->guard_conditions,
      guard_conditions->guard_conditions + guard_conditions->guard_condition_count);
  }
  call.subscription_count = subscriptions == nullptr ? 0u : subscriptions->subscriber_count;
  call.event_count = events == nullptr ? 0u : events->event_count;
  seen().waits.push_back(call);
  // An empty std::function would throw when called, hence the test. The hook runs on the waiting
  // thread and may change the script or trigger a guard condition, and the wait below already sees
  // the effect.
  if (script().on_wait) {
    script().on_wait();
  }
  const tela_ret_t ret = FAKE_TELA_WAIT_REAL(tela_wait)(
    subscriptions, guard_conditions, services, clients, events, wait_set, wait_timeout);
  return script().wait_ret != TELA_RET_OK ? script().wait_ret : ret;
}

tela_wait_set_t * FAKE_TELA_WAIT_WRAP(tela_create_wait_set)(
  tela_context_t * context, size_t max_conditions)
{
  // The requested size is kept even when the creation is then refused. The count further down is
  // not reached in that case, so created_wait_sets does not move.
  seen().max_conditions = max_conditions;
  if (script().fail_create_wait_set) {
    return nullptr;
  }
  ++seen().created_wait_sets;
  return FAKE_TELA_WAIT_REAL(tela_create_wait_set)(context, max_conditions);
}

tela_ret_t FAKE_TELA_WAIT_WRAP(tela_destroy_wait_set)(tela_wait_set_t * wait_set)
{
  // The record goes back in any case, so a forced failure leaks nothing.
  const tela_ret_t ret = FAKE_TELA_WAIT_REAL(tela_destroy_wait_set)(wait_set);
  return script().destroy_wait_set_ret != TELA_RET_OK ? script().destroy_wait_set_ret : ret;
}

// ---- Graph -------------------------------------------------------------------------

tela_ret_t FAKE_TELA_WAIT_WRAP(tela_get_node_names)(
  const tela_node_t * node, corva_string_array_t * node_names,
  corva_string_array_t * node_namespaces)
{
  if (!script().graph) {
    return FAKE_TELA_WAIT_REAL(tela_get_node_names)(node, node_names, node_namespaces);
  }
  note_query(nullptr);
  if (script().graph_ret != TELA_RET_OK) {
    return fake_tela_wait::fail(script().graph_ret);
  }
  const tela_ret_t ret = fake_tela_wait::fill_texts(node_names, script().node_names);
  // The namespaces are filled only once the names are. If this second step fails, the names stay
  // in the caller's array and still have to be finalised. The two lists may differ in length,
  // which lets a test present an uneven answer.
  return ret != TELA_RET_OK ? ret : fake_tela_wait::fill_texts(node_namespaces, script().node_namespaces);
}

tela_ret_t FAKE_TELA_WAIT_WRAP(tela_get_node_names_with_enclaves)(
  const tela_node_t * node, corva_string_array_t * node_names,
  corva_string_array_t * node_namespaces, corva_string_array_t * enclaves)
{
  if (!script().graph) {
    return FAKE_TELA_WAIT_REAL(tela_get_node_names_with_enclaves)(
      node, node_names, node_namespaces, enclaves);
  }
  note_query(nullptr);
  if (script().graph_ret != TELA_RET_OK) {
    return fake_tela_wait::fail(script().graph_ret);
  }
  tela_ret_t ret = fake_tela_wait::fill_texts(node_names, script().node_names);
  if (ret == TELA_RET_OK) {
    ret = fake_tela_wait::fill_texts(node_namespaces, script().node_namespaces);
  }
  // There is no separate script for enclaves: the third array repeats the namespaces, null entries
  // included.
  return ret != TELA_RET_OK ? ret : fake_tela_wait::fill_texts(enclaves, script().node_namespaces);
}

tela_ret_t FAKE_TELA_WAIT_WRAP(tela_get_topic_names_and_types)(
  const tela_node_t * node, corva_allocator_t * allocator, bool no_demangle,
  tela_names_and_types_t * out)
{
  if (!script().graph) {
    return FAKE_TELA_WAIT_REAL(tela_get_topic_names_and_types)(node, allocator, no_demangle, out);
  }
  note_query(allocator);
  // This is set after note_query and only for queries that have the flag. The service query below
  // leaves the value of an earlier query in place.
  seen().query_no_demangle = no_demangle;
  return fake_tela_wait::fill_names_and_types(allocator, out);
}

tela_ret_t FAKE_TELA_WAIT_WRAP(tela_get_service_names_and_types)(
  const tela_node_t * node, corva_allocator_t * allocator, tela_names_and_types_t * out)
{
  if (!script().graph) {
    return FAKE_TELA_WAIT_REAL(tela_get_service_names_and_types)(node, allocator, out);
  }
  note_query(allocator);
  return fake_tela_wait::fill_names_and_types(allocator, out);
}

tela_ret_t FAKE_TELA_WAIT_WRAP(tela_get_publisher_names_and_types_by_node)(
  const tela_node_t * node, corva_allocator_t * allocator, const char * node_name,
  const char * node_namespace, bool no_demangle, tela_names_and_types_t * out)
{
  if (!script().graph) {
    return FAKE_TELA_WAIT_REAL(tela_get_publisher_names_and_types_by_node)(
      node, allocator, node_name, node_namespace, no_demangle, out);
  }
  return by_node(allocator, node_name, node_namespace, no_demangle, out);
}

tela_ret_t FAKE_TELA_WAIT_WRAP(tela_get_subscriber_names_and_types_by_node)(
  const tela_node_t * node, corva_allocator_t * allocator, const char * node_name,
  const char * node_namespace, bool no_demangle, tela_names_and_types_t * out)
{
  if (!script().graph) {
    return FAKE_TELA_WAIT_REAL(tela_get_subscriber_names_and_types_by_node)(
      node, allocator, node_name, node_namespace, no_demangle, out);
  }
  return by_node(allocator, node_name, node_namespace, no_demangle, out);
}

tela_ret_t FAKE_TELA_WAIT_WRAP(tela_get_service_names_and_types_by_node)(
  const tela_node_t * node, corva_allocator_t * allocator, const char * node_name,
  const char * node_namespace, tela_names_and_types_t * out)
{
  if (!script().graph) {
    return FAKE_TELA_WAIT_REAL(tela_get_service_names_and_types_by_node)(
      node, allocator, node_name, node_namespace, out);
  }
  // Service and client queries have no demangle flag, so false is recorded for them.
  return by_node(allocator, node_name, node_namespace, false, out);
}

tela_ret_t FAKE_TELA_WAIT_WRAP(tela_get_client_names_and_types_by_node)(
  const tela_node_t * node, corva_allocator_t * allocator, const char * node_name,
  const char * node_namespace, tela_names_and_types_t * out)
{
  if (!script().graph) {
    return FAKE_TELA_WAIT_REAL(tela_get_client_names_and_types_by_node)(
      node, allocator, node_name, node_namespace, out);
  }
  return by_node(allocator, node_name, node_namespace, false, out);
}

tela_ret_t FAKE_TELA_WAIT_WRAP(tela_count_publishers)(
  const tela_node_t * node, const char * topic_name, size_t * count)
{
  if (!script().graph) {
    return FAKE_TELA_WAIT_REAL(tela_count_publishers)(node, topic_name, count);
  }
  // The qualified name is needed because the parameter count hides the function.
  return fake_tela_wait::count(script().publishers, topic_name, count);
}

tela_ret_t FAKE_TELA_WAIT_WRAP(tela_count_subscribers)(
  const tela_node_t * node, const char * topic_name, size_t * count)
{
  if (!script().graph) {
    return FAKE_TELA_WAIT_REAL(tela_count_subscribers)(node, topic_name, count);
  }
  return fake_tela_wait::count(script().subscribers, topic_name, count);
}

tela_ret_t FAKE_TELA_WAIT_WRAP(tela_get_publishers_info_by_topic)(
  const tela_node_t * node, corva_allocator_t * allocator, const char * topic_name, bool no_mangle,
  tela_topic_endpoint_info_array_t * out)
{
  if (!script().graph) {
    return FAKE_TELA_WAIT_REAL(tela_get_publishers_info_by_topic)(
      node, allocator, topic_name, no_mangle, out);
  }
  return info_by_topic(allocator, topic_name, no_mangle, out);
}

tela_ret_t FAKE_TELA_WAIT_WRAP(tela_get_subscriptions_info_by_topic)(
  const tela_node_t * node, corva_allocator_t * allocator, const char * topic_name, bool no_mangle,
  tela_topic_endpoint_info_array_t * out)
{
  if (!script().graph) {
    return FAKE_TELA_WAIT_REAL(tela_get_subscriptions_info_by_topic)(
      node, allocator, topic_name, no_mangle, out);
  }
  return info_by_topic(allocator, topic_name, no_mangle, out);
}

tela_ret_t FAKE_TELA_WAIT_WRAP(tela_service_server_is_available)(
  const tela_node_t * node, const tela_client_t * client, bool * is_available)
{
  if (!script().graph) {
    return FAKE_TELA_WAIT_REAL(tela_service_server_is_available)(node, client, is_available);
  }
  // Unlike the two counts, this query is included in graph_queries. On a scripted failure
  // *is_available is left alone.
  note_query(nullptr);
  seen().query_client = client;
  if (script().graph_ret != TELA_RET_OK) {
    return fake_tela_wait::fail(script().graph_ret);
  }
  *is_available = script().server_available;
  return TELA_RET_OK;
}

// ---- Network flow endpoints --------------------------------------------------------

tela_ret_t FAKE_TELA_WAIT_WRAP(tela_publisher_get_network_flow_endpoints)(
  const tela_publisher_t * publisher, corva_allocator_t * allocator,
  tela_network_flow_endpoint_array_t * out)
{
  if (!script().flow) {
    return FAKE_TELA_WAIT_REAL(tela_publisher_get_network_flow_endpoints)(publisher, allocator, out);
  }
  return flow_endpoints(allocator, out);
}

tela_ret_t FAKE_TELA_WAIT_WRAP(tela_subscription_get_network_flow_endpoints)(
  const tela_subscription_t * subscription, corva_allocator_t * allocator,
  tela_network_flow_endpoint_array_t * out)
{
  if (!script().flow) {
    return FAKE_TELA_WAIT_REAL(tela_subscription_get_network_flow_endpoints)(
      subscription, allocator, out);
  }
  return flow_endpoints(allocator, out);
}

// ---- QoS events ----------------------------------------------------------------------

tela_ret_t FAKE_TELA_WAIT_WRAP(tela_publisher_event_init)(
  tela_event_t * event, const tela_publisher_t * publisher, tela_event_type_t type)
{
  if (!script().events) {
    return FAKE_TELA_WAIT_REAL(tela_publisher_event_init)(event, publisher, type);
  }
  // The template deduces the handle type from the entity, so this line and the subscription's
  // differ only in their argument.
  return fake_tela_wait::event_init(event, publisher, type);
}

tela_ret_t FAKE_TELA_WAIT_WRAP(tela_subscription_event_init)(
  tela_event_t * event, const tela_subscription_t * subscription, tela_event_type_t type)
{
  if (!script().events) {
    return FAKE_TELA_WAIT_REAL(tela_subscription_event_init)(event, subscription, type);
  }
  return fake_tela_wait::event_init(event, subscription, type);
}

tela_ret_t FAKE_TELA_WAIT_WRAP(tela_take_event)(
  const tela_event_t * event, void * event_info, bool * taken)
{
  if (!script().events) {
    return FAKE_TELA_WAIT_REAL(tela_take_event)(event, event_info, taken);
  }
  // The event is noted for failing takes as well. *taken is written only on success, and
  // event_info is never filled, so a test cannot expect event data from a scripted take.
  seen().event_taken_from = event;
  if (script().take_event_ret == TELA_RET_OK) {
    *taken = script().event_taken;
  }
  return script().take_event_ret;
}

tela_ret_t FAKE_TELA_WAIT_WRAP(tela_event_set_callback)(
  tela_event_t * event, tela_event_callback_t callback, const void * user_data)
{
  if (!script().events) {
    return FAKE_TELA_WAIT_REAL(tela_event_set_callback)(event, callback, user_data);
  }
  // Only the user data is kept. The callback itself is neither stored nor called, and the user
  // data is noted even when the scripted result is a failure.
  seen().event_callback_user_data = user_data;
  return script().event_set_callback_ret;
}

tela_ret_t FAKE_TELA_WAIT_WRAP(tela_event_fini)(tela_event_t * event)
{
  ++seen().event_finis;
  if (script().event_fini_ret != TELA_RET_OK) {
    return fake_tela_wait::fail(script().event_fini_ret);
  }
  return FAKE_TELA_WAIT_REAL(tela_event_fini)(event);
}

}  // extern "C"
