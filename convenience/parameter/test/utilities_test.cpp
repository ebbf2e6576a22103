// The parameter utilities: copies into preallocated records, look-up by name,
// texts, event preparation and the string preparations.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "memory_server.hpp"
#include "nexa_parameter/utilities.h"
#include "zal_testing/default_allocator_scope.hpp"

namespace
{

using nexa_parameter_test::name_of_length;

// A parameter whose name has a 50-byte buffer.
struct WideParameter
{
  // Takes the plain initialised record and then widens its name. Failures are reported with EXPECT
  // because gtest's ASSERT macros return from the function, which a constructor does not allow.
  WideParameter()
  {
    EXPECT_TRUE(nex_interfaces__msg__Parameter__init(&p));
    // The copy functions under test write only into storage that is already there, so a
    // destination without this wider buffer would refuse nearly every name.
    EXPECT_TRUE(nexa_parameter_descriptor_initialize_string(&p.name));
  }
  // Delegates to the default constructor first, because the text can only be set once the 50-byte
  // buffer exists. The text may have at most 49 characters.
  explicit WideParameter(const char * name) : WideParameter()
  {
    EXPECT_TRUE(nexa_parameter_set_string(&p.name, name));
  }
  ~WideParameter() {nex_interfaces__msg__Parameter__fini(&p);}
  nex_interfaces__msg__Parameter p{};
};

// A descriptor with 50-byte texts and one range element of each kind.
struct WideDescriptor
{
  // Prepares everything a descriptor copy may write to: three text buffers and one element of
  // storage per range kind. Tests then fill only the parts they are about.
  WideDescriptor()
  {
    EXPECT_TRUE(nex_interfaces__msg__ParameterDescriptor__init(&d));
    EXPECT_TRUE(nexa_parameter_descriptor_initialize_string(&d.name));
    EXPECT_TRUE(nexa_parameter_descriptor_initialize_string(&d.description));
    EXPECT_TRUE(nexa_parameter_descriptor_initialize_string(&d.additional_constraints));
    EXPECT_TRUE(nex_interfaces__msg__FloatingPointRange__Sequence__init(&d.floating_point_range, 1u));
    EXPECT_TRUE(nex_interfaces__msg__IntegerRange__Sequence__init(&d.integer_range, 1u));
    // Only the sizes go back to 0; the arrays and their capacity of 1 remain. The descriptor thus
    // starts without a range, yet data[0] can be written and copied.
    d.floating_point_range.size = 0u;
    d.integer_range.size = 0u;
  }
  ~WideDescriptor() {nex_interfaces__msg__ParameterDescriptor__fini(&d);}
  nex_interfaces__msg__ParameterDescriptor d{};
};

// Runs one copy per type code and checks the result, the type left in the destination and all
// three value members. The refused codes include one far outside the known types, 200.
TEST(ParameterValueCopy, CopiesBoolIntegerAndDoubleAndRefusesTheOtherTypes)
{
  struct Case
  {
    // The type code put into the source. The two fields after it are the expected return code and
    // the type the destination must show afterwards, which is NOT_SET for each refused code.
    uint8_t type;
    nex_ret_t result;
    uint8_t copied_type;
  };
  const Case cases[] = {
    {NEXA_PARAMETER_NOT_SET, NEX_RET_ERROR, NEXA_PARAMETER_NOT_SET},
    {NEXA_PARAMETER_BOOL, NEX_RET_OK, NEXA_PARAMETER_BOOL},
    {NEXA_PARAMETER_INT, NEX_RET_OK, NEXA_PARAMETER_INT},
    {NEXA_PARAMETER_DOUBLE, NEX_RET_OK, NEXA_PARAMETER_DOUBLE},
    {4u, NEX_RET_ERROR, NEXA_PARAMETER_NOT_SET},   // string
    {9u, NEX_RET_ERROR, NEXA_PARAMETER_NOT_SET},   // string array
    {200u, NEX_RET_ERROR, NEXA_PARAMETER_NOT_SET},
  };
  for (const Case & c : cases) {
    nex_interfaces__msg__ParameterValue source{};
    source.type = c.type;
    // All three values are filled whatever the type, so a copy that moves more than the member
    // belonging to the type is noticed. With type INT the destination must end up with false, -7
    // and 0.0.
    source.bool_value = true;
    source.integer_value = -7;
    source.double_value = 2.5;
    nex_interfaces__msg__ParameterValue destination{};
    // Starts from a type other than NOT_SET, so the NOT_SET expected after a refusal must have
    // been written by the copy and cannot be a leftover.
    destination.type = NEXA_PARAMETER_DOUBLE;
    // The type is widened to int for the message, since a uint8_t would be printed as a character.
    EXPECT_EQ(c.result, nexa_parameter_value_copy(&destination, &source)) << int{c.type};
    EXPECT_EQ(c.copied_type, destination.type) << int{c.type};
    EXPECT_EQ(c.type == NEXA_PARAMETER_BOOL, destination.bool_value) << int{c.type};
    EXPECT_EQ(c.type == NEXA_PARAMETER_INT ? -7 : 0, destination.integer_value) << int{c.type};
    EXPECT_EQ(c.type == NEXA_PARAMETER_DOUBLE ? 2.5 : 0.0, destination.double_value) << int{c.type};
  }
  nex_interfaces__msg__ParameterValue value{};
  // A null record on either side gives INVALID_ARGUMENT, a different code from the ERROR for a
  // type that cannot be copied.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_parameter_value_copy(nullptr, &value));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_parameter_value_copy(&value, nullptr));
}

// Tests both sides of the length limit on one destination: 49 characters plus the NUL fill the 50
// bytes exactly, one more is refused. The refused copy runs after the good one, so there are known
// contents to compare with.
TEST(ParameterCopy, CopiesANameOf49CharactersAndRefuses50LeavingTheDestination)
{
  WideParameter destination("old");
  // The old value 1 differs from the source's 5, so finding 5 later proves that the value was
  // copied along with the name.
  nexa_parameter_test::put(destination.p.value, nexa_parameter_test::int_value(1));
  const std::string longest = name_of_length(49u);
  WideParameter source(longest.c_str());
  nexa_parameter_test::put(source.p.value, nexa_parameter_test::int_value(5));
  ASSERT_EQ(NEX_RET_OK, nexa_parameter_copy(&destination.p, &source.p));
  EXPECT_EQ(longest, destination.p.name.data);
  EXPECT_EQ(49u, destination.p.name.size);
  EXPECT_EQ(50u, destination.p.name.capacity);
  EXPECT_EQ(5, destination.p.value.integer_value);

  // 50 characters do not fit a 50-byte buffer with its NUL.
  nex_interfaces__msg__Parameter too_long{};
  const std::string fifty = name_of_length(50u);
  // The assign function makes room for the text it is given, so this source can hold a name that
  // nexa_parameter_set_string would refuse for a 50-byte buffer.
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&too_long.name, fifty.c_str()));
  too_long.value = nexa_parameter_test::int_value(9);
  EXPECT_EQ(NEX_RET_ERROR, nexa_parameter_copy(&destination.p, &too_long));
  EXPECT_EQ(longest, destination.p.name.data);
  // Still 5 and not 9: when the name does not fit, the copy ends before it touches the value.
  EXPECT_EQ(5, destination.p.value.integer_value);
  zalidl_runtime_c__String__fini(&too_long.name);

  // A zeroed parameter has a null name pointer. This counts as a failed copy, ERROR, since the
  // record pointers themselves are valid.
  nex_interfaces__msg__Parameter nameless{};
  EXPECT_EQ(NEX_RET_ERROR, nexa_parameter_copy(&destination.p, &nameless));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_parameter_copy(nullptr, &source.p));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_parameter_copy(&destination.p, nullptr));
}

