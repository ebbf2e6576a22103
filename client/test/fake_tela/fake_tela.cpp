/*
 * Implements the tela middleware interface in memory, so the client library can run against
 * answers that a test scripts. Tests set results through control() and read back the calls through
 * observed(); both sit in one State, next to sets of the records that are alive. Create calls
 * allocate a record, register it and return a handle inside it whose data points back to the
 * record; later calls look that address up and count an unknown one in observed().faults.
 * Published values are only noted and never reach a subscription: tests fill the queues with the
 * push functions and the take calls empty them. reset() brings everything back to the start and
 * has to run between tests.
 */
#include "fake_tela.hpp"

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>

#include "corva/allocator.h"
#include "corva/error_handling.h"
#include "corva/strdup.h"
#include "corva/string_array.h"

namespace fake_tela
{
namespace
{

// Declared early because Entity and Node point at each other.
struct Node;

// A whole message, request or response is represented by one int32_t. The id matters for requests
// and responses only; samples for a subscription carry a zero one.
struct Sample
{
  int32_t value;
  tela_request_id_t id;
};

enum class Kind { publisher, subscription, client, service };

// One record type serves all four kinds, and only the handle that matches kind is filled in. The
// middleware hands out the address of that handle, so a record has to stay where it was allocated
// until it is released.
struct Entity
{
  Kind kind;
  // Not owned. It names the node whose entities set holds this record, and release_entity relies
  // on that.
  Node * owner;
  // The handle's name pointer refers to this string's buffer, so the string must not change after
  // creation.
  std::string name;
  tela_qos_profile_t qos;
  tela_publisher_t publisher{};
  tela_subscription_t subscription{};
  tela_client_t client{};
  tela_service_t service{};
  // Oldest at the front: pushes append at the back and takes remove from the front.
  std::deque<Sample> queue;
};

// Owns the entities created on it: releasing the node releases whatever is left in entities.
struct Node
{
  tela_node_t handle{};
  std::string name;
  std::string ns;
  // Compared by address when a context shuts down or is finished, to find the nodes that go with
  // it.
  tela_context_t * context = nullptr;
  // Its data stays null, so it is never found among the guard conditions that tests can trigger or
  // destroy.
  tela_guard_condition_t graph{};
  std::set<Entity *> entities;
};

// The flag stays set from a successful trigger until a wait reports it, however many triggers came
// in between.
struct GuardCondition
{
  tela_guard_condition_t handle{};
  bool triggered = false;
};

// The sets hold addresses, and being in a set is what makes a record alive. An entity is listed
// both here and in its node's own set, so the two must always be changed together.
struct State
{
  Control control;
  Observed observed;
  std::set<Node *> nodes;
  std::set<Entity *> entities;
  std::set<GuardCondition *> guard_conditions;
  std::set<tela_wait_set_t *> wait_sets;
  // These ints hold nothing of use; each one gives an init options struct an address of its own,
  // by which a second fini can be recognised.
  std::set<int *> init_option_records;
};

// A local static is built on first use, so the state is ready even for a caller that runs during
// static initialisation.
State & state()
{
  static State s;
  return s;
}

// Compares the address only and never reads through it. The const is cast away because the set
// stores non-const pointers.
bool live_entity(const void * data)
{
  return data != nullptr && state().entities.count(static_cast<Entity *>(const_cast<void *>(data))) != 0u;
}

// The lookup for calls that need a live entity: an unknown address adds a fault and gives null,
// and the caller must then return an error. The FakeMiddlewareTest fixture expects zero faults at
// the end, so one such call is enough to fail its test.
Entity * entity_of(const void * data)
{
  if (!live_entity(data)) {
    ++state().observed.faults;
    return nullptr;
  }
  return static_cast<Entity *>(const_cast<void *>(data));
}

// Both sets have to drop the entity before the delete, and the owner is reached through the
// entity, so the order matters. The handle that was given out lies inside the record and is gone
// as well.
void release_entity(Entity * entity)
{
  entity->owner->entities.erase(entity);
  state().entities.erase(entity);
  ++state().observed.destroyed_entities;
  delete entity;
}

// Common to the four entity kinds. A wrong handle is counted as a fault even if a failure is
// scripted, because that check comes first.
tela_ret_t destroy_entity(tela_node_t * node, const void * data)
{
  if (node == nullptr || !live_entity(data)) {
    ++state().observed.faults;
    return TELA_RET_ERROR;
  }
  // On a scripted failure the entity stays registered; it goes later with its node or in reset().
  if (state().control.destroy_ret != TELA_RET_OK) {
    return state().control.destroy_ret;
  }
  release_entity(static_cast<Entity *>(const_cast<void *>(data)));
  return TELA_RET_OK;
}

void release_node(Node * node)
{
  // Takes the first element again on each pass, because release_entity erases from this very set
  // and would invalidate the iterator of a range loop.
  while (!node->entities.empty()) {
    release_entity(*node->entities.begin());
  }
  state().nodes.erase(node);
  ++state().observed.destroyed_nodes;
  delete node;
}

void release_nodes_of(const tela_context_t * context)
{
  // The nodes are gathered first because release_node erases from state().nodes, which must not
  // happen while that set is being walked.
  std::vector<Node *> doomed;
  for (Node * node : state().nodes) {
    if (node->context == context) {
      doomed.push_back(node);
    }
  }
  for (Node * node : doomed) {
    release_node(node);
  }
}

// Tells misuse from scripted failure: a null argument or an unknown node adds a fault, whereas a
// failure asked for by the test returns null without one.
Entity * create_entity(Kind kind, const tela_node_t * node, const char * name, const tela_qos_profile_t * qos)
{
  Control & c = state().control;
  if (node == nullptr || name == nullptr || qos == nullptr ||
      state().nodes.count(static_cast<Node *>(node->data)) == 0u)
  {
    ++state().observed.faults;
    return nullptr;
  }
  // Creations are numbered from 0 over all kinds, and scripted failures use up a number too. With
  // fail_entity_creation at 1, the first creation succeeds, the second fails and the third
  // succeeds again.
  const int creation = state().observed.entity_creations++;
  if (c.fail_create_entity || creation == c.fail_entity_creation) {
    return nullptr;
  }
  auto * entity = new Entity();
  entity->kind = kind;
  entity->owner = static_cast<Node *>(node->data);
  // The name and the QoS are copied, so the caller's own may go away after the call.
  entity->name = name;
  entity->qos = *qos;
  state().observed.entity_name = name;
  state().observed.entity_qos = *qos;
  entity->owner->entities.insert(entity);
  state().entities.insert(entity);
  return entity;
}

// Creates an entity of `kind` and fills its handle, the one `member` names,
// with the implementation, the entity and, in `name_field`, the entity's own
// copy of the name.
template<typename Handle, typename TypeSupport>
Handle * create_handle(
  Kind kind, Handle Entity::*member, const char * Handle::*name_field, const tela_node_t * node,
  const TypeSupport * type_support, const char * name, const tela_qos_profile_t * qos)
{
  // Checked before create_entity, so a missing type support does not use up a creation number.
  if (type_support == nullptr) {
    ++state().observed.faults;
    return nullptr;
  }
  Entity * e = create_entity(kind, node, name, qos);
  if (e == nullptr) {
    return nullptr;
  }
  // The member pointer selects the handle inside the entity. The caller gets that address, which
  // stays valid only until the entity is released.
  Handle & handle = e->*member;
  handle.implementation_identifier = state().control.identifier;
  handle.data = e;
  // Points at the entity's copy, never at the caller's text, so the name lasts as long as the
  // handle.
  handle.*name_field = e->name.c_str();
  return &handle;
}

// Publishers and subscriptions also keep their options and say whether they
// can loan.
template<typename Handle, typename Options>
Handle * create_topic_endpoint(
  Kind kind, Handle Entity::*member, const tela_node_t * node,
  const zalidl_message_type_support_t * type_support, const char * topic_name,
  const tela_qos_profile_t * qos, const Options * options)
{
  // Tested before anything is created, so this path leaves no entity to undo.
  if (options == nullptr) {
    ++state().observed.faults;
    return nullptr;
  }
  Handle * handle =
    create_handle(kind, member, &Handle::topic_name, node, type_support, topic_name, qos);
  if (handle != nullptr) {
    // Both are fixed at creation: changing can_loan_messages in Control later affects new
    // endpoints only.
    handle->options = *options;
    handle->can_loan_messages = state().control.can_loan_messages;
  }
  return handle;
}

// Answers with the profile that was asked for at creation, apart from the changes below. On an
// error *qos is left unwritten.
tela_ret_t actual_qos(const void * data, tela_qos_profile_t * qos)
{
  Entity * entity = entity_of(data);
  if (entity == nullptr || qos == nullptr) {
    return TELA_RET_ERROR;
  }
  if (state().control.actual_qos_ret != TELA_RET_OK) {
    return state().control.actual_qos_ret;
  }
  *qos = entity->qos;
  // The depth comes from the script and not from the request, so a test can tell whether the
  // client library reports the actual profile or its own input.
  qos->depth = state().control.actual_depth;
  // The middleware does not report this flag.
  qos->avoid_zal_namespace_conventions = false;
  return TELA_RET_OK;
}

// Pops the oldest sample of a live entity into `message`; the shared part of
// every take.
tela_ret_t take_one(const void * data, void * message, bool * taken, Sample * out)
{
  // Cleared before any check, so every failing path leaves false behind. A caller that does not
  // want the flag may pass null.
  if (taken != nullptr) {
    *taken = false;
  }
  Entity * entity = entity_of(data);
  if (entity == nullptr) {
    return TELA_RET_ERROR;
  }
  // The empty queue is looked at first, so a scripted take_ret shows only while a sample is
  // waiting. That sample then stays queued, and a later take can still get it.
  if (entity->queue.empty()) {
    return state().control.empty_take_ret;
  }
  if (state().control.take_ret != TELA_RET_OK) {
    return state().control.take_ret;
  }
  const Sample sample = entity->queue.front();
  entity->queue.pop_front();
  // Writes just the four bytes of the value, so the message must begin with room for an int32_t.
  std::memcpy(message, &sample.value, sizeof(sample.value));
  // Only request and response takes ask for the whole sample, since they need its id.
  if (out != nullptr) {
    *out = sample;
  }
  if (taken != nullptr) {
    *taken = true;
  }
  return TELA_RET_OK;
}

// A scripted failure: the code, and the error state when the test asks.
tela_ret_t fail(tela_ret_t ret)
{
  // Lets a test choose whether a failing middleware also leaves an error message set, which the
  // client library then has to cope with. The code is returned either way.
  if (state().control.set_error_on_failure) {
    corva_set_error_state("scripted failure", __FILE__, __LINE__);
  }
  return ret;
}

// The allocator's state is kept by value beside its address, so a test can still recognise the
// allocator after the struct it came in has gone. Queries with no allocator argument pass null.
void note_graph_query(const char * kind, const corva_allocator_t * allocator)
{
  Observed & o = state().observed;
  ++o.graph_queries;
  o.graph_query = kind;
  o.graph_allocator = allocator;
  o.graph_allocator_state = allocator == nullptr ? nullptr : allocator->state;
}

// Writes the graph's topics into `out`: what every names-and-types query
// answers.
tela_ret_t answer_graph(
  const char * query, corva_allocator_t * allocator, bool no_demangle, const char * node_name,
  const char * node_namespace, tela_names_and_types_t * out)
{
  const Control & c = state().control;
  // With the graph switched off nothing is recorded, so graph_queries counts only calls that got
  // past this switch. Scripted failures come after the recording and are therefore counted.
  if (!c.graph) {
    return TELA_RET_UNSUPPORTED;
  }
  note_graph_query(query, allocator);
  Observed & o = state().observed;
  // Null names become empty strings, so a query without a node reads as one for an empty name.
  o.graph_node_name = node_name == nullptr ? "" : node_name;
  o.graph_node_namespace = node_namespace == nullptr ? "" : node_namespace;
  o.graph_no_demangle = no_demangle;
  if (c.graph_ret != TELA_RET_OK) {
    return fail(c.graph_ret);
  }
  tela_ret_t ret = tela_names_and_types_init(out, c.graph_topics.size(), allocator);
  if (ret != TELA_RET_OK) {
    return ret;
  }
  // A null text is a valid entry and is copied as null; false is returned only when duplicating a
  // real text failed.
  const auto copy = [allocator](const char * text, char ** into) {
    *into = text == nullptr ? nullptr : corva_strdup(text, *allocator);
    return text == nullptr || *into != nullptr;
  };
  // Stops both loops at the first failed allocation. Entries not reached remain as the init left
  // them, and the fini below then frees what was filled.
  bool copied = true;
  for (size_t i = 0; copied && i < c.graph_topics.size(); ++i) {
    const GraphTopic & topic = c.graph_topics[i];
    // The type list is set up only after the name was copied, so an entry is never started once an
    // allocation has failed.
    copied = copy(topic.name, &out->names.data[i]) &&
             corva_string_array_init(&out->types[i], topic.types.size(), allocator) == CORVA_RET_OK;
    for (size_t j = 0; copied && j < topic.types.size(); ++j) {
      copied = copy(topic.types[j], &out->types[i].data[j]);
    }
  }
  if (!copied) {
    (void)tela_names_and_types_fini(out);
    return TELA_RET_BAD_ALLOC;
  }
  // Produces an answer with names but a null types array. The inner lists and then the outer array
  // are freed first, so the allocator's count still balances when the caller frees the names.
  if (c.graph_without_types) {
    for (size_t i = 0; i < out->names.size; ++i) {
      (void)corva_string_array_fini(&out->types[i]);
    }
    allocator->deallocate(out->types, allocator->state);
    out->types = nullptr;
  }
  return TELA_RET_OK;
}

// Copies `texts` into `array` with the default allocator, as the real
// middleware's node-name queries do.
tela_ret_t fill_texts(corva_string_array_t * array, const std::vector<const char *> & texts)
{
  // This memory does not come from the caller's allocator, so it is not seen by a counting
  // allocator that a test uses.
  const corva_allocator_t allocator = corva_get_default_allocator();
  if (corva_string_array_init(array, texts.size(), &allocator) != CORVA_RET_OK) {
    return TELA_RET_BAD_ALLOC;
  }
  for (size_t i = 0u; i < texts.size(); ++i) {
    // A null entry is kept as null, which lets a test include a node without a name in the list.
    array->data[i] = texts[i] == nullptr ? nullptr : corva_strdup(texts[i], allocator);
  }
  return TELA_RET_OK;
}

// The node-name queries; `enclaves` may be null.
tela_ret_t answer_node_names(
  corva_string_array_t * names, corva_string_array_t * namespaces, corva_string_array_t * enclaves)
{
  const Control & c = state().control;
  if (!c.graph) {
    return TELA_RET_UNSUPPORTED;
  }
  note_graph_query("nodes", nullptr);
  if (c.graph_ret != TELA_RET_OK) {
    return fail(c.graph_ret);
  }
  // The lists are filled one after the other, stopping at the first failure. Lists filled before
  // that are left in place, so the caller has to finish them even on an error.
  tela_ret_t ret = fill_texts(names, c.node_names);
  if (ret == TELA_RET_OK) {
    ret = fill_texts(namespaces, c.node_namespaces);
  }
  if (ret == TELA_RET_OK && enclaves != nullptr) {
    // The enclave list repeats the namespaces: entry i has the same text in both.
    ret = fill_texts(enclaves, c.node_namespaces);
  }
  return ret;
}

// Counts are looked up by exact topic name, and the two public count calls pass separate maps.
// This does not go through note_graph_query, so graph_queries stays the same and only the topic
// name is recorded.
tela_ret_t answer_count(
  const std::map<std::string, size_t> & counts, const char * topic_name, size_t * count)
{
  const Control & c = state().control;
  if (!c.graph) {
    return TELA_RET_UNSUPPORTED;
  }
  state().observed.graph_topic_name = topic_name;
  if (c.graph_ret != TELA_RET_OK) {
    return fail(c.graph_ret);
  }
  // A topic the test did not list has no endpoints and is not an error: with only /a set to 2,
  // asking for /b gives 0 and TELA_RET_OK.
  const auto found = counts.find(topic_name);
  *count = found == counts.end() ? 0u : found->second;
  return TELA_RET_OK;
}

// Publisher and subscription queries differ here only in the label they record. The no_mangle
// argument is stored in the same field that the names-and-types queries use for no_demangle.
tela_ret_t answer_endpoint_info(
  const char * query, corva_allocator_t * allocator, const char * topic_name, bool no_mangle,
  tela_topic_endpoint_info_array_t * out)
{
  const Control & c = state().control;
  if (!c.graph) {
    return TELA_RET_UNSUPPORTED;
  }
  note_graph_query(query, allocator);
  state().observed.graph_topic_name = topic_name;
  state().observed.graph_no_demangle = no_mangle;
  if (c.graph_ret != TELA_RET_OK) {
    return fail(c.graph_ret);
  }
  // Always one entry, left just as the init made it, which is enough to show that the array
  // reached the caller.
  return tela_topic_endpoint_info_array_init_with_size(out, 1u, allocator);
}

// Flow endpoints have a switch, a code and a counter of their own, so turning the graph on or off
// does not affect them.
tela_ret_t answer_flow_endpoints(
  corva_allocator_t * allocator, tela_network_flow_endpoint_array_t * out)
{
  const Control & c = state().control;
  if (!c.flow) {
    return TELA_RET_UNSUPPORTED;
  }
  ++state().observed.flow_queries;
  if (c.flow_ret != TELA_RET_OK) {
    return fail(c.flow_ret);
  }
  return tela_network_flow_endpoint_array_init(out, c.flow_endpoints, allocator);
}

// The switch is tested before the recording, so an unsupported middleware leaves observed() as it
// was. A scripted failure is recorded but leaves the event untouched, and the client library has
// to clean up its own record.
template<typename Handle>
tela_ret_t answer_event_init(tela_event_t * event, const Handle * entity, tela_event_type_t type)
{
  const Control & c = state().control;
  if (!c.events) {
    return TELA_RET_UNSUPPORTED;
  }
  state().observed.event_entity = entity;
  state().observed.event_type = type;
  if (c.event_init_ret != TELA_RET_OK) {
    return c.event_init_ret;
  }
  event->implementation_identifier = c.identifier;
  event->data = entity->data;
  event->event_type = type;
  return TELA_RET_OK;
}

// Readiness only: an entity with a queued sample, a triggered guard
// condition (whose flag the wait clears). Entries that are not ready are
// set to null.
bool keep_ready(
  tela_subscriptions_t * subscriptions, tela_guard_conditions_t * guard_conditions,
  tela_services_t * services, tela_clients_t * clients)
{
  // Becomes true if at least one entry in any of the four arrays is ready; null arrays are
  // skipped.
  bool ready = false;
  auto keep_ready_entities = [&ready](size_t count, void ** entries) {
    for (size_t i = 0; i < count; ++i) {
      // The arrays carry the data pointers of the handles, which here are the Entity records
      // themselves.
      auto * e = static_cast<Entity *>(entries[i]);
      // The address is looked up before the queue is read. With one queued sample on the first of
      // two subscriptions, the array ends as the first pointer and null, and the sample stays
      // queued until a take.
      if (e != nullptr && live_entity(e) && !e->queue.empty()) {
        ready = true;
      } else {
        entries[i] = nullptr;
      }
    }
  };
  if (subscriptions != nullptr) {
    keep_ready_entities(subscriptions->subscriber_count, subscriptions->subscribers);
  }
  if (services != nullptr) {
    keep_ready_entities(services->service_count, services->services);
  }
  if (clients != nullptr) {
    keep_ready_entities(clients->client_count, clients->clients);
  }
  if (guard_conditions != nullptr) {
    for (size_t i = 0; i < guard_conditions->guard_condition_count; ++i) {
      auto * g = static_cast<GuardCondition *>(guard_conditions->guard_conditions[i]);
      // A trigger is used up by the wait that reports it, so a second wait without a new trigger
      // finds this condition not ready.
      if (g != nullptr && state().guard_conditions.count(g) != 0u && g->triggered) {
        g->triggered = false;
        ready = true;
      } else {
        guard_conditions->guard_conditions[i] = nullptr;
      }
    }
  }
  return ready;
}

}  // namespace

// Both refer into the one State. reset() assigns new values in place, so a reference held across
// it stays valid but reads the defaults.
Control & control() { return state().control; }
Observed & observed() { return state().observed; }

// Frees every record a test left behind and puts the script and the notes back to their defaults,
// so that nothing carries over into the next test.
void reset()
{
  State & s = state();
  // Nodes go through release_node, which releases their entities, updates both entity sets and
  // removes the node; that is why entities need no loop of their own.
  while (!s.nodes.empty()) {
    release_node(*s.nodes.begin());
  }
  for (GuardCondition * g : s.guard_conditions) {
    delete g;
  }
  for (tela_wait_set_t * w : s.wait_sets) {
    delete w;
  }
  for (int * r : s.init_option_records) {
    delete r;
  }
  s.guard_conditions.clear();
  s.wait_sets.clear();
  s.init_option_records.clear();
  // Assigned last, since releasing the nodes above still adds to the counters in Observed.
  s.control = Control();
  s.observed = Observed();
}

// Entities are counted besides their nodes: one node with two publishers makes three records.
size_t live_records()
{
  const State & s = state();
  return s.nodes.size() + s.entities.size() + s.guard_conditions.size() + s.wait_sets.size() +
         s.init_option_records.size();
}

// Makes a subscription ready for the next wait or take. An unknown subscription adds a fault and
// the value is dropped.
void push_sample(const tela_subscription_t * subscription, int32_t value)
{
  if (Entity * e = entity_of(subscription->data)) {
    e->queue.push_back(Sample{value, tela_request_id_t{}});
  }
}

// The id comes back from tela_take_request, so a test can compare it with the one that
// tela_send_response later receives.
void push_request(const tela_service_t * service, int32_t value, const tela_request_id_t & id)
{
  if (Entity * e = entity_of(service->data)) {
    e->queue.push_back(Sample{value, id});
  }
}

// Only the sequence number of the id is set. It is not compared with the numbers that
// tela_send_request gave out, so a test can also queue a response that nobody asked for.
void push_response(const tela_client_t * client, int32_t value, int64_t sequence_number)
{
  if (Entity * e = entity_of(client->data)) {
    tela_request_id_t id{};
    id.sequence_number = sequence_number;
    e->queue.push_back(Sample{value, id});
  }
}

// Looks without clearing the flag, unlike a wait. An unknown condition reads as not triggered and
// adds no fault.
bool guard_condition_triggered(const tela_guard_condition_t * guard_condition)
{
  auto * g = static_cast<GuardCondition *>(guard_condition->data);
  return state().guard_conditions.count(g) != 0u && g->triggered;
}

}  // namespace fake_tela

