// The memory of a parameter server, in both modes, from one description of
// what every record needs in each.
//
// Normal mode builds every record with the generated record functions and
// widens each text that receives one to 50 bytes; its release is the
// generated fini of each record. Low-memory mode takes zeroed records
// straight from the default allocator and gives each text only the room it
// needs, or none; its release frees exactly those blocks and never a text it
// shares (the list answer's names are the store's names).

#include <stdint.h>
#include <string.h>

#include <type_traits>

#include "corva/allocator.h"
#include "nex_interfaces/msg/floating_point_range.h"
#include "nex_interfaces/msg/integer_range.h"
#include "nex_interfaces/msg/set_parameters_result.h"
#include "nexa_parameter/memory.h"
#include "nexa_parameter/utilities.h"
#include "orders.hpp"
#include "set_replies.hpp"
#include "zalidl_runtime/primitives_sequence.h"

namespace
{

using Server = nexa_parameter_server_t;
using String = zalidl_runtime_c__String;

// ---- The description --------------------------------------------------------

// How many elements a record holds.
enum class Elements
{
  kNone,     // none: the record has no sequence to size
  kOne,      // one
  kMax,      // max_parameters
  kStored,   // as many as the parameter store holds (its names are shared)
};

// The room a text gets: a size in bytes (terminator included), or one of:
constexpr size_t kNone = 0u;           // nothing is made for it
constexpr size_t kShared = SIZE_MAX;   // the name of the store's entry of the same index
// The widened text of normal mode: 49 characters and the terminator.
constexpr size_t kWide = NEXA_PARAMETER_NAME_MAX_LENGTH + 1u;
constexpr size_t kEmpty = 1u;
// The longest reply text of the set service and its NUL.
constexpr size_t kReasonCapacity = nexa_parameter_detail::kLongestReplySize;

template<typename Element>
struct Text
{
  String & (*of)(Element & element);
  size_t normal;  // kWide or kNone
  size_t low;
};

// One record that a server prepares: a sequence of `Element` with its texts
// and, for descriptors, one range element of each kind (the element type
// decides, through make_ranges and release_ranges). Normal mode makes the
// record that holds the sequence with its generated init (when it is a
// request or response) and releases it with its generated fini.
template<typename Element, typename Sequence>
struct Record
{
  Sequence & (*sequence)(Server & server);
  bool (*init_sequence)(Sequence * sequence, size_t count);
  void (*fini_sequence)(Sequence * sequence);
  bool (*init_holder)(Server & server);  // null for a store
  void (*fini_holder)(Server & server);
  Elements normal;
  Elements low;
  // Three texts at most; unused ones have no member.
  const Text<Element> (*texts)[3];
  // Places in the order of preparation; the release goes in table order.
  int made_in_normal;
  int made_in_low;
};

using Parameter = nex_interfaces__msg__Parameter;
using ParameterSequence = nex_interfaces__msg__Parameter__Sequence;
using Descriptor = nex_interfaces__msg__ParameterDescriptor;
using DescriptorSequence = nex_interfaces__msg__ParameterDescriptor__Sequence;
using Value = nex_interfaces__msg__ParameterValue;
using ValueSequence = nex_interfaces__msg__ParameterValue__Sequence;
using Result = nex_interfaces__msg__SetParametersResult;
using ResultSequence = nex_interfaces__msg__SetParametersResult__Sequence;
using StringSequence = zalidl_runtime_c__String__Sequence;
using TypeSequence = zalidl_runtime_c__uint8__Sequence;

String & name_of(Parameter & p) {return p.name;}
String & string_value_of(Parameter & p) {return p.value.string_value;}
String & string_value_of_value(Value & v) {return v.string_value;}
String & reason_of(Result & r) {return r.reason;}
String & itself(String & s) {return s;}
String & descriptor_name_of(Descriptor & d) {return d.name;}
String & description_of(Descriptor & d) {return d.description;}
String & constraints_of(Descriptor & d) {return d.additional_constraints;}

// The texts of each sort of element: member, room in normal mode, room in
// low-memory mode.
constexpr Text<Parameter> kParameterTexts[3] = {
  // Every set request carries a string value, empty for the types the
  // server handles; a record without room for it could not be received.
  {name_of, kWide, kWide}, {string_value_of, kNone, kEmpty}, {nullptr, kNone, kNone}};
constexpr Text<String> kNameTexts[3] = {
  {itself, kWide, kWide}, {nullptr, kNone, kNone}, {nullptr, kNone, kNone}};
// Low-memory mode lists the store's own name texts: the list service only
// sets the sizes.
constexpr Text<String> kListedNameTexts[3] = {
  {itself, kWide, kShared}, {nullptr, kNone, kNone}, {nullptr, kNone, kNone}};
constexpr Text<Value> kValueTexts[3] = {
  {string_value_of_value, kNone, kEmpty}, {nullptr, kNone, kNone}, {nullptr, kNone, kNone}};
constexpr Text<Result> kResultTexts[3] = {
  {reason_of, kWide, kReasonCapacity}, {nullptr, kNone, kNone}, {nullptr, kNone, kNone}};
// Low-memory mode keeps no descriptor names or texts...
constexpr Text<Descriptor> kStoredDescriptorTexts[3] = {
  {descriptor_name_of, kWide, kNone}, {description_of, kWide, kEmpty},
  {constraints_of, kWide, kEmpty}};
// ...and answers with the request's own name text.
constexpr Text<Descriptor> kAnswerDescriptorTexts[3] = {
  {descriptor_name_of, kWide, kNone}, {description_of, kWide, kWide},
  {constraints_of, kWide, kEmpty}};
constexpr Text<uint8_t> kTypeTexts[3] = {
  {nullptr, kNone, kNone}, {nullptr, kNone, kNone}, {nullptr, kNone, kNone}};
// Nothing of the list request is read: no prefixes are received.
constexpr Text<String> kPrefixTexts[3] = {
  {nullptr, kNone, kNone}, {nullptr, kNone, kNone}, {nullptr, kNone, kNone}};

// A sequence of the server's with its generated init and fini, by the type
// of its elements.
#define NEXA_PARAMETER_SEQUENCE(path, element) \
  [](Server & s) -> element ## __Sequence & {return s.path;}, element ## __Sequence__init, \
  element ## __Sequence__fini
// The generated request or response that holds it, as one init and one fini;
// a store has none.
#define NEXA_PARAMETER_HOLDER(field, type) \
  [](Server & s) {return type ## __init(&s.field);}, \
  [](Server & s) {type ## __fini(&s.field);}
#define NEXA_PARAMETER_NO_HOLDER nullptr, nullptr

// What each record needs in each mode, in the order of release:
//   sequence; holder (none for a store); elements in normal and in
//   low-memory mode; texts; place in the order of preparation of normal
//   and of low-memory mode.
constexpr Record<String, StringSequence> kDescribeNames{
  NEXA_PARAMETER_SEQUENCE(describe_request.names, zalidl_runtime_c__String),
  NEXA_PARAMETER_HOLDER(describe_request, nex_interfaces__srv__DescribeParameters_Request),
  Elements::kMax, Elements::kOne, &kNameTexts, 9, 10};
constexpr Record<Descriptor, DescriptorSequence> kDescribeAnswers{
  NEXA_PARAMETER_SEQUENCE(describe_response.descriptors, nex_interfaces__msg__ParameterDescriptor),
  NEXA_PARAMETER_HOLDER(describe_response, nex_interfaces__srv__DescribeParameters_Response),
  Elements::kMax, Elements::kOne, &kAnswerDescriptorTexts, 10, 11};
constexpr Record<String, StringSequence> kGetTypesNames{
  NEXA_PARAMETER_SEQUENCE(get_types_request.names, zalidl_runtime_c__String),
  NEXA_PARAMETER_HOLDER(get_types_request, nex_interfaces__srv__GetParameterTypes_Request),
  Elements::kMax, Elements::kOne, &kNameTexts, 7, 8};
constexpr Record<uint8_t, TypeSequence> kGetTypesAnswers{
  NEXA_PARAMETER_SEQUENCE(get_types_response.types, zalidl_runtime_c__uint8),
  NEXA_PARAMETER_HOLDER(get_types_response, nex_interfaces__srv__GetParameterTypes_Response),
  Elements::kMax, Elements::kOne, &kTypeTexts, 8, 9};
constexpr Record<Parameter, ParameterSequence> kSetParameters{
  NEXA_PARAMETER_SEQUENCE(set_request.parameters, nex_interfaces__msg__Parameter),
  NEXA_PARAMETER_HOLDER(set_request, nex_interfaces__srv__SetParameters_Request),
  Elements::kMax, Elements::kOne, &kParameterTexts, 5, 6};
constexpr Record<Result, ResultSequence> kSetAnswers{
  NEXA_PARAMETER_SEQUENCE(set_response.results, nex_interfaces__msg__SetParametersResult),
  NEXA_PARAMETER_HOLDER(set_response, nex_interfaces__srv__SetParameters_Response),
  Elements::kMax, Elements::kOne, &kResultTexts, 6, 7};
constexpr Record<String, StringSequence> kGetNames{
  NEXA_PARAMETER_SEQUENCE(get_request.names, zalidl_runtime_c__String),
  NEXA_PARAMETER_HOLDER(get_request, nex_interfaces__srv__GetParameters_Request),
  Elements::kMax, Elements::kOne, &kNameTexts, 3, 4};
constexpr Record<Value, ValueSequence> kGetAnswers{
  NEXA_PARAMETER_SEQUENCE(get_response.values, nex_interfaces__msg__ParameterValue),
  NEXA_PARAMETER_HOLDER(get_response, nex_interfaces__srv__GetParameters_Response),
  Elements::kMax, Elements::kOne, &kValueTexts, 4, 5};
constexpr Record<String, StringSequence> kListPrefixes{
  NEXA_PARAMETER_SEQUENCE(list_request.prefixes, zalidl_runtime_c__String),
  NEXA_PARAMETER_HOLDER(list_request, nex_interfaces__srv__ListParameters_Request),
  Elements::kNone, Elements::kNone, &kPrefixTexts, 1, 2};
constexpr Record<String, StringSequence> kListAnswers{
  NEXA_PARAMETER_SEQUENCE(list_response.result.names, zalidl_runtime_c__String),
  NEXA_PARAMETER_HOLDER(list_response, nex_interfaces__srv__ListParameters_Response),
  Elements::kMax, Elements::kStored, &kListedNameTexts, 2, 3};
constexpr Record<Parameter, ParameterSequence> kParameterStore{
  NEXA_PARAMETER_SEQUENCE(parameters, nex_interfaces__msg__Parameter),
  NEXA_PARAMETER_NO_HOLDER,
  Elements::kMax, Elements::kMax, &kParameterTexts, 0, 0};
constexpr Record<Descriptor, DescriptorSequence> kDescriptorStore{
  NEXA_PARAMETER_SEQUENCE(descriptors, nex_interfaces__msg__ParameterDescriptor),
  NEXA_PARAMETER_NO_HOLDER,
  Elements::kMax, Elements::kMax, &kStoredDescriptorTexts, 11, 1};

#undef NEXA_PARAMETER_HOLDER
#undef NEXA_PARAMETER_NO_HOLDER
#undef NEXA_PARAMETER_SEQUENCE

size_t count_of(Elements elements, const Server & server, size_t max_parameters)
{
  switch (elements) {
    case Elements::kOne: return 1u;
    case Elements::kMax: return max_parameters;
    case Elements::kStored: return server.parameters.capacity;
    case Elements::kNone:
    default: return 0u;
  }
}

corva_allocator_t allocator()
{
  return corva_get_default_allocator();
}

// `n` zeroed records for the data of a sequence; capacity n, size 0, or an
// empty sequence when they cannot be had.
template<typename Sequence>
bool zeroed(Sequence & sequence, size_t n)
{
  using Element = typename std::remove_pointer<decltype(sequence.data)>::type;
  sequence = Sequence{nullptr, 0u, 0u};
  if (n == 0u) {
    return true;
  }
  if (n > SIZE_MAX / sizeof(Element)) {
    return false;
  }
  const corva_allocator_t a = allocator();
  auto * data = static_cast<Element *>(a.zero_allocate(n, sizeof(Element), a.state));
  if (data == nullptr) {
    return false;
  }
  sequence = Sequence{data, 0u, n};
  return true;
}

// Normal mode: the generated record functions, every text widened.
struct Normal
{
  template<typename R>
  static bool hold(const R & record, Server & server)
  {
    return record.init_holder == nullptr || record.init_holder(server);
  }

  template<typename R, typename Sequence>
  static bool make(const R & record, Sequence & sequence, size_t n)
  {
    return record.init_sequence(&sequence, n);
  }

  template<typename Element>
  static bool make(const Text<Element> & text, Element & element, Server &, size_t)
  {
    return text.normal == kNone || nexa_parameter_descriptor_initialize_string(&text.of(element));
  }

  static bool make_range(nex_interfaces__msg__FloatingPointRange__Sequence & range)
  {
    const bool ok = nex_interfaces__msg__FloatingPointRange__Sequence__init(&range, 1u);
    range.size = 0u;
    return ok;
  }

  static bool make_range(nex_interfaces__msg__IntegerRange__Sequence & range)
  {
    const bool ok = nex_interfaces__msg__IntegerRange__Sequence__init(&range, 1u);
    range.size = 0u;
    return ok;
  }

  template<typename R>
  static Elements elements(const R & record) {return record.normal;}
};

// Low-memory mode: zeroed blocks of the default allocator, each text only
// the room it needs.
struct Low
{
  template<typename R>
  static bool hold(const R &, Server &)
  {
    return true;
  }

  template<typename R, typename Sequence>
  static bool make(const R &, Sequence & sequence, size_t n)
  {
    return zeroed(sequence, n);
  }

  template<typename Element>
  static bool make(const Text<Element> & text, Element & element, Server & server, size_t i)
  {
    if (text.low == kNone) {
      return true;
    }
    String & string = text.of(element);
    if (text.low == kShared) {
      string = server.parameters.data[i].name;
      return true;
    }
    return nexa_parameter_initialize_empty_string(&string, text.low) == NEX_RET_OK;
  }

  template<typename Range>
  static bool make_range(Range & range)
  {
    return zeroed(range, 1u);
  }

  template<typename R>
  static Elements elements(const R & record) {return record.low;}
};

// One range element of each kind, used or not, for a descriptor; other
// elements have none.
template<typename Mode>
bool make_ranges(Descriptor & d)
{
  bool ok = Mode::make_range(d.floating_point_range);
  ok = Mode::make_range(d.integer_range) && ok;
  return ok;
}

template<typename Mode, typename Element>
bool make_ranges(Element &)
{
  return true;
}

// Prepares one record the way `Mode` does; every step runs whatever the
// earlier ones gave.
template<const auto & R, typename Mode>
bool prepare(Server & server, size_t max_parameters)
{
  bool ok = Mode::hold(R, server);
  auto & sequence = R.sequence(server);
  if (!Mode::make(R, sequence, count_of(Mode::elements(R), server, max_parameters))) {
    return false;
  }
  for (size_t i = 0; i < sequence.capacity; ++i) {
    for (const auto & text : *R.texts) {
      ok = (text.of == nullptr || Mode::make(text, sequence.data[i], server, i)) && ok;
    }
    ok = make_ranges<Mode>(sequence.data[i]) && ok;
  }
  sequence.size = 0u;
  return ok;
}

template<const auto & R>
void release_normal(Server & server)
{
  if (R.fini_holder != nullptr) {
    R.fini_holder(server);
  } else {
    R.fini_sequence(&R.sequence(server));
  }
}

void release(void * block)
{
  const corva_allocator_t a = allocator();
  a.deallocate(block, a.state);
}

// Frees the array of a sequence whose elements own nothing any more.
template<typename Sequence>
void release_array(Sequence & sequence)
{
  release(sequence.data);
  sequence = Sequence{nullptr, 0u, 0u};
}

void release_ranges(Descriptor & d)
{
  release_array(d.floating_point_range);
  release_array(d.integer_range);
}

template<typename Element>
void release_ranges(Element &)
{
}

// A text that was made here is freed; one that is shared or was never made
// (a describe answer's name is the request's own text) is only cleared.
template<const auto & R>
void release_low(Server & server)
{
  auto & sequence = R.sequence(server);
  for (size_t i = 0; i < sequence.capacity; ++i) {
    for (const auto & text : *R.texts) {
      if (text.of == nullptr) {
        continue;
      }
      String & string = text.of(sequence.data[i]);
      if (text.low != kNone && text.low != kShared) {
        release(string.data);
      }
      string = String{nullptr, 0u, 0u};
    }
    release_ranges(sequence.data[i]);
  }
  release_array(sequence);
}

// ---- The table the two modes walk -------------------------------------------

struct Step
{
  bool (*prepare_normal)(Server & server, size_t max_parameters);
  bool (*prepare_low)(Server & server, size_t max_parameters);
  void (*release_normal)(Server & server);
  void (*release_low)(Server & server);
  int made_in_normal;
  int made_in_low;
};

template<const auto & R>
constexpr Step step()
{
  return Step{prepare<R, Normal>, prepare<R, Low>, release_normal<R>, release_low<R>,
    R.made_in_normal, R.made_in_low};
}

// In the order of release.
constexpr Step kSteps[] = {
  step<kDescribeNames>(), step<kDescribeAnswers>(), step<kGetTypesNames>(),
  step<kGetTypesAnswers>(), step<kSetParameters>(), step<kSetAnswers>(), step<kGetNames>(),
  step<kGetAnswers>(), step<kListPrefixes>(), step<kListAnswers>(), step<kParameterStore>(),
  step<kDescriptorStore>()};
static_assert(nexa_parameter_detail::is_an_order(kSteps, &Step::made_in_normal) &&
  nexa_parameter_detail::is_an_order(kSteps, &Step::made_in_low),
  "each order of preparation names every record once");

// Prepares every record in the order of one mode's column; every step runs
// whatever the earlier ones gave.
bool prepare_all(
  Server & server, size_t max_parameters, int Step::* made_in,
  bool (* Step::* prepare)(Server &, size_t))
{
  bool ok = true;
  nexa_parameter_detail::in_order(kSteps, made_in, [&](const Step & s) {
      ok = (s.*prepare)(server, max_parameters) && ok;
    });
  return ok;
}

}  // namespace

extern "C" {

nex_ret_t init_parameter_server_memory(
  nexa_parameter_server_t * server, nex_node_t * node, const nexa_parameter_options_t * options)
{
  if (server == nullptr || node == nullptr || options == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  bool ok = prepare_all(*server, options->max_parameters, &Step::made_in_normal,
      &Step::prepare_normal);
  if (server->notify_changes) {
    ok = nex_interfaces__msg__ParameterEvent__init(&server->event) && ok;
    const char * node_name = nex_node_get_name(node);
    ok = node_name != nullptr && zalidl_runtime_c__String__assign(&server->event.node, node_name) &&
      ok;
  }
  return ok ? NEX_RET_OK : NEX_RET_ERROR;
}

nex_ret_t init_parameter_server_memory_low(
  nexa_parameter_server_t * server, nex_node_t * node, const nexa_parameter_options_t * options)
{
  if (server == nullptr || node == nullptr || options == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  bool ok = prepare_all(*server, options->max_parameters, &Step::made_in_low, &Step::prepare_low);
  // The event names the node by the node's own text, not a copy.
  if (server->notify_changes) {
    server->event = nex_interfaces__msg__ParameterEvent{};
    const char * node_name = nex_node_get_name(node);
    if (node_name != nullptr) {
      const size_t length = strlen(node_name);
      server->event.node = String{const_cast<char *>(node_name), length, length + 1u};
    } else {
      ok = false;
    }
  }
  return ok ? NEX_RET_OK : NEX_RET_ERROR;
}

void nexa_parameter_server_fini_memory(nexa_parameter_server_t * server)
{
  if (server == nullptr) {
    return;
  }
  for (const Step & s : kSteps) {
    s.release_normal(*server);
  }
  if (server->notify_changes) {
    // The event's parameter sequences only ever point into the store, which
    // is gone now: they are emptied, never finalised.
    zalidl_runtime_c__String__fini(&server->event.node);
    (void)nexa_parameter_reset_parameter_event(&server->event);
  }
}

void nexa_parameter_server_fini_memory_low(nexa_parameter_server_t * server)
{
  if (server == nullptr) {
    return;
  }
  for (const Step & s : kSteps) {
    s.release_low(*server);
  }
  if (server->notify_changes) {
    server->event.node = String{nullptr, 0u, 0u};
    (void)nexa_parameter_reset_parameter_event(&server->event);
  }
}

}  // extern "C"