// Shows the order inside the copy: the name goes first, then the value. An ERROR caused by the
// value therefore comes with the new name already in place, so callers cannot take ERROR to mean
// that the destination is unchanged.
TEST(ParameterCopy, StringValueCopiesTheNameAndLeavesTheTypeNotSet)
{
  WideParameter destination("old");
  WideParameter source("text");
  source.p.value.type = 4u;
  EXPECT_EQ(NEX_RET_ERROR, nexa_parameter_copy(&destination.p, &source.p));
  EXPECT_STREQ("text", destination.p.name.data);
  EXPECT_EQ(NEXA_PARAMETER_NOT_SET, destination.p.value.type);
}

// Copies with the last argument false, the form that includes the three texts. Source and
// destination are both wide, so no step can fail for lack of room.
TEST(ParameterDescriptorCopy, NormalFormCopiesTextsTypeFlagAndFirstRangeElements)
{
  WideDescriptor source;
  WideDescriptor destination;
  ASSERT_TRUE(nexa_parameter_set_string(&source.d.name, "speed"));
  ASSERT_TRUE(nexa_parameter_set_string(&source.d.description, "how fast"));
  ASSERT_TRUE(nexa_parameter_set_string(&source.d.additional_constraints, "positive"));
  source.d.type = NEXA_PARAMETER_DOUBLE;
  source.d.read_only = true;
  // Set in the source but expected to be false in the destination: this flag is not among the
  // members that the copy carries over.
  source.d.dynamic_typing = true;
  source.d.floating_point_range.data[0] = {0.5, 2.5, 0.1};
  source.d.floating_point_range.size = 1u;
  // The size stays 0 although the element is filled, which separates the two things being copied:
  // the destination must get size 0 and still receive -3 as its range start.
  source.d.integer_range.data[0] = {-3, 3, 1u};
  ASSERT_EQ(NEX_RET_OK, nexa_parameter_descriptor_copy(&destination.d, &source.d, false));
  EXPECT_STREQ("speed", destination.d.name.data);
  EXPECT_STREQ("how fast", destination.d.description.data);
  EXPECT_STREQ("positive", destination.d.additional_constraints.data);
  EXPECT_EQ(NEXA_PARAMETER_DOUBLE, destination.d.type);
  EXPECT_TRUE(destination.d.read_only);
  EXPECT_FALSE(destination.d.dynamic_typing);
  EXPECT_EQ(1u, destination.d.floating_point_range.size);
  EXPECT_EQ(2.5, destination.d.floating_point_range.data[0].range_end);
  // The first elements are copied whatever the sizes.
  EXPECT_EQ(0u, destination.d.integer_range.size);
  EXPECT_EQ(-3, destination.d.integer_range.data[0].range_start);
}