using fake_tela::control;
using fake_tela::observed;
using fake_tela::state;

extern "C" {

// Read from the script on each call, while handles keep the identifier they were created with. A
// test that changes it in between gets handles that no longer match.
const char * tela_get_implementation_identifier(void) { return control().identifier; }

tela_ret_t tela_init_options_init(tela_init_options_t * init_options, corva_allocator_t allocator)
{
  if (init_options == nullptr || !corva_allocator_is_valid(&allocator)) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  if (control().init_options_init_ret != TELA_RET_OK) {
    return control().init_options_init_ret;
  }
  *init_options = tela_get_zero_initialized_init_options();
  // The middleware's own options start with domain 0, not the unset marker.
  init_options->domain_id = 0u;
  init_options->implementation_identifier = control().identifier;
  init_options->allocator = allocator;
  // The int is only an address to register. The interface's impl type is never read here, so the
  // cast serves merely to store the pointer.
  int * record = new int(0);
  state().init_option_records.insert(record);
  init_options->impl = reinterpret_cast<tela_init_options_impl_t *>(record);
  return TELA_RET_OK;
}

tela_ret_t tela_init_options_copy(const tela_init_options_t * src, tela_init_options_t * dst)
{
  if (src == nullptr || dst == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  if (control().init_options_copy_ret != TELA_RET_OK) {
    return control().init_options_copy_ret;
  }
  *dst = *src;
  // The struct copy above also copied the pointer to the source's enclave text. Clearing it keeps
  // the two structs from sharing one string; the caller supplies its own if it wants one.
  dst->enclave = nullptr;
  // The copy gets a record of its own, so source and copy each need one fini.
  int * record = new int(0);
  state().init_option_records.insert(record);
  dst->impl = reinterpret_cast<tela_init_options_impl_t *>(record);
  return TELA_RET_OK;
}

tela_ret_t tela_init_options_fini(tela_init_options_t * init_options)
{
  if (init_options == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  // A scripted failure leaves the record registered and the options as they were; reset() frees
  // the record later if no further fini does.
  if (control().init_options_fini_ret != TELA_RET_OK) {
    return control().init_options_fini_ret;
  }
  int * record = reinterpret_cast<int *>(init_options->impl);
  // Zero options have no record and finish without error. Successful options are zeroed as well,
  // so finishing the same struct again is harmless, but finishing a plain struct copy of it counts
  // as a fault.
  if (record != nullptr) {
    if (state().init_option_records.erase(record) == 0u) {
      ++observed().faults;
      return TELA_RET_ERROR;
    }
    delete record;
  }
  *init_options = tela_get_zero_initialized_init_options();
  return TELA_RET_OK;
}

tela_ret_t tela_pixo_init_options(int, const char * const[], tela_init_options_t *)
{
  return TELA_RET_UNSUPPORTED;
}
tela_ret_t tela_pixo_options_set_udp_address(const char *, const char *, tela_init_options_t *)
{
  return TELA_RET_UNSUPPORTED;
}
tela_ret_t tela_pixo_options_set_client_key(uint32_t, tela_init_options_t *)
{
  return TELA_RET_UNSUPPORTED;
}
tela_ret_t tela_pixo_options_set_serial_device(const char *, tela_init_options_t *)
{
  return TELA_RET_INVALID_ARGUMENT;
}

tela_ret_t tela_init(const tela_init_options_t * options, tela_context_t * context)
{
  if (options == nullptr || context == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  ++observed().init_calls;
  // A plain struct copy, so its pointers still belong to the caller's options and may be followed
  // only while those exist.
  observed().init_options = *options;
  // As the real one: the identifier is filled before anything can fail.
  context->instance_id = options->instance_id;
  context->actual_domain_id = options->domain_id;
  context->implementation_identifier = control().identifier;
  if (control().init_ret != TELA_RET_OK) {
    return control().init_ret;
  }
  // Any non-null value marks the context as initialised, so its own address will do and nothing is
  // allocated. After a scripted failure impl is left as the caller had it.
  context->impl = reinterpret_cast<tela_context_impl_t *>(context);
  return TELA_RET_OK;
}

tela_ret_t tela_shutdown(tela_context_t * context)
{
  // Counted before the checks, so refused and failed shutdowns appear in the number too.
  ++observed().shutdown_calls;
  if (context == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  // A scripted failure keeps the nodes and the context, so the shutdown can be tried again.
  if (control().shutdown_ret != TELA_RET_OK) {
    return control().shutdown_ret;
  }
  // Nodes still on the context are released with their entities, and their handles may not be used
  // afterwards. A client must therefore finish its nodes before the shutdown, as the
  // FakeMiddlewareTest fixture does.
  fake_tela::release_nodes_of(context);
  *context = tela_get_zero_initialized_context();
  return TELA_RET_OK;
}

tela_ret_t tela_context_fini(tela_context_t * context)
{
  ++observed().context_fini_calls;
  if (context == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  // The release happens whatever code is scripted, so a failing context fini still leaves no node
  // behind.
  fake_tela::release_nodes_of(context);
  context->impl = nullptr;
  return control().context_fini_ret;
}

tela_node_t * tela_create_node(tela_context_t * context, const char * name, const char * namespace_)
{
  // Null arguments are misuse and add a fault; the scripted failure after them returns null
  // without one.
  if (context == nullptr || name == nullptr || namespace_ == nullptr) {
    ++observed().faults;
    return nullptr;
  }
  if (control().fail_create_node) {
    return nullptr;
  }
  auto * node = new fake_tela::Node();
  node->name = name;
  node->ns = namespace_;
  node->context = context;
  node->handle.implementation_identifier = control().identifier;
  // This link back to the record is what the other calls look up in state().nodes.
  node->handle.data = node;
  // The handle points at the node's own copies of both texts, which last until the node is
  // released.
  node->handle.name = node->name.c_str();
  node->handle.namespace_ = node->ns.c_str();
  node->handle.context = context;
  node->graph.implementation_identifier = control().identifier;
  node->graph.context = context;
  observed().node_name = name;
  observed().node_namespace = namespace_;
  state().nodes.insert(node);
  return &node->handle;
}

tela_ret_t tela_destroy_node(tela_node_t * node)
{
  if (node == nullptr || state().nodes.count(static_cast<fake_tela::Node *>(node->data)) == 0u) {
    ++observed().faults;
    return TELA_RET_ERROR;
  }
  if (control().destroy_ret != TELA_RET_OK) {
    return control().destroy_ret;
  }
  // Entities still on the node go with it. A later destroy call for one of them would be a fault,
  // so entities have to be destroyed before their node.
  fake_tela::release_node(static_cast<fake_tela::Node *>(node->data));
  return TELA_RET_OK;
}

const tela_guard_condition_t * tela_node_get_graph_guard_condition(const tela_node_t * node)
{
  // The result points into the node's record and is valid as long as the node is; the caller never
  // destroys it.
  if (node == nullptr || control().fail_graph_guard_condition) {
    return nullptr;
  }
  return &static_cast<fake_tela::Node *>(node->data)->graph;
}

tela_ret_t tela_node_assert_liveliness(const tela_node_t *) { return TELA_RET_UNSUPPORTED; }

tela_publisher_t * tela_create_publisher(
  const tela_node_t * node, const zalidl_message_type_support_t * type_support,
  const char * topic_name, const tela_qos_profile_t * qos_profile,
  const tela_publisher_options_t * publisher_options)
{
  // Adds no logic of its own: the kind and the member pointer tell the shared template which
  // handle of the entity to fill.
  return fake_tela::create_topic_endpoint(
    fake_tela::Kind::publisher, &fake_tela::Entity::publisher, node, type_support, topic_name,
    qos_profile, publisher_options);
}

tela_ret_t tela_destroy_publisher(tela_node_t * node, tela_publisher_t * publisher)
{
  // A null publisher is passed on as null data, so destroy_entity counts it as a fault; the other
  // entity kinds do the same.
  return fake_tela::destroy_entity(node, publisher == nullptr ? nullptr : publisher->data);
}

tela_ret_t tela_publisher_get_actual_qos(const tela_publisher_t * publisher, tela_qos_profile_t * qos)
{
  return fake_tela::actual_qos(publisher->data, qos);
}

tela_ret_t tela_publisher_count_matched_subscriptions(
  const tela_publisher_t * publisher, size_t * subscription_count)
{
  if (fake_tela::entity_of(publisher->data) == nullptr) {
    return TELA_RET_ERROR;
  }
  *subscription_count = control().matched_count;
  // The count is written before the scripted code is returned, so a test can have both a value and
  // a failure.
  return control().other_ret;
}

tela_ret_t tela_publisher_assert_liveliness(const tela_publisher_t * publisher)
{
  // other_ret is shared by the matched counts, the liveliness and acknowledgement calls and the
  // loan calls of a publisher, so scripting one of them scripts the others.
  return fake_tela::entity_of(publisher->data) == nullptr ? TELA_RET_ERROR : control().other_ret;
}

tela_ret_t tela_publisher_wait_for_all_acked(const tela_publisher_t * publisher, tela_time_t wait_timeout)
{
  // Recorded first, so the timeout can be checked even when the call fails.
  observed().acked_timeout = wait_timeout;
  return fake_tela::entity_of(publisher->data) == nullptr ? TELA_RET_ERROR : control().other_ret;
}

tela_ret_t tela_publisher_get_network_flow_endpoints(
  const tela_publisher_t *, corva_allocator_t * allocator,
  tela_network_flow_endpoint_array_t * network_flow_endpoint_array)
{
  return fake_tela::answer_flow_endpoints(allocator, network_flow_endpoint_array);
}
tela_ret_t tela_get_gid_for_publisher(const tela_publisher_t *, tela_gid_t *)
{
  return TELA_RET_UNSUPPORTED;
}
tela_ret_t tela_compare_gids_equal(const tela_gid_t *, const tela_gid_t *, bool *)
{
  return TELA_RET_UNSUPPORTED;
}
tela_ret_t tela_init_publisher_allocation(
  const zalidl_message_type_support_t *, const zalidl_sequence_bound_t *,
  tela_publisher_allocation_t *)
{
  return TELA_RET_UNSUPPORTED;
}
tela_ret_t tela_fini_publisher_allocation(tela_publisher_allocation_t *) { return TELA_RET_UNSUPPORTED; }

tela_ret_t tela_borrow_loaned_message(
  const tela_publisher_t * publisher, const zalidl_message_type_support_t *, void **)
{
  // The loan pointer is not written even on success, so a test sees the value it put there itself.
  return fake_tela::entity_of(publisher->data) == nullptr ? TELA_RET_ERROR : control().other_ret;
}

tela_ret_t tela_return_loaned_message_from_publisher(const tela_publisher_t * publisher, void *)
{
  return fake_tela::entity_of(publisher->data) == nullptr ? TELA_RET_ERROR : control().other_ret;
}

tela_ret_t tela_publish(
  const tela_publisher_t * publisher, const void * ros_message, tela_publisher_allocation_t *)
{
  if (fake_tela::entity_of(publisher->data) == nullptr) {
    return TELA_RET_ERROR;
  }
  if (control().publish_ret != TELA_RET_OK) {
    return control().publish_ret;
  }
  int32_t value = 0;
  // Reads the first four bytes of the message as its value and appends it, so published lists the
  // values in the order of the calls. A scripted failure above returns before anything is noted.
  std::memcpy(&value, ros_message, sizeof(value));
  observed().published.push_back(value);
  return TELA_RET_OK;
}

tela_ret_t tela_publish_serialized_message(
  const tela_publisher_t * publisher, const tela_serialized_message_t *, tela_publisher_allocation_t *)
{
  // Shares publish_ret with the plain publish but notes no value, so published does not grow here.
  return fake_tela::entity_of(publisher->data) == nullptr ? TELA_RET_ERROR : control().publish_ret;
}

tela_ret_t tela_publish_loaned_message(
  const tela_publisher_t * publisher, void *, tela_publisher_allocation_t *)
{
  return fake_tela::entity_of(publisher->data) == nullptr ? TELA_RET_ERROR : control().publish_ret;
}

void tela_pixo_set_continous_serialization_callbacks(
  tela_publisher_t *, tela_pixo_continous_serialization_size_t, tela_pixo_continous_serialization_t)
{
}

tela_subscription_t * tela_create_subscription(
  const tela_node_t * node, const zalidl_message_type_support_t * type_support,
  const char * topic_name, const tela_qos_profile_t * qos_policies,
  const tela_subscription_options_t * subscription_options)
{
  return fake_tela::create_topic_endpoint(
    fake_tela::Kind::subscription, &fake_tela::Entity::subscription, node, type_support,
    topic_name, qos_policies, subscription_options);
}

tela_ret_t tela_destroy_subscription(tela_node_t * node, tela_subscription_t * subscription)
{
  return fake_tela::destroy_entity(node, subscription == nullptr ? nullptr : subscription->data);
}

tela_ret_t tela_subscription_get_actual_qos(
  const tela_subscription_t * subscription, tela_qos_profile_t * qos)
{
  return fake_tela::actual_qos(subscription->data, qos);
}

tela_ret_t tela_subscription_count_matched_publishers(
  const tela_subscription_t * subscription, size_t * publisher_count)
{
  if (fake_tela::entity_of(subscription->data) == nullptr) {
    return TELA_RET_ERROR;
  }
  *publisher_count = control().matched_count;
  return control().other_ret;
}

tela_ret_t tela_subscription_get_network_flow_endpoints(
  const tela_subscription_t *, corva_allocator_t * allocator,
  tela_network_flow_endpoint_array_t * network_flow_endpoint_array)
{
  return fake_tela::answer_flow_endpoints(allocator, network_flow_endpoint_array);
}

tela_ret_t tela_subscription_set_content_filter(
  tela_subscription_t * subscription, const tela_subscription_content_filter_options_t *)
{
  // One scripted code serves both setting and getting the filter; the filter passed in is not
  // kept.
  return fake_tela::entity_of(subscription->data) == nullptr ? TELA_RET_ERROR :
         control().content_filter_ret;
}

tela_ret_t tela_subscription_get_content_filter(
  const tela_subscription_t * subscription, corva_allocator_t * allocator,
  tela_subscription_content_filter_options_t * options)
{
  if (fake_tela::entity_of(subscription->data) == nullptr) {
    return TELA_RET_ERROR;
  }
  if (control().content_filter_ret != TELA_RET_OK) {
    return control().content_filter_ret;
  }
  // The same expression without parameters is returned whatever was set before. It is built with
  // the caller's allocator, so the caller has to finish the options.
  return tela_subscription_content_filter_options_init("x > 1", 0u, nullptr, allocator, options);
}

tela_ret_t tela_subscription_set_on_new_message_callback(
  tela_subscription_t *, tela_event_callback_t, const void *)
{
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_init_subscription_allocation(
  const zalidl_message_type_support_t *, const zalidl_sequence_bound_t *,
  tela_subscription_allocation_t *)
{
  return TELA_RET_UNSUPPORTED;
}
tela_ret_t tela_fini_subscription_allocation(tela_subscription_allocation_t *) { return TELA_RET_UNSUPPORTED; }

tela_ret_t tela_take(
  const tela_subscription_t * subscription, void * ros_message, bool * taken,
  tela_subscription_allocation_t *)
{
  return fake_tela::take_one(subscription->data, ros_message, taken, nullptr);
}

tela_ret_t tela_take_with_info(
  const tela_subscription_t * subscription, void * ros_message, bool * taken,
  tela_message_info_t *, tela_subscription_allocation_t *)
{
  // The message info is not filled in, so the caller keeps whatever it held.
  return fake_tela::take_one(subscription->data, ros_message, taken, nullptr);
}

tela_ret_t tela_take_sequence(
  const tela_subscription_t * subscription, size_t count, tela_message_sequence_t * message_sequence,
  tela_message_info_sequence_t * message_info_sequence, size_t * taken,
  tela_subscription_allocation_t *)
{
  *taken = 0u;
  tela_ret_t ret = TELA_RET_OK;
  // Pops one sample per pass into the next message slot, so data must offer at least count usable
  // pointers.
  while (*taken < count) {
    bool one = false;
    ret = fake_tela::take_one(subscription->data, message_sequence->data[*taken], &one, nullptr);
    // A missing sample turns the whole call into an error, but samples already popped are kept and
    // counted. With count 3 and two samples queued, two slots are filled, *taken is 2 and the
    // result is TELA_RET_ERROR. The flag is tested as well because empty_take_ret can be scripted
    // to OK.
    if (ret != TELA_RET_OK || !one) {
      ret = TELA_RET_ERROR;
      break;
    }
    ++*taken;
  }
  // Both sequences get the size really taken, on the error path too.
  message_sequence->size = *taken;
  message_info_sequence->size = *taken;
  return ret;
}

tela_ret_t tela_take_serialized_message(
  const tela_subscription_t *, tela_serialized_message_t *, bool *, tela_subscription_allocation_t *)
{
  return TELA_RET_UNSUPPORTED;
}
tela_ret_t tela_take_serialized_message_with_info(
  const tela_subscription_t *, tela_serialized_message_t *, bool *, tela_message_info_t *,
  tela_subscription_allocation_t *)
{
  return TELA_RET_UNSUPPORTED;
}
tela_ret_t tela_take_loaned_message(
  const tela_subscription_t *, void **, bool *, tela_subscription_allocation_t *)
{
  return TELA_RET_UNSUPPORTED;
}
tela_ret_t tela_take_loaned_message_with_info(
  const tela_subscription_t *, void **, bool *, tela_message_info_t *, tela_subscription_allocation_t *)
{
  return TELA_RET_UNSUPPORTED;
}
tela_ret_t tela_return_loaned_message_from_subscription(const tela_subscription_t *, void *)
{
  return TELA_RET_UNSUPPORTED;
}

tela_service_t * tela_create_service(
  const tela_node_t * node, const zalidl_service_type_support_t * type_support,
  const char * service_name, const tela_qos_profile_t * qos_policies)
{
  // Services and clients have no options or loan flag, so they use create_handle directly and name
  // their own name field.
  return fake_tela::create_handle(
    fake_tela::Kind::service, &fake_tela::Entity::service, &tela_service_t::service_name, node,
    type_support, service_name, qos_policies);
}

tela_ret_t tela_destroy_service(tela_node_t * node, tela_service_t * service)
{
  return fake_tela::destroy_entity(node, service == nullptr ? nullptr : service->data);
}

tela_ret_t tela_service_response_publisher_get_actual_qos(
  const tela_service_t * service, tela_qos_profile_t * qos)
{
  // A service is one entity with one profile, so the request and the response side report the same
  // QoS; clients work the same way.
  return fake_tela::actual_qos(service->data, qos);
}

tela_ret_t tela_service_request_subscription_get_actual_qos(
  const tela_service_t * service, tela_qos_profile_t * qos)
{
  return fake_tela::actual_qos(service->data, qos);
}

tela_ret_t tela_service_set_on_new_request_callback(tela_service_t *, tela_event_callback_t, const void *)
{
  return TELA_RET_UNSUPPORTED;
}

tela_client_t * tela_create_client(
  const tela_node_t * node, const zalidl_service_type_support_t * type_support,
  const char * service_name, const tela_qos_profile_t * qos_policies)
{
  return fake_tela::create_handle(
    fake_tela::Kind::client, &fake_tela::Entity::client, &tela_client_t::service_name, node,
    type_support, service_name, qos_policies);
}

tela_ret_t tela_destroy_client(tela_node_t * node, tela_client_t * client)
{
  return fake_tela::destroy_entity(node, client == nullptr ? nullptr : client->data);
}

tela_ret_t tela_client_request_publisher_get_actual_qos(const tela_client_t * client, tela_qos_profile_t * qos)
{
  return fake_tela::actual_qos(client->data, qos);
}

tela_ret_t tela_client_response_subscription_get_actual_qos(
  const tela_client_t * client, tela_qos_profile_t * qos)
{
  return fake_tela::actual_qos(client->data, qos);
}

tela_ret_t tela_client_set_on_new_response_callback(tela_client_t *, tela_event_callback_t, const void *)
{
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_send_request(const tela_client_t * client, const void *, int64_t * sequence_id)
{
  if (fake_tela::entity_of(client->data) == nullptr) {
    return TELA_RET_ERROR;
  }
  if (control().send_request_ret != TELA_RET_OK) {
    // As the real one: the (failed) request id is written all the same.
    *sequence_id = 0;
    return control().send_request_ret;
  }
  *sequence_id = control().next_sequence_number++;
  return TELA_RET_OK;
}

tela_ret_t tela_take_request(
  const tela_service_t * service, tela_service_info_t * request_header, void * ros_request, bool * taken)
{
  // Zeroed because an empty queue can be scripted to answer OK; the header then gets a zero id and
  // not an undefined one.
  fake_tela::Sample sample{};
  const tela_ret_t ret = fake_tela::take_one(service->data, ros_request, taken, &sample);
  if (ret == TELA_RET_OK) {
    request_header->request_id = sample.id;
  }
  return ret;
}

tela_ret_t tela_send_response(
  const tela_service_t * service, tela_request_id_t * request_header, void * ros_response)
{
  if (fake_tela::entity_of(service->data) == nullptr) {
    return TELA_RET_ERROR;
  }
  // Noted before the scripted code is returned, so a test can inspect a response whose sending
  // failed.
  observed().response_service = service;
  observed().response_request_id = *request_header;
  std::memcpy(&observed().response_value, ros_response, sizeof(int32_t));
  return control().send_response_ret;
}

tela_ret_t tela_take_response(
  const tela_client_t * client, tela_service_info_t * request_header, void * ros_response, bool * taken)
{
  fake_tela::Sample sample{};
  const tela_ret_t ret = fake_tela::take_one(client->data, ros_response, taken, &sample);
  if (ret == TELA_RET_OK) {
    // Only the sequence number is written; the rest of the request id keeps what the caller had in
    // it.
    request_header->request_id.sequence_number = sample.id.sequence_number;
  }
  return ret;
}

tela_ret_t tela_serialize(const void *, const zalidl_message_type_support_t *, tela_serialized_message_t *)
{
  return TELA_RET_UNSUPPORTED;
}
tela_ret_t tela_deserialize(
  const tela_serialized_message_t *, const zalidl_message_type_support_t *, void *)
{
  return TELA_RET_UNSUPPORTED;
}
tela_ret_t tela_get_serialized_message_size(
  const zalidl_message_type_support_t *, const zalidl_sequence_bound_t *, size_t *)
{
  return TELA_RET_UNSUPPORTED;
}

tela_guard_condition_t * tela_create_guard_condition(tela_context_t * context)
{
  if (context == nullptr) {
    ++observed().faults;
    return nullptr;
  }
  if (control().fail_create_guard_condition) {
    return nullptr;
  }
  // Belongs to State and not to the context: neither a shutdown nor a context fini releases it,
  // only its own destroy call or reset().
  auto * g = new fake_tela::GuardCondition();
  g->handle.implementation_identifier = control().identifier;
  g->handle.data = g;
  g->handle.context = context;
  state().guard_conditions.insert(g);
  return &g->handle;
}

tela_ret_t tela_destroy_guard_condition(tela_guard_condition_t * guard_condition)
{
  auto * g = guard_condition == nullptr ? nullptr :
             static_cast<fake_tela::GuardCondition *>(guard_condition->data);
  // The graph guard condition of a node has null data, so trying to destroy it lands here and
  // counts as a fault.
  if (g == nullptr || state().guard_conditions.count(g) == 0u) {
    ++observed().faults;
    return TELA_RET_ERROR;
  }
  if (control().destroy_ret != TELA_RET_OK) {
    return control().destroy_ret;
  }
  state().guard_conditions.erase(g);
  delete g;
  return TELA_RET_OK;
}

tela_ret_t tela_trigger_guard_condition(const tela_guard_condition_t * guard_condition)
{
  if (guard_condition == nullptr) {
    return TELA_RET_ERROR;
  }
  // Counted before the lookup, so triggers includes calls that then fail; only a null pointer is
  // left out.
  ++observed().triggers;
  auto * g = static_cast<fake_tela::GuardCondition *>(guard_condition->data);
  // A node's graph guard condition has no record, as in the real middleware.
  if (g == nullptr || state().guard_conditions.count(g) == 0u) {
    return TELA_RET_ERROR;
  }
  if (control().trigger_ret != TELA_RET_OK) {
    return control().trigger_ret;
  }
  g->triggered = true;
  return TELA_RET_OK;
}

tela_wait_set_t * tela_create_wait_set(tela_context_t *, size_t max_conditions)
{
  // Noted even if the creation then fails. The number is not enforced later: tela_wait accepts
  // more entries than this.
  observed().max_conditions = max_conditions;
  if (control().fail_create_wait_set) {
    return nullptr;
  }
  auto * w = new tela_wait_set_t();
  w->implementation_identifier = control().identifier;
  state().wait_sets.insert(w);
  ++observed().created_wait_sets;
  return w;
}

tela_ret_t tela_destroy_wait_set(tela_wait_set_t * wait_set)
{
  // The erase is lookup and removal in one: zero erased means that the wait set was unknown or
  // already handed back.
  if (state().wait_sets.erase(wait_set) == 0u) {
    ++observed().faults;
    return TELA_RET_ERROR;
  }
  delete wait_set;
  // The record went back in any case, so a forced failure leaks nothing.
  return control().destroy_wait_set_ret;
}

tela_ret_t tela_wait(
  tela_subscriptions_t * subscriptions, tela_guard_conditions_t * guard_conditions,
  tela_services_t * services, tela_clients_t * clients, tela_events_t * events, tela_wait_set_t *,
  const tela_time_t * wait_timeout)
{
  fake_tela::WaitCall call;
  call.has_timeout = wait_timeout != nullptr;
  if (wait_timeout != nullptr) {
    call.timeout = *wait_timeout;
  }
  if (guard_conditions != nullptr) {
    // Copied here because keep_ready later replaces entries that are not ready with null; a test
    // wants to see what was passed in.
    call.guard_conditions.assign(
      guard_conditions->guard_conditions,
      guard_conditions->guard_conditions + guard_conditions->guard_condition_count);
  }
  call.subscription_count = subscriptions == nullptr ? 0u : subscriptions->subscriber_count;
  call.event_count = events == nullptr ? 0u : events->event_count;
  observed().waits.push_back(call);
  // Runs after the arguments are noted and before readiness is judged, so a test can push a sample
  // or trigger a condition as if it had arrived during the wait.
  if (control().on_wait) {
    control().on_wait();
  }
  // Runs even when a failure is scripted, so the arrays are thinned out and guard conditions are
  // cleared on that path too. Events are only counted above and never make a wait ready.
  const bool ready = fake_tela::keep_ready(subscriptions, guard_conditions, services, clients);
  if (control().wait_ret != TELA_RET_OK) {
    return control().wait_ret;
  }
  // Nothing blocks: with nothing ready the call reports a timeout at once, whatever timeout was
  // given.
  return ready ? TELA_RET_OK : TELA_RET_TIMEOUT;
}

tela_ret_t tela_publisher_event_init(
  tela_event_t * event, const tela_publisher_t * publisher, tela_event_type_t type)
{
  return fake_tela::answer_event_init(event, publisher, type);
}

tela_ret_t tela_subscription_event_init(
  tela_event_t * event, const tela_subscription_t * subscription, tela_event_type_t type)
{
  return fake_tela::answer_event_init(event, subscription, type);
}

tela_ret_t tela_take_event(const tela_event_t * event, void *, bool * taken)
{
  if (!control().events) {
    return TELA_RET_UNSUPPORTED;
  }
  observed().event_taken_from = event;
  // The flag is written only with an OK code, so on a failure the caller reads its own initial
  // value.
  if (control().take_event_ret == TELA_RET_OK) {
    *taken = control().event_taken;
  }
  return control().take_event_ret;
}

tela_ret_t tela_event_set_callback(tela_event_t *, tela_event_callback_t, const void * user_data)
{
  if (!control().events) {
    return TELA_RET_UNSUPPORTED;
  }
  // The callback itself is neither stored nor called; the user data is enough to show that the
  // arguments arrived.
  observed().event_callback_user_data = user_data;
  return control().event_set_callback_ret;
}

tela_ret_t tela_get_node_names(
  const tela_node_t *, corva_string_array_t * node_names, corva_string_array_t * node_namespaces)
{
  // No enclave list was asked for, and null tells the shared function to skip it.
  return fake_tela::answer_node_names(node_names, node_namespaces, nullptr);
}

tela_ret_t tela_get_node_names_with_enclaves(
  const tela_node_t *, corva_string_array_t * node_names, corva_string_array_t * node_namespaces,
  corva_string_array_t * enclaves)
{
  return fake_tela::answer_node_names(node_names, node_namespaces, enclaves);
}

tela_ret_t tela_get_topic_names_and_types(
  const tela_node_t *, corva_allocator_t * allocator, bool no_demangle,
  tela_names_and_types_t * topic_names_and_types)
{
  // The text only labels the query in observed().graph_query, so a test can tell which call was
  // made; the topics answered are the same for every label.
  return fake_tela::answer_graph(
    "topics", allocator, no_demangle, nullptr, nullptr, topic_names_and_types);
}

tela_ret_t tela_get_service_names_and_types(
  const tela_node_t *, corva_allocator_t * allocator, tela_names_and_types_t * service_names_and_types)
{
  // The interface has no demangling switch for services, so false is recorded.
  return fake_tela::answer_graph(
    "services", allocator, false, nullptr, nullptr, service_names_and_types);
}

tela_ret_t tela_get_publisher_names_and_types_by_node(
  const tela_node_t *, corva_allocator_t * allocator, const char * node_name,
  const char * node_namespace, bool no_demangle, tela_names_and_types_t * topic_names_and_types)
{
  return fake_tela::answer_graph(
    "publishers", allocator, no_demangle, node_name, node_namespace, topic_names_and_types);
}

tela_ret_t tela_get_subscriber_names_and_types_by_node(
  const tela_node_t *, corva_allocator_t * allocator, const char * node_name,
  const char * node_namespace, bool no_demangle, tela_names_and_types_t * topic_names_and_types)
{
  return fake_tela::answer_graph(
    "subscribers", allocator, no_demangle, node_name, node_namespace, topic_names_and_types);
}

tela_ret_t tela_get_service_names_and_types_by_node(
  const tela_node_t *, corva_allocator_t * allocator, const char * node_name,
  const char * node_namespace, tela_names_and_types_t * service_names_and_types)
{
  return fake_tela::answer_graph(
    "node services", allocator, false, node_name, node_namespace, service_names_and_types);
}

tela_ret_t tela_get_client_names_and_types_by_node(
  const tela_node_t *, corva_allocator_t * allocator, const char * node_name,
  const char * node_namespace, tela_names_and_types_t * service_names_and_types)
{
  return fake_tela::answer_graph(
    "node clients", allocator, false, node_name, node_namespace, service_names_and_types);
}

tela_ret_t tela_count_publishers(const tela_node_t *, const char * topic_name, size_t * count)
{
  return fake_tela::answer_count(control().publisher_counts, topic_name, count);
}

tela_ret_t tela_count_subscribers(const tela_node_t *, const char * topic_name, size_t * count)
{
  return fake_tela::answer_count(control().subscriber_counts, topic_name, count);
}

tela_ret_t tela_get_publishers_info_by_topic(
  const tela_node_t *, corva_allocator_t * allocator, const char * topic_name, bool no_mangle,
  tela_topic_endpoint_info_array_t * publishers_info)
{
  return fake_tela::answer_endpoint_info(
    "publishers info", allocator, topic_name, no_mangle, publishers_info);
}

tela_ret_t tela_get_subscriptions_info_by_topic(
  const tela_node_t *, corva_allocator_t * allocator, const char * topic_name, bool no_mangle,
  tela_topic_endpoint_info_array_t * subscriptions_info)
{
  return fake_tela::answer_endpoint_info(
    "subscriptions info", allocator, topic_name, no_mangle, subscriptions_info);
}

tela_ret_t tela_service_server_is_available(
  const tela_node_t *, const tela_client_t * client, bool * is_available)
{
  ++observed().server_available_queries;
  observed().server_available_client = client;
  // The result is written only with an OK code, so a caller that ignores a failure reads its own
  // initial value. The client is noted but not looked up, so an unknown one adds no fault.
  if (control().server_available_ret == TELA_RET_OK) {
    *is_available = control().server_available;
  }
  return control().server_available_ret;
}

tela_ret_t tela_pixo_discover_agent(tela_init_options_t *) { return TELA_RET_UNSUPPORTED; }
tela_ret_t tela_pixo_ping_agent(int, uint8_t) { return TELA_RET_UNSUPPORTED; }
tela_ret_t tela_pixo_ping_agent_options(int, uint8_t, tela_init_options_t *) { return TELA_RET_UNSUPPORTED; }
tela_ret_t tela_pixo_set_publisher_session_timeout(tela_publisher_t *, int32_t) { return TELA_RET_UNSUPPORTED; }
tela_ret_t tela_pixo_set_service_session_timeout(tela_service_t *, int32_t) { return TELA_RET_UNSUPPORTED; }
tela_ret_t tela_pixo_set_client_session_timeout(tela_client_t *, int32_t) { return TELA_RET_UNSUPPORTED; }
tela_ret_t tela_pixo_set_context_entity_creation_session_timeout(tela_context_t *, int32_t)
{
  return TELA_RET_UNSUPPORTED;
}
tela_ret_t tela_pixo_set_context_entity_destroy_session_timeout(tela_context_t *, int32_t)
{
  return TELA_RET_UNSUPPORTED;
}
// The clock calls report a fixed unsynchronised state with zero time, so no test result depends on
// the real time.
bool tela_pixo_epoch_synchronized(void) { return false; }
int64_t tela_pixo_epoch_millis(void) { return 0; }
int64_t tela_pixo_epoch_nanos(void) { return 0; }
tela_ret_t tela_pixo_sync_session(int32_t) { return TELA_RET_UNSUPPORTED; }

}  // extern "C"
