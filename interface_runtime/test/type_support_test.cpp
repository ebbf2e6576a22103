/*
 * Checks that a type support handle is found by the text of an implementation identifier, either
 * directly on a handle serving one implementation or through a dispatching handle whose map pairs
 * identifiers with getters. The look-up cases are typed tests run once for messages and once for
 * services, with a small kind struct supplying the handle type and functions. Before each case the
 * fixture rebuilds the shared static handles, zeroes their call counters and points a map at its
 * own arrays, so a case can alter one entry and look again. Plain tests cover sequence bounds,
 * identifier variables and the action handle's layout.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "zalidl_runtime/type_support.h"

namespace
{

constexpr char kDaxwire[] = "zalidl_typesupport_daxwire_c";
constexpr char kIntrospection[] = "zalidl_typesupport_introspection_c";

// Each implementation unit keeps its own copy of its identifier text: these
// buffers are deliberately not the literals above.
char g_daxwire_copy[sizeof(kDaxwire)];
char g_introspection_copy[sizeof(kIntrospection)];

// Fills both buffers from its constructor. The one global instance is built during this file's
// static initialisation, before main runs the tests; until then the buffers hold zeros and would
// match neither identifier.
struct Copies
{
  Copies()
  {
    // sizeof of the array counts the terminating NUL, so the copy ends as a C string.
    std::memcpy(g_daxwire_copy, kDaxwire, sizeof(kDaxwire));
    std::memcpy(g_introspection_copy, kIntrospection, sizeof(kIntrospection));
  }
};
const Copies g_copies;

// Stand-ins for the implementations' data records.
const int g_cdr_callbacks = 1;
const int g_members = 2;

// The handles of one message and one service type, per implementation, and
// their getters (counted, to show that only the matching getter runs).
template <typename Handle>
struct Handles
{
  // Static, so each handle type has one pair of handles with fixed addresses. The tests compare
  // those addresses to tell which handle a look-up returned.
  static inline Handle daxwire{};
  static inline Handle introspection{};
  static inline int daxwire_calls = 0;
  static inline int introspection_calls = 0;
  static const Handle * get_daxwire()
  {
    ++daxwire_calls;
    return &daxwire;
  }
  static const Handle * get_introspection()
  {
    ++introspection_calls;
    return &introspection;
  }
};

using MessageHandles = Handles<zalidl_message_type_support_t>;
using ServiceHandles = Handles<zalidl_service_type_support_t>;

// Both kinds through one interface, so every case runs for messages and services.
struct MessageKind
{
  static constexpr const char * kName = "Message";
  using Handle = zalidl_message_type_support_t;
  using H = MessageHandles;
  // The two functions a handle can carry: single answers for the handle itself, dispatch goes
  // through a map. look_up is the entry point that calls whichever one the handle holds.
  static constexpr auto single = &get_message_typesupport_handle_function;
  static constexpr auto dispatch = &zalidl_typesupport_c__get_message_typesupport_handle_function;
  static const Handle * look_up(const Handle * h, const char * id)
  {
    return get_message_typesupport_handle(h, id);
  }
};
struct ServiceKind
{
  static constexpr const char * kName = "Service";
  using Handle = zalidl_service_type_support_t;
  using H = ServiceHandles;
  static constexpr auto single = &get_service_typesupport_handle_function;
  static constexpr auto dispatch = &zalidl_typesupport_c__get_service_typesupport_handle_function;
  static const Handle * look_up(const Handle * h, const char * id)
  {
    return get_service_typesupport_handle(h, id);
  }
};

template <typename Kind>
class TypeSupportLookUp : public ::testing::Test
{
protected:
  using Handle = typename Kind::Handle;
  using H = typename Kind::H;

  void SetUp() override
  {
    // The identifier is the copied buffer, so a look-up with kDaxwire succeeds only if the texts
    // are compared, not the pointers.
    H::daxwire = Handle{g_daxwire_copy, &g_cdr_callbacks, Kind::single};
    // An introspection handle carries the pointer held by the variable.
    H::introspection = Handle{zalidl_typesupport_introspection_c__identifier, &g_members,
      Kind::single};
    // The counters are static and outlive a test, so without this reset the exact counts expected
    // below would depend on which tests ran earlier.
    H::daxwire_calls = 0;
    H::introspection_calls = 0;
    // Getters must stand at the same index as their identifiers in ids_: 0 for introspection, 1
    // for daxwire.
    getters_[0] = reinterpret_cast<zalidl_type_support_map_getter_t>(&H::get_introspection);
    getters_[1] = reinterpret_cast<zalidl_type_support_map_getter_t>(&H::get_daxwire);
    // The map points at the fixture's arrays, so a test that writes ids_ or getters_ afterwards
    // changes what the next look-up sees without rebuilding the map.
    map_ = zalidl_type_support_map_t{2, "test_msgs", ids_, symbols_, getters_};
    // This must be the variable's own pointer: a handle with an equal text at another address is
    // not dispatched.
    dispatching_ = Handle{zalidl_typesupport_c__typesupport_identifier, &map_, Kind::dispatch};
  }

  const char * ids_[2] = {kIntrospection, kDaxwire};
  const char * symbols_[2] = {
    "zalidl_typesupport_introspection_c__get_message_type_support_handle__test_msgs__msg__T",
    "zalidl_typesupport_daxwire_c__get_message_type_support_handle__test_msgs__msg__T"};
  zalidl_type_support_map_getter_t getters_[2] = {};
  zalidl_type_support_map_t map_{};
  Handle dispatching_{};
};

struct KindName
{
  // Names the suites by kind, as in TypeSupportLookUp/Message, instead of by type index.
  template <typename Kind>
  static std::string GetName(int) { return Kind::kName; }
};

using Kinds = ::testing::Types<MessageKind, ServiceKind>;
TYPED_TEST_SUITE(TypeSupportLookUp, Kinds, KindName);

TYPED_TEST(TypeSupportLookUp, SingleImplementationHandleAnswersOnlyItsOwnIdentifierText)
{
  using H = typename TestFixture::H;
  // A different pointer to the same text still finds the handle.
  const std::string daxwire(kDaxwire);
  EXPECT_EQ(TypeParam::look_up(&H::daxwire, daxwire.c_str()), &H::daxwire);
  EXPECT_EQ(TypeParam::look_up(&H::daxwire, kIntrospection), nullptr);
  EXPECT_EQ(TypeParam::look_up(&H::introspection, kIntrospection), &H::introspection);
  EXPECT_EQ(TypeParam::look_up(&H::introspection, kDaxwire), nullptr);
  // A proper prefix of the identifier, without the final "_c", must not match: the whole text
  // counts.
  EXPECT_EQ(TypeParam::look_up(&H::daxwire, "zalidl_typesupport_daxwire"), nullptr);
  EXPECT_EQ(TypeParam::look_up(&H::daxwire, zalidl_typesupport_c__typesupport_identifier),
    nullptr);
}

TYPED_TEST(TypeSupportLookUp, DispatchingHandleLeadsToTheMatchingGetterOnly)
{
  using H = typename TestFixture::H;
  const std::string introspection(kIntrospection);
  EXPECT_EQ(TypeParam::look_up(&this->dispatching_, introspection.c_str()), &H::introspection);
  EXPECT_EQ(H::introspection_calls, 1);
  EXPECT_EQ(H::daxwire_calls, 0);
  EXPECT_EQ(TypeParam::look_up(&this->dispatching_, kDaxwire), &H::daxwire);
  EXPECT_EQ(H::daxwire_calls, 1);
  EXPECT_EQ(TypeParam::look_up(&this->dispatching_, "zalidl_typesupport_other_c"), nullptr);
  EXPECT_EQ(TypeParam::look_up(&this->dispatching_, ""), nullptr);
  // One call from each successful look-up gives 1 + 1 = 2; the two unmatched look-ups in between
  // ran no getter.
  EXPECT_EQ(H::introspection_calls + H::daxwire_calls, 2);
}

// The handle answers for itself whether the caller passes the variable's pointer or an equal text
// elsewhere, and no getter runs.
TYPED_TEST(TypeSupportLookUp, DispatchingHandleAskedForItsOwnIdentifierReturnsItself)
{
  using H = typename TestFixture::H;
  EXPECT_EQ(TypeParam::look_up(&this->dispatching_, zalidl_typesupport_c__typesupport_identifier),
    &this->dispatching_);
  const std::string same_text(zalidl_typesupport_c__typesupport_identifier);
  EXPECT_EQ(TypeParam::look_up(&this->dispatching_, same_text.c_str()), &this->dispatching_);
  EXPECT_EQ(H::introspection_calls + H::daxwire_calls, 0);
}

TYPED_TEST(TypeSupportLookUp, FirstMatchingMapEntryWins)
{
  using H = typename TestFixture::H;
  // Only the identifier changes; getters_[0] still returns the introspection handle. Getting that
  // handle for kDaxwire shows that index 0 was taken and the search stopped before index 1.
  this->ids_[0] = kDaxwire;  // both entries now claim the XRCE CDR identifier
  EXPECT_EQ(TypeParam::look_up(&this->dispatching_, kDaxwire), &H::introspection);
  EXPECT_EQ(H::introspection_calls, 1);
  EXPECT_EQ(H::daxwire_calls, 0);
  // Slot 0 held the only introspection entry, so that identifier is now gone from the map.
  EXPECT_EQ(TypeParam::look_up(&this->dispatching_, kIntrospection), nullptr);
}

// The changes add up from step to step; only the size is restored before the next one.
TYPED_TEST(TypeSupportLookUp, EmptyOrIncompleteMapFindsNothing)
{
  this->map_.size = 0;
  EXPECT_EQ(TypeParam::look_up(&this->dispatching_, kDaxwire), nullptr);
  this->map_.size = 2;
  // The identifier at index 1 still matches, but an entry without a getter yields null even though
  // its symbol name is present.
  this->getters_[1] = nullptr;
  EXPECT_EQ(TypeParam::look_up(&this->dispatching_, kDaxwire), nullptr);
  // Asks for introspection from here on because getters_[0] is still set, so the null result comes
  // from the missing identifier array and not from the getter cleared above.
  this->map_.typesupport_identifier = nullptr;
  EXPECT_EQ(TypeParam::look_up(&this->dispatching_, kIntrospection), nullptr);
  this->dispatching_.data = nullptr;
  EXPECT_EQ(TypeParam::look_up(&this->dispatching_, kIntrospection), nullptr);
}

TYPED_TEST(TypeSupportLookUp, HandleWithAMapButNotTheDispatchPointerIsNotDispatched)
{
  using H = typename TestFixture::H;
  // Same text, different pointer: not a dispatching handle, its data is not a map.
  const std::string same_text(zalidl_typesupport_c__typesupport_identifier);
  // The dispatch function and the map stay in place, so the changed pointer alone must keep the
  // map from being searched.
  this->dispatching_.typesupport_identifier = same_text.c_str();
  EXPECT_EQ(TypeParam::look_up(&this->dispatching_, kDaxwire), nullptr);
  EXPECT_EQ(TypeParam::look_up(&this->dispatching_, kIntrospection), nullptr);
  EXPECT_EQ(H::introspection_calls + H::daxwire_calls, 0);
  // Its own identifier text still answers with the handle itself.
  EXPECT_EQ(TypeParam::look_up(&this->dispatching_, same_text.c_str()), &this->dispatching_);
}

TYPED_TEST(TypeSupportLookUp, NullHandlesIdentifiersAndFunctionsGiveNull)
{
  using H = typename TestFixture::H;
  using Handle = typename TestFixture::Handle;
  EXPECT_EQ(TypeParam::look_up(nullptr, kDaxwire), nullptr);
  EXPECT_EQ(TypeParam::look_up(&H::daxwire, nullptr), nullptr);
  EXPECT_EQ(TypeParam::look_up(&this->dispatching_, nullptr), nullptr);
  // Calls the functions directly, bypassing look_up, so their own null handling is exercised too.
  EXPECT_EQ(TypeParam::single(nullptr, kDaxwire), nullptr);
  EXPECT_EQ(TypeParam::single(&H::daxwire, nullptr), nullptr);
  EXPECT_EQ(TypeParam::dispatch(nullptr, kDaxwire), nullptr);
  EXPECT_EQ(TypeParam::dispatch(&this->dispatching_, nullptr), nullptr);
  // A handle without a look-up function, and an introspection handle whose
  // getter has not yet stored its identifier.
  Handle no_function{g_daxwire_copy, &g_cdr_callbacks, nullptr};
  // The identifier text matches here, so the null result comes from the missing function alone.
  EXPECT_EQ(TypeParam::look_up(&no_function, kDaxwire), nullptr);
  Handle not_yet_named{nullptr, &g_members, TypeParam::single};
  EXPECT_EQ(TypeParam::look_up(&not_yet_named, kIntrospection), nullptr);
  // Its map does hold a matching introspection entry, yet with a null identifier the handle does
  // not count as a dispatching one and the map is not used.
  Handle dispatch_not_yet_named{nullptr, &this->map_, TypeParam::dispatch};
  EXPECT_EQ(TypeParam::look_up(&dispatch_not_yet_named, kIntrospection), nullptr);
}

TEST(SequenceBound, LookUpCallsTheHandlesFunctionWhichComparesTexts)
{
  const int bound = 16;
  zalidl_sequence_bound_t handle{g_introspection_copy, &bound, &get_sequence_bound_handle_function};
  EXPECT_EQ(get_sequence_bound_handle(&handle, kIntrospection), &handle);
  EXPECT_EQ(get_sequence_bound_handle(&handle, kDaxwire), nullptr);
  EXPECT_EQ(get_sequence_bound_handle(nullptr, kIntrospection), nullptr);
  EXPECT_EQ(get_sequence_bound_handle(&handle, nullptr), nullptr);
  EXPECT_EQ(get_sequence_bound_handle_function(&handle, kIntrospection), &handle);
  EXPECT_EQ(get_sequence_bound_handle_function(nullptr, kIntrospection), nullptr);
  // The same look-up succeeded above; with the function cleared it must return null instead of
  // calling through it.
  handle.func = nullptr;
  EXPECT_EQ(get_sequence_bound_handle(&handle, kIntrospection), nullptr);
}

TEST(TypeSupportIdentifiers, IntrospectionTextIsFixedAndDispatchTextDiffersFromBoth)
{
  // Asserted first because EXPECT_STRNE passes when one side is null, which would hide a missing
  // identifier below.
  ASSERT_NE(zalidl_typesupport_introspection_c__identifier, nullptr);
  ASSERT_NE(zalidl_typesupport_c__typesupport_identifier, nullptr);
  EXPECT_STREQ(zalidl_typesupport_introspection_c__identifier, kIntrospection);
  // A dispatching handle returns itself for its own text, so if that text equalled an
  // implementation's, asking for that implementation would never reach the map.
  EXPECT_STRNE(zalidl_typesupport_c__typesupport_identifier, kIntrospection);
  EXPECT_STRNE(zalidl_typesupport_c__typesupport_identifier, kDaxwire);
  // Constant handles take the text's address; it must be the variable's pointer.
  EXPECT_EQ(zalidl_typesupport_c__typesupport_identifier,
    static_cast<const char *>(zalidl_typesupport_c__typesupport_identifier_text));
}

TEST(ActionTypeSupport, HoldsFiveHandlesInOrder)
{
  zalidl_service_type_support_t goal{};
  zalidl_service_type_support_t result{};
  zalidl_service_type_support_t cancel{};
  zalidl_message_type_support_t feedback{};
  zalidl_message_type_support_t status{};
  // Braces fill the fields in declaration order, three service handles and then two message
  // handles, so a service field traded with a message field would not compile.
  const zalidl_action_type_support_t action{&goal, &result, &cancel, &feedback, &status};
  // Views the struct as consecutive pointers, which lets both handle types be compared by address
  // and shows that the five lie next to each other from the start.
  const void * const * slots = reinterpret_cast<const void * const *>(&action);
  EXPECT_EQ(slots[0], &goal);
  EXPECT_EQ(slots[1], &result);
  EXPECT_EQ(slots[2], &cancel);
  EXPECT_EQ(slots[3], &feedback);
  EXPECT_EQ(slots[4], &status);
}

}  // namespace