// With the last argument true the texts are skipped, while type, range sizes and range elements
// are still copied.
TEST(ParameterDescriptorCopy, LowMemoryFormCopiesNoText)
{
  WideDescriptor source;
  WideDescriptor destination;
  ASSERT_TRUE(nexa_parameter_set_string(&source.d.description, "how fast"));
  source.d.type = NEXA_PARAMETER_INT;
  source.d.integer_range.data[0] = {1, 9, 2u};
  source.d.integer_range.size = 1u;
  ASSERT_EQ(NEX_RET_OK, nexa_parameter_descriptor_copy(&destination.d, &source.d, true));
  // The destination's description was empty from the start, so this check says that "how fast" did
  // not arrive.
  EXPECT_STREQ("", destination.d.description.data);
  EXPECT_EQ(NEXA_PARAMETER_INT, destination.d.type);
  EXPECT_EQ(1u, destination.d.integer_range.size);
  EXPECT_EQ(9, destination.d.integer_range.data[0].range_end);
}

// Traces a copy that stops halfway: the name "speed" is written, the description needs 51 bytes
// with its NUL and is refused, and the type, which comes later, keeps its initial value.
TEST(ParameterDescriptorCopy, TextThatDoesNotFitEndsTheCopyKeepingTheTextsBefore)
{
  WideDescriptor source;
  WideDescriptor destination;
  ASSERT_TRUE(nexa_parameter_set_string(&source.d.name, "speed"));
  const std::string fifty = name_of_length(50u);
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&source.d.description, fifty.c_str()));
  // A type other than NOT_SET is needed here; otherwise the last check could not tell a skipped
  // type from a copied one.
  source.d.type = NEXA_PARAMETER_DOUBLE;
  EXPECT_EQ(NEX_RET_ERROR, nexa_parameter_descriptor_copy(&destination.d, &source.d, false));
  EXPECT_STREQ("speed", destination.d.name.data);
  EXPECT_STREQ("", destination.d.description.data);
  EXPECT_EQ(NEXA_PARAMETER_NOT_SET, destination.d.type);
}

// Each round uses a descriptor that has only one of its two range arrays. Rounds 0 and 1 make it
// the destination, rounds 2 and 3 the source; even rounds lack the floating point array, odd
// rounds the integer array.
TEST(ParameterDescriptorCopy, NullRangeArraysAreRefusedNotDereferenced)
{
  WideDescriptor full;
  full.d.type = NEXA_PARAMETER_DOUBLE;
  // One descriptor of each side at a time lacks one of its range arrays.
  for (int which = 0; which < 4; ++which) {
    nex_interfaces__msg__ParameterDescriptor bare{};
    if (which % 2 == 0) {
      // The array is borrowed: bare holds the same pointer as full, which frees it. For that
      // reason bare has no fini call of its own.
      bare.integer_range = full.d.integer_range;
    } else {
      bare.floating_point_range = full.d.floating_point_range;
    }
    WideDescriptor other;
    if (which < 2) {
      // The low-memory form is used so that the missing text buffers of bare cannot be the cause
      // of the ERROR; only the missing range array can.
      EXPECT_EQ(NEX_RET_ERROR, nexa_parameter_descriptor_copy(&bare, &full.d, true)) << which;
      // The type of full is DOUBLE, so NOT_SET here shows that the arrays are checked before the
      // type is written.
      EXPECT_EQ(NEXA_PARAMETER_NOT_SET, bare.type) << which;
    } else {
      EXPECT_EQ(NEX_RET_ERROR, nexa_parameter_descriptor_copy(&other.d, &bare, true)) << which;
      EXPECT_EQ(NEXA_PARAMETER_NOT_SET, other.d.type) << which;
    }
  }
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_parameter_descriptor_copy(nullptr, &full.d, false));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_parameter_descriptor_copy(&full.d, nullptr, false));
}

// Checks the index search and the pointer search against the same table, so the two must agree on
// each name. SIZE_MAX stands for not found in one, null in the other.
TEST(ParameterSearch, FindsTheFirstExactMatchOrNothing)
{
  nex_interfaces__msg__Parameter__Sequence parameters{};
  ASSERT_TRUE(nex_interfaces__msg__Parameter__Sequence__init(&parameters, 4u));
  // "alpha" appears at 0 and 2 so that the search has a duplicate to decide on; index 0 is
  // expected.
  const char * names[] = {"alpha", "beta", "alpha", "Gamma"};
  for (size_t i = 0; i < 4u; ++i) {
    ASSERT_TRUE(zalidl_runtime_c__String__assign(&parameters.data[i].name, names[i]));
  }
  struct Case
  {
    const char * name;
    size_t index;
  };
  // The misses cover a different case ("gamma"), a prefix ("alph"), a longer name ("alphas"), an
  // empty name and a null name. A comparison that ignored case or stopped at the shorter length
  // would fail here.
  const Case cases[] = {
    {"alpha", 0u}, {"beta", 1u}, {"Gamma", 3u},
    {"gamma", SIZE_MAX}, {"alph", SIZE_MAX}, {"alphas", SIZE_MAX}, {"", SIZE_MAX}, {nullptr, SIZE_MAX},
  };
  for (const Case & c : cases) {
    const char * label = c.name != nullptr ? c.name : "(null)";
    EXPECT_EQ(c.index, nexa_parameter_search_index(&parameters, c.name)) << label;
    EXPECT_EQ(c.index == SIZE_MAX ? nullptr : &parameters.data[c.index],
      nexa_parameter_search(&parameters, c.name)) << label;
  }
  // Only the first `size` entries count.
  parameters.size = 2u;
  EXPECT_EQ(SIZE_MAX, nexa_parameter_search_index(&parameters, "Gamma"));
  parameters.size = 0u;
  EXPECT_EQ(nullptr, nexa_parameter_search(&parameters, "alpha"));
  EXPECT_EQ(SIZE_MAX, nexa_parameter_search_index(&parameters, "alpha"));
  EXPECT_EQ(SIZE_MAX, nexa_parameter_search_index(nullptr, "alpha"));
  nex_interfaces__msg__Parameter__Sequence__fini(&parameters);
}

// Writes a fitting text, one that is too long and a shorter one into the same string, and checks
// after each that size follows only the successful writes.
TEST(ParameterSetString, WritesIntoTheBufferOnlyWhatFits)
{
  zalidl_runtime_c__String string{};
  ASSERT_TRUE(zalidl_runtime_c__String__init(&string));
  ASSERT_TRUE(nexa_parameter_descriptor_initialize_string(&string));
  // Taken after the buffer was widened, since widening may move it; from here on the address must
  // stay the same.
  char * buffer = string.data;
  EXPECT_TRUE(nexa_parameter_set_string(&string, name_of_length(49u).c_str()));
  EXPECT_EQ(49u, string.size);
  EXPECT_FALSE(nexa_parameter_set_string(&string, name_of_length(50u).c_str()));
  // The refused text leaves the earlier size of 49.
  EXPECT_EQ(49u, string.size);
  EXPECT_TRUE(nexa_parameter_set_string(&string, "ab"));
  EXPECT_STREQ("ab", string.data);
  EXPECT_EQ(2u, string.size);
  EXPECT_EQ(50u, string.capacity);
  EXPECT_EQ(buffer, string.data);  // never reallocated
  EXPECT_FALSE(nexa_parameter_set_string(&string, nullptr));
  EXPECT_FALSE(nexa_parameter_set_string(nullptr, "ab"));
  zalidl_runtime_c__String__fini(&string);
  // After fini the string has no storage, and even an empty text needs one byte for its NUL.
  EXPECT_FALSE(nexa_parameter_set_string(&string, ""));  // no buffer
}

// Pairs each prepare function with the sequence it must fill, then checks all three sequences
// after each call. The event only borrows the parameter's address, so the parameter must outlive
// the event's use, and the event needs no fini here.
TEST(ParameterEvent, EachPreparationPointsOneSequenceAtTheParameter)
{
  using Prepare = nex_ret_t (*)(nex_interfaces__msg__ParameterEvent *, nex_interfaces__msg__Parameter *);
  using Member = nex_interfaces__msg__Parameter__Sequence nex_interfaces__msg__ParameterEvent::*;
  struct Case
  {
    Prepare prepare;
    // A pointer to member, so the same loop body can compare any of the three sequences with the
    // one this function should fill.
    Member filled;
  };
  const Case cases[] = {
    {nexa_parameter_prepare_new_event, &nex_interfaces__msg__ParameterEvent::new_parameters},
    {nexa_parameter_prepare_changed_event, &nex_interfaces__msg__ParameterEvent::changed_parameters},
    {nexa_parameter_prepare_deleted_event, &nex_interfaces__msg__ParameterEvent::deleted_parameters},
  };
  const Member all[] = {&nex_interfaces__msg__ParameterEvent::new_parameters,
    &nex_interfaces__msg__ParameterEvent::changed_parameters,
    &nex_interfaces__msg__ParameterEvent::deleted_parameters};
  nex_interfaces__msg__Parameter parameter{};
  nex_interfaces__msg__ParameterEvent event{};
  for (const Case & c : cases) {
    // Whatever the event held before.
    for (Member m : all) {
      // All three sequences are filled before each call, so a prepare function that set its own
      // but forgot to clear the other two would be caught.
      event.*m = {&parameter, 1u, 1u};
    }
    ASSERT_EQ(NEX_RET_OK, c.prepare(&event, &parameter));
    for (Member m : all) {
      const bool filled = m == c.filled;
      EXPECT_EQ(filled ? &parameter : nullptr, (event.*m).data);
      EXPECT_EQ(filled ? 1u : 0u, (event.*m).size);
      EXPECT_EQ(filled ? 1u : 0u, (event.*m).capacity);
    }
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, c.prepare(nullptr, &parameter));
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, c.prepare(&event, nullptr));
  }
  // The last round left the deleted sequence pointing at the parameter, so the reset has something
  // to clear.
  ASSERT_EQ(NEX_RET_OK, nexa_parameter_reset_parameter_event(&event));
  for (Member m : all) {
    EXPECT_EQ(nullptr, (event.*m).data);
    EXPECT_EQ(0u, (event.*m).capacity);
  }
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_parameter_reset_parameter_event(nullptr));
}

TEST(ParameterStrings, EmptyStringOfTheGivenCapacityFromTheDefaultAllocator)
{
  // Stands before the strings so that their blocks are counted by this scope, and the closing
  // check can prove that each was returned.
  zal_testing::DefaultAllocatorScope scope;
  zalidl_runtime_c__String string{};
  ASSERT_EQ(NEX_RET_OK, nexa_parameter_initialize_empty_string(&string, 25u));
  EXPECT_STREQ("", string.data);
  EXPECT_EQ(0u, string.size);
  EXPECT_EQ(25u, string.capacity);
  EXPECT_EQ(1, scope.counting.live);
  // Refusals leave the string's existing block alone: a single fini at the end must bring the live
  // count back to 0.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_parameter_initialize_empty_string(&string, 0u));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_parameter_initialize_empty_string(nullptr, 1u));
  zalidl_runtime_c__String other{};
  // Makes the very next allocation fail, to show that a failed call returns ERROR and leaves the
  // data pointer null.
  scope.counting.fail_after(0);
  EXPECT_EQ(NEX_RET_ERROR, nexa_parameter_initialize_empty_string(&other, 1u));
  EXPECT_EQ(nullptr, other.data);
  zalidl_runtime_c__String__fini(&string);
  EXPECT_EQ(0, scope.counting.live);
}

// A freshly initialised string holds just its NUL, capacity 1. The call replaces that with an
// empty text in 50 bytes, enough for 49 characters.
TEST(ParameterStrings, DescriptorStringOfCapacityOneBecomesEmptyWithCapacity50)
{
  zalidl_runtime_c__String string{};
  ASSERT_TRUE(zalidl_runtime_c__String__init(&string));
  ASSERT_EQ(1u, string.capacity);
  ASSERT_TRUE(nexa_parameter_descriptor_initialize_string(&string));
  EXPECT_STREQ("", string.data);
  EXPECT_EQ(0u, string.size);
  EXPECT_EQ(50u, string.capacity);
  EXPECT_FALSE(nexa_parameter_descriptor_initialize_string(nullptr));
  zalidl_runtime_c__String__fini(&string);
}

}  // namespace
