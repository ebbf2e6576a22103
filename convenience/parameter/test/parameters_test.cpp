// The application's parameter functions over a server's store, in both
// memory modes: adding, setting, reading, deleting, descriptions, ranges and
// the on-change callback with its guard.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "memory_server.hpp"
#include "store.hpp"

namespace
{

using nexa_parameter_test::MemoryServer;
using nexa_parameter_test::Mode;
using nexa_parameter_test::name_of_length;

// Calls the parameter functions on a freshly prepared server with room for four parameters, once
// in each memory mode, and checks the returned code together with what the store then holds.
// Parameters and descriptors are two sequences kept in step: the same index belongs to the same
// parameter, which is why many tests read a descriptor by the position its parameter was added at.
// Notification is off unless a test turns it on. The tests of the on-change callback derive from
// this fixture and add a Judge, whose rule each of them replaces to accept, refuse or call back
// into the server.
class ParametersTest : public ::testing::TestWithParam<Mode>
{
protected:
  // The server is prepared in a member's constructor, which cannot stop a test; a fatal failure
  // here keeps the test body from running on a half-made server.
  void SetUp() override {ASSERT_EQ(NEX_RET_OK, fixture_.prepared());}

  MemoryServer fixture_{GetParam()};
  // Refers into fixture_ and so has to be declared after it.
  nexa_parameter_server_t & server_ = fixture_.server;
};

INSTANTIATE_TEST_SUITE_P(Modes, ParametersTest, ::testing::Values(Mode::kNormal, Mode::kLow),
  [](const ::testing::TestParamInfo<Mode> & info) {return nexa_parameter_test::mode_name(info.param);});

TEST_P(ParametersTest, EachTypeIsAddedWithZeroValueSetAndRead)
{
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&server_, "flag", NEXA_PARAMETER_BOOL));
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&server_, "count", NEXA_PARAMETER_INT));
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&server_, "gain", NEXA_PARAMETER_DOUBLE));
  // The variables start with values other than zero, so that the zeros read below must have come
  // from the store.
  bool flag = true;
  int64_t count = 1;
  double gain = 1.0;
  EXPECT_EQ(NEX_RET_OK, nexa_parameter_get_bool(&server_, "flag", &flag));
  EXPECT_EQ(NEX_RET_OK, nexa_parameter_get_int(&server_, "count", &count));
  EXPECT_EQ(NEX_RET_OK, nexa_parameter_get_double(&server_, "gain", &gain));
  EXPECT_FALSE(flag);
  EXPECT_EQ(0, count);
  EXPECT_EQ(0.0, gain);

  EXPECT_EQ(NEX_RET_OK, nexa_parameter_set_bool(&server_, "flag", true));
  EXPECT_EQ(NEX_RET_OK, nexa_parameter_set_int(&server_, "count", -42));
  // 0.25 is exact in binary, as are the other fractions read back in these tests, so plain
  // equality is enough.
  EXPECT_EQ(NEX_RET_OK, nexa_parameter_set_double(&server_, "gain", 0.25));
  EXPECT_EQ(NEX_RET_OK, nexa_parameter_get_bool(&server_, "flag", &flag));
  EXPECT_EQ(NEX_RET_OK, nexa_parameter_get_int(&server_, "count", &count));
  EXPECT_EQ(NEX_RET_OK, nexa_parameter_get_double(&server_, "gain", &gain));
  EXPECT_TRUE(flag);
  EXPECT_EQ(-42, count);
  EXPECT_EQ(0.25, gain);
  EXPECT_EQ("flag,count,gain", fixture_.names());
  // Index 2 is "gain", the third one added; the addition wrote the type into the descriptor as
  // well as into the value.
  EXPECT_EQ(NEXA_PARAMETER_DOUBLE, server_.descriptors.data[2].type);
  EXPECT_EQ(3u, server_.descriptors.size);
}

// The same mistake has two codes: the setters report a type mismatch, while the getters treat it
// as an invalid argument. A caller cannot test for one code in both directions.
TEST_P(ParametersTest, WrongTypeIsAMismatchToSetAndAnInvalidArgumentToGet)
{
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&server_, "flag", NEXA_PARAMETER_BOOL));
  ASSERT_EQ(NEX_RET_OK, nexa_parameter_set_bool(&server_, "flag", true));
  EXPECT_EQ(NEXA_RET_PARAMETER_TYPE_MISMATCH, nexa_parameter_set_int(&server_, "flag", 3));
  EXPECT_EQ(NEXA_RET_PARAMETER_TYPE_MISMATCH, nexa_parameter_set_double(&server_, "flag", 3.0));
  int64_t count = 7;
  double gain = 7.0;
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_parameter_get_int(&server_, "flag", &count));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_parameter_get_double(&server_, "flag", &gain));
  // A refused read leaves the caller's variable as it was.
  EXPECT_EQ(7, count);
  bool flag = false;
  EXPECT_EQ(NEX_RET_OK, nexa_parameter_get_bool(&server_, "flag", &flag));
  // The refused sets above did not disturb the stored value.
  EXPECT_TRUE(flag);
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&server_, "count", NEXA_PARAMETER_INT));
  EXPECT_EQ(NEXA_RET_PARAMETER_TYPE_MISMATCH, nexa_parameter_set_bool(&server_, "count", true));
}

TEST_P(ParametersTest, NamesUpTo49CharactersAreStoredAndAFullStoreRefusesTheFifth)
{
  const std::string longest = name_of_length(49u);
  // Tried on an empty store, so only the length can be the cause: 50 characters and the terminator
  // need 51, one more than the buffer has.
  EXPECT_EQ(NEX_RET_ERROR, nexa_add_parameter(&server_, name_of_length(50u).c_str(), NEXA_PARAMETER_INT));
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&server_, longest.c_str(), NEXA_PARAMETER_INT));
  EXPECT_EQ(NEX_RET_OK, nexa_parameter_set_int(&server_, longest.c_str(), 5));
  // A name can be stored once, whatever the type; asking for another type neither adds a second
  // entry nor changes the first.
  EXPECT_EQ(NEX_RET_ERROR, nexa_add_parameter(&server_, longest.c_str(), NEXA_PARAMETER_BOOL));
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&server_, "b", NEXA_PARAMETER_BOOL));
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&server_, "c", NEXA_PARAMETER_BOOL));
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&server_, "d", NEXA_PARAMETER_BOOL));
  EXPECT_EQ(NEX_RET_ERROR, nexa_add_parameter(&server_, "e", NEXA_PARAMETER_BOOL));
  EXPECT_EQ(4u, server_.parameters.size);
  // Refused additions must leave both sequences at the same size, or the indexes would no longer
  // match.
  EXPECT_EQ(4u, server_.descriptors.size);
}

// The store tells the set service why an addition was refused; the add
// functions fold every refusal into NEX_RET_ERROR.
TEST_P(ParametersTest, RefusedAdditionSaysWhy)
{
  using nexa_parameter_detail::Addition;
  nex_interfaces__msg__ParameterValue integer{};
  integer.type = NEXA_PARAMETER_INT;
  integer.integer_value = 7;
  nex_interfaces__msg__ParameterValue text{};
  // A type that add_entry does not handle, though nexa_add_parameter would store it.
  text.type = 4u;
  const std::string too_long = name_of_length(50u);
  struct Case
  {
    const char * name;
    const nex_interfaces__msg__ParameterValue * value;
    Addition expected;
  };
  // The cases share one store, so their order matters. "a" is added and then found again; the
  // other refusals come while there is still room, so that a full store cannot be their cause. "b"
  // is first refused for its type and later accepted, which shows that the refusal left nothing
  // behind. With "b", "c" and "d" the store reaches four entries and "e" no longer fits.
  const Case cases[] = {
    {"a", &integer, Addition::kAdded},
    {"a", &integer, Addition::kAlreadyStored},
    {"b", &text, Addition::kTypeNotHandled},
    {too_long.c_str(), &integer, Addition::kNameDoesNotFit},
    {nullptr, &integer, Addition::kNameDoesNotFit},
    {"b", &integer, Addition::kAdded},
    {"c", &integer, Addition::kAdded},
    {"d", &integer, Addition::kAdded},
    {"e", &integer, Addition::kStoreFull},
  };
  for (const Case & c : cases) {
    // Taken before the call, so that each case can be checked for growth by exactly one or by
    // nothing.
    const size_t stored = server_.parameters.size;
    const nexa_parameter_detail::AddResult result =
      nexa_parameter_detail::add_entry(server_, c.name, *c.value, true);
    const char * name = c.name != nullptr ? c.name : "(null)";
    EXPECT_EQ(c.expected, result.addition) << name;
    // The event's result is kept apart from the reason of a refusal. It stays OK here, since
    // notification is off and there is nothing to send.
    EXPECT_EQ(NEX_RET_OK, result.event) << name;
    // code_of joins both parts into the one code that the application sees.
    EXPECT_EQ(c.expected == Addition::kAdded ? NEX_RET_OK : NEX_RET_ERROR,
      nexa_parameter_detail::code_of(result)) << name;
    EXPECT_EQ(stored + (c.expected == Addition::kAdded ? 1u : 0u), server_.parameters.size)
      << name;
  }
  int64_t value = 0;
  EXPECT_EQ(NEX_RET_OK, nexa_parameter_get_int(&server_, "a", &value));
  // Still the 7 of the first case: the second "a" was refused and did not overwrite it.
  EXPECT_EQ(7, value);
}

TEST_P(ParametersTest, NameNotStoredIsAnErrorForEveryNamedFunction)
{
  bool flag = false;
  int64_t count = 0;
  double gain = 0.0;
  // The calls are made while the list is built, in the order written; the loop afterwards only
  // compares the codes and names the call that differs.
  const std::vector<std::pair<const char *, nex_ret_t>> results = {
    {"delete", nexa_delete_parameter(&server_, "none")},
    {"set_bool", nexa_parameter_set_bool(&server_, "none", true)},
    {"set_int", nexa_parameter_set_int(&server_, "none", 1)},
    {"set_double", nexa_parameter_set_double(&server_, "none", 1.0)},
    {"get_bool", nexa_parameter_get_bool(&server_, "none", &flag)},
    {"get_int", nexa_parameter_get_int(&server_, "none", &count)},
    {"get_double", nexa_parameter_get_double(&server_, "none", &gain)},
    {"read_only", nexa_set_parameter_read_only(&server_, "none", true)},
    {"range_double", nexa_add_parameter_constraint_double(&server_, "none", 0.0, 1.0, 0.1)},
    {"range_integer", nexa_add_parameter_constraint_integer(&server_, "none", 0, 1, 1u)},
  };
  for (const auto & r : results) {
    EXPECT_EQ(NEX_RET_ERROR, r.second) << r.first;
  }
  // Low-memory mode refuses descriptions before it looks for the name, so the code for a missing
  // name can be seen in normal mode only.
  if (GetParam() == Mode::kNormal) {
    EXPECT_EQ(NEX_RET_ERROR, nexa_add_parameter_description(&server_, "none", "d", "c"));
  }
}

// The store is empty, so "a" is not in it. A function that searched before checking its arguments
// would answer with the general error, and the expected code would not appear. The two description
// rows hold in both modes, which puts the null check ahead of the low-memory refusal as well.
TEST_P(ParametersTest, NullArgumentsAreRefusedFirst)
{
  nex_interfaces__msg__Parameter parameter{};
  bool flag = false;
  int64_t count = 0;
  double gain = 0.0;
  nexa_parameter_server_t * s = &server_;
  const std::vector<std::pair<const char *, nex_ret_t>> results = {
    {"add server", nexa_add_parameter(nullptr, "a", NEXA_PARAMETER_INT)},
    {"add name", nexa_add_parameter(s, nullptr, NEXA_PARAMETER_INT)},
    {"undeclared server", nexa_add_parameter_undeclared(nullptr, &parameter)},
    {"undeclared parameter", nexa_add_parameter_undeclared(s, nullptr)},
    {"delete", nexa_delete_parameter(s, nullptr)},
    {"set_bool", nexa_parameter_set_bool(nullptr, "a", true)},
    {"set_int", nexa_parameter_set_int(s, nullptr, 1)},
    {"set_double", nexa_parameter_set_double(nullptr, "a", 1.0)},
    {"get_bool", nexa_parameter_get_bool(s, "a", nullptr)},
    {"get_int", nexa_parameter_get_int(nullptr, "a", &count)},
    {"get_double", nexa_parameter_get_double(s, nullptr, &gain)},
    {"get_bool server", nexa_parameter_get_bool(nullptr, "a", &flag)},
    {"description", nexa_add_parameter_description(s, "a", nullptr, "c")},
    {"constraints", nexa_add_parameter_description(s, "a", "d", nullptr)},
    {"read_only", nexa_set_parameter_read_only(nullptr, "a", true)},
    {"range_double", nexa_add_parameter_constraint_double(s, nullptr, 0.0, 1.0, 0.1)},
    {"range_integer", nexa_add_parameter_constraint_integer(nullptr, "a", 0, 1, 1u)},
    {"publish", nexa_parameter_service_publish_event(nullptr)},
    {"callback", nexa_parameter_execute_callback(nullptr, nullptr, nullptr)},
  };
  for (const auto & r : results) {
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, r.second) << r.first;
  }
  EXPECT_EQ(0u, server_.parameters.size);
}

TEST_P(ParametersTest, UndeclaredAdditionCopiesNameAndValueOfAHandledType)
{
  nex_interfaces__msg__Parameter parameter{};
  // This assignment allocates a buffer that belongs to the test, not to the server; it is released
  // further down.
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&parameter.name, "gain"));
  parameter.value = nexa_parameter_test::double_value(1.5);
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter_undeclared(&server_, &parameter));
  double gain = 0.0;
  EXPECT_EQ(NEX_RET_OK, nexa_parameter_get_double(&server_, "gain", &gain));
  EXPECT_EQ(1.5, gain);
  EXPECT_EQ(NEXA_PARAMETER_DOUBLE, server_.descriptors.data[0].type);
  // Stored already, a string value, no name: refused.
  EXPECT_EQ(NEX_RET_ERROR, nexa_add_parameter_undeclared(&server_, &parameter));
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&parameter.name, "text"));
  parameter.value.type = 4u;
  EXPECT_EQ(NEX_RET_ERROR, nexa_add_parameter_undeclared(&server_, &parameter));
  // Releases the test's buffer and at the same time makes the parameter one without a name.
  zalidl_runtime_c__String__fini(&parameter.name);
  // Back to a handled type, so that the missing name is the only reason left for a refusal.
  parameter.value.type = NEXA_PARAMETER_INT;
  EXPECT_EQ(NEX_RET_ERROR, nexa_add_parameter_undeclared(&server_, &parameter));
  // The name is still readable after the test released its own buffer, so the store holds a copy.
  EXPECT_EQ("gain", fixture_.names());
}

TEST_P(ParametersTest, DeletingTheFirstOfThreeKeepsTheOthersInOrder)
{
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&server_, "a", NEXA_PARAMETER_INT));
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&server_, "b", NEXA_PARAMETER_BOOL));
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&server_, "c", NEXA_PARAMETER_DOUBLE));
  // "b" and "c" get different settings before the deletion, so that values or descriptors moved to
  // the wrong place would be seen.
  ASSERT_EQ(NEX_RET_OK, nexa_parameter_set_bool(&server_, "b", true));
  ASSERT_EQ(NEX_RET_OK, nexa_set_parameter_read_only(&server_, "c", true));
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter_constraint_double(&server_, "c", 0.0, 1.0, 0.5));
  ASSERT_EQ(NEX_RET_OK, nexa_delete_parameter(&server_, "a"));
  // The entries at 1 and 2 moved to 0 and 1. Deletion closes the gap and keeps the order, so an
  // index or a pointer into the store may mean another parameter afterwards.
  EXPECT_EQ("b,c", fixture_.names());
  EXPECT_EQ(2u, server_.descriptors.size);
  bool flag = false;
  EXPECT_EQ(NEX_RET_OK, nexa_parameter_get_bool(&server_, "b", &flag));
  EXPECT_TRUE(flag);
  // The descriptors moved with their parameters.
  EXPECT_EQ(NEXA_PARAMETER_BOOL, server_.descriptors.data[0].type);
  // The read-only flag belongs to "c" and must not stay behind at an index it used to share with
  // another entry.
  EXPECT_FALSE(server_.descriptors.data[0].read_only);
  EXPECT_EQ(NEXA_PARAMETER_DOUBLE, server_.descriptors.data[1].type);
  EXPECT_TRUE(server_.descriptors.data[1].read_only);
  EXPECT_EQ(1u, server_.descriptors.data[1].floating_point_range.size);
  // A second deletion of the same name finds nothing and reports an error.
  EXPECT_EQ(NEX_RET_ERROR, nexa_delete_parameter(&server_, "a"));
}

// nexa_add_parameter stores any type unchecked; the get-types service reports
// it, so a deletion in front of such a parameter must not lose it.
TEST_P(ParametersTest, DeletionMovesALaterParameterWithTheTypeItWasStoredWith)
{
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&server_, "first", NEXA_PARAMETER_INT));
  // Type 4 is accepted here, whereas nexa_add_parameter_undeclared refuses it.
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&server_, "text", 4u));
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&server_, "gain", NEXA_PARAMETER_DOUBLE));
  ASSERT_EQ(NEX_RET_OK, nexa_parameter_set_double(&server_, "gain", 2.5));
  ASSERT_EQ(NEX_RET_OK, nexa_delete_parameter(&server_, "first"));
  EXPECT_EQ("text,gain", fixture_.names());
  // The type is stored twice, in the value and in the descriptor, and both copies have to move.
  EXPECT_EQ(4u, server_.parameters.data[0].value.type);
  EXPECT_EQ(4u, server_.descriptors.data[0].type);
  EXPECT_EQ(NEXA_PARAMETER_DOUBLE, server_.parameters.data[1].value.type);
  double gain = 0.0;
  EXPECT_EQ(NEX_RET_OK, nexa_parameter_get_double(&server_, "gain", &gain));
  // The entry behind the unusual one moved too, so the move did not stop at a type it could not
  // copy a value for.
  EXPECT_EQ(2.5, gain);
}

TEST_P(ParametersTest, EntryFreedByADeletionIsClearedBeforeReuse)
{
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&server_, "old", NEXA_PARAMETER_INT));
  // Each setting made from here on differs from what a new parameter starts with, so anything left
  // over in the entry would show.
  ASSERT_EQ(NEX_RET_OK, nexa_parameter_set_int(&server_, "old", 99));
  ASSERT_EQ(NEX_RET_OK, nexa_set_parameter_read_only(&server_, "old", true));
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter_constraint_integer(&server_, "old", 1, 100, 1u));
  if (GetParam() == Mode::kNormal) {
    ASSERT_EQ(NEX_RET_OK, nexa_add_parameter_description(&server_, "old", "was here", "1..100"));
  }
  ASSERT_EQ(NEX_RET_OK, nexa_delete_parameter(&server_, "old"));
  // Takes index 0 again, the very entry that "old" had.
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&server_, "new", NEXA_PARAMETER_INT));
  int64_t value = -1;
  EXPECT_EQ(NEX_RET_OK, nexa_parameter_get_int(&server_, "new", &value));
  EXPECT_EQ(0, value);
  const nex_interfaces__msg__ParameterDescriptor & d = server_.descriptors.data[0];
  EXPECT_FALSE(d.read_only);
  EXPECT_EQ(0u, d.integer_range.size);
  // Reads the element although the range's size is 0. The sequence keeps its capacity of one, so
  // the element exists, and the old end of 100 must be gone from it as well.
  EXPECT_EQ(0, d.integer_range.data[0].range_end);
  EXPECT_EQ(0u, d.description.size);
  EXPECT_EQ(0u, d.additional_constraints.size);

  // The same for the entry a deletion in the middle frees at the end.
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&server_, "last", NEXA_PARAMETER_DOUBLE));
  ASSERT_EQ(NEX_RET_OK, nexa_parameter_set_double(&server_, "last", 7.5));
  ASSERT_EQ(NEX_RET_OK, nexa_set_parameter_read_only(&server_, "last", true));
  // "last" moves from index 1 to 0, and index 1 becomes free while it could still hold the 7.5 and
  // the read-only flag. "again" then takes that entry.
  ASSERT_EQ(NEX_RET_OK, nexa_delete_parameter(&server_, "new"));
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&server_, "again", NEXA_PARAMETER_DOUBLE));
  double again = -1.0;
  EXPECT_EQ(NEX_RET_OK, nexa_parameter_get_double(&server_, "again", &again));
  EXPECT_EQ(0.0, again);
  // Index 1 is the reused entry; "last" kept its own flag when it moved to index 0.
  EXPECT_FALSE(server_.descriptors.data[1].read_only);
  EXPECT_EQ("last,again", fixture_.names());
}

// The flag is a property in the descriptor that the local setters do not consult, so the
// application can go on changing such a parameter.
TEST_P(ParametersTest, ReadOnlyParameterCanStillBeSetLocally)
{
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&server_, "fixed", NEXA_PARAMETER_INT));
  ASSERT_EQ(NEX_RET_OK, nexa_set_parameter_read_only(&server_, "fixed", true));
  EXPECT_TRUE(server_.descriptors.data[0].read_only);
  EXPECT_EQ(NEX_RET_OK, nexa_parameter_set_int(&server_, "fixed", 3));
  // The function writes the flag it is given, so the same call that raises it can take it away.
  ASSERT_EQ(NEX_RET_OK, nexa_set_parameter_read_only(&server_, "fixed", false));
  EXPECT_FALSE(server_.descriptors.data[0].read_only);
}

TEST_P(ParametersTest, RangesOnlyForTheirTypeAndALaterOneReplacesTheFirst)
{
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&server_, "count", NEXA_PARAMETER_INT));
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&server_, "gain", NEXA_PARAMETER_DOUBLE));
  // The name exists but has the other type. This gives the general error, not the type mismatch
  // that a setter would return.
  EXPECT_EQ(NEX_RET_ERROR, nexa_add_parameter_constraint_double(&server_, "count", 0.0, 1.0, 0.1));
  EXPECT_EQ(NEX_RET_ERROR, nexa_add_parameter_constraint_integer(&server_, "gain", 0, 1, 1u));
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter_constraint_integer(&server_, "count", -5, 5, 1u));
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter_constraint_integer(&server_, "count", 0, 10, 2u));
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter_constraint_double(&server_, "gain", 0.5, 1.5, 0.25));
  const nex_interfaces__msg__ParameterDescriptor & count = server_.descriptors.data[0];
  // There is room for one range only: the second call overwrote -5 to 5 with 0 to 10, and the size
  // stayed at 1.
  EXPECT_EQ(1u, count.integer_range.size);
  EXPECT_EQ(0, count.integer_range.data[0].range_start);
  EXPECT_EQ(10, count.integer_range.data[0].range_end);
  EXPECT_EQ(2u, count.integer_range.data[0].step);
  const nex_interfaces__msg__ParameterDescriptor & gain = server_.descriptors.data[1];
  EXPECT_EQ(1u, gain.floating_point_range.size);
  EXPECT_EQ(0.25, gain.floating_point_range.data[0].step);
  // Not enforced when a value is set.
  EXPECT_EQ(NEX_RET_OK, nexa_parameter_set_int(&server_, "count", 1000));
}

TEST_P(ParametersTest, DescriptionsAreKeptOnlyInNormalMode)
{
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&server_, "gain", NEXA_PARAMETER_DOUBLE));
  if (GetParam() == Mode::kLow) {
    EXPECT_EQ(NEXA_RET_PARAMETER_LOW_MEMORY,
      nexa_add_parameter_description(&server_, "gain", "how much", "positive"));
    // The mode is checked before the name, so even a parameter that does not exist gets the
    // low-memory code.
    EXPECT_EQ(NEXA_RET_PARAMETER_LOW_MEMORY,
      nexa_add_parameter_description(&server_, "none", "how much", "positive"));
    return;
  }
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter_description(&server_, "gain", "how much", "positive"));
  const nex_interfaces__msg__ParameterDescriptor & d = server_.descriptors.data[0];
  EXPECT_STREQ("how much", d.description.data);
  EXPECT_STREQ("positive", d.additional_constraints.data);
  // Writing the two texts leaves the descriptor's own name alone.
  EXPECT_STREQ("gain", d.name.data);
  // A constraints text too long fails after the description was written.
  EXPECT_EQ(NEX_RET_ERROR, nexa_add_parameter_description(
      &server_, "gain", "new words", name_of_length(50u).c_str()));
  // After such a failure the two texts come from different calls. A caller that wants them to
  // match must give both again.
  EXPECT_STREQ("new words", d.description.data);
  EXPECT_STREQ("positive", d.additional_constraints.data);
  EXPECT_EQ(NEX_RET_ERROR, nexa_add_parameter_description(
      &server_, "gain", name_of_length(50u).c_str(), "x"));
  // 49 characters and the terminator fill the buffer exactly, and an empty constraints text is
  // accepted.
  EXPECT_EQ(NEX_RET_OK, nexa_add_parameter_description(
      &server_, "gain", name_of_length(49u).c_str(), ""));
}

TEST_P(ParametersTest, PublishingWithoutAnEventPublisherReportsTheInvalidPublisher)
{
  // The direct call does not look at notify_changes, which is still off here, and goes straight to
  // the publisher that was never set up.
  EXPECT_EQ(NEX_RET_PUBLISHER_INVALID, nexa_parameter_service_publish_event(&server_));
  // An addition reports its lost event, and is made all the same.
  server_.notify_changes = true;
  EXPECT_EQ(NEX_RET_PUBLISHER_INVALID, nexa_add_parameter(&server_, "gain", NEXA_PARAMETER_DOUBLE));
  // An error code from an addition therefore does not prove that nothing was added; trying again
  // would meet the name already stored.
  EXPECT_NE(nullptr, nexa_parameter_search(&server_.parameters, "gain"));
  // A set behaves differently: it answers OK although there is no publisher that could send its
  // event.
  EXPECT_EQ(NEX_RET_OK, nexa_parameter_set_double(&server_, "gain", 1.0));
}

// The on-change callback, steered by each test.
struct Judge
{
  // Accepts every change until a test puts its own rule here, so the setup and first values are
  // not hindered.
  std::function<bool(const nex_interfaces__msg__Parameter *, const nex_interfaces__msg__Parameter *)> rule =
    [](auto, auto) {return true;};
  int calls = 0;
  // Static, as the server takes a plain function pointer; the object comes back through the
  // context pointer, which must therefore point at a Judge.
  static bool judge(
    const nex_interfaces__msg__Parameter * old_parameter,
    const nex_interfaces__msg__Parameter * new_parameter, void * context)
  {
    Judge & self = *static_cast<Judge *>(context);
    ++self.calls;
    return self.rule(old_parameter, new_parameter);
  }
};

class OnChangeTest : public ParametersTest
{
protected:
  // Connects the callback by writing the server's fields directly, with no executor. "gain" is
  // then at index 0 and "count" at index 1, which the tests below rely on.
  void SetUp() override
  {
    ParametersTest::SetUp();
    server_.on_change = &Judge::judge;
    server_.context = &judge_;
    ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&server_, "gain", NEXA_PARAMETER_DOUBLE));
    ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&server_, "count", NEXA_PARAMETER_INT));
  }

  Judge judge_;
};

// A derived fixture needs its own instantiation; the tests written for ParametersTest are not run
// again with it.
INSTANTIATE_TEST_SUITE_P(Modes, OnChangeTest, ::testing::Values(Mode::kNormal, Mode::kLow),
  [](const ::testing::TestParamInfo<Mode> & info) {return nexa_parameter_test::mode_name(info.param);});

TEST_P(OnChangeTest, CallbackSeesTheStoredParameterAndACopyWithTheNewValue)
{
  // Gives the old value something other than zero while the accepting rule is still in place.
  ASSERT_EQ(NEX_RET_OK, nexa_parameter_set_double(&server_, "gain", 1.0));
  judge_.rule = [this](const nex_interfaces__msg__Parameter * old_p, const nex_interfaces__msg__Parameter * new_p) {
      EXPECT_TRUE(server_.in_callback);
      // The old parameter is the stored entry itself, not a copy, so it still shows 1.0 while the
      // callback decides.
      EXPECT_EQ(&server_.parameters.data[0], old_p);
      EXPECT_EQ(1.0, old_p->value.double_value);
      EXPECT_NE(old_p, new_p);
      EXPECT_EQ(2.0, new_p->value.double_value);
      // The copy is shallow: both records point at the same name buffer, and a callback must not
      // change or free the name through either one.
      EXPECT_EQ(old_p->name.data, new_p->name.data);
      return true;
    };
  // The set to 1.0 above has already been counted.
  judge_.calls = 0;
  ASSERT_EQ(NEX_RET_OK, nexa_parameter_set_double(&server_, "gain", 2.0));
  EXPECT_EQ(1, judge_.calls);
  EXPECT_FALSE(server_.in_callback);
}

TEST_P(OnChangeTest, RefusedChangeIsRejectedAndLeavesTheValue)
{
  judge_.rule = [](auto, auto) {return false;};
  EXPECT_EQ(NEXA_RET_PARAMETER_REJECTED, nexa_parameter_set_double(&server_, "gain", 2.0));
  double gain = -1.0;
  EXPECT_EQ(NEX_RET_OK, nexa_parameter_get_double(&server_, "gain", &gain));
  // The callback is asked before the store is written, so after a refusal the value is still the
  // zero it was added with.
  EXPECT_EQ(0.0, gain);
  // A type mismatch is found before the callback is asked.
  judge_.calls = 0;
  // The accepting or refusing rule has no part in this: a value of the wrong type never reaches
  // it.
  EXPECT_EQ(NEXA_RET_PARAMETER_TYPE_MISMATCH, nexa_parameter_set_int(&server_, "gain", 2));
  EXPECT_EQ(0, judge_.calls);
  EXPECT_FALSE(server_.in_callback);
}

TEST_P(OnChangeTest, FunctionsThatChangeParametersAreGuardedInsideTheCallback)
{
  // The codes are collected inside the callback and compared after it, once the outer set has
  // finished.
  std::vector<std::pair<const char *, nex_ret_t>> inside;
  judge_.rule = [&](auto, auto) {
      nexa_parameter_server_t * s = &server_;
      inside = {
        {"set_double", nexa_parameter_set_double(s, "gain", 5.0)},
        {"set_int", nexa_parameter_set_int(s, "count", 5)},
        {"set_bool", nexa_parameter_set_bool(s, "gain", true)},
        {"add", nexa_add_parameter(s, "other", NEXA_PARAMETER_INT)},
        {"delete", nexa_delete_parameter(s, "count")},
        {"read_only", nexa_set_parameter_read_only(s, "count", true)},
        {"range_double", nexa_add_parameter_constraint_double(s, "gain", 0.0, 1.0, 0.1)},
        {"range_integer", nexa_add_parameter_constraint_integer(s, "count", 0, 1, 1u)},
      };
      // Accepting lets the outer change go through even though every nested call was turned away.
      return true;
    };
  ASSERT_EQ(NEX_RET_OK, nexa_parameter_set_double(&server_, "gain", 2.0));
  // Makes sure that the callback really ran; with an empty list the loop below would pass without
  // checking anything. One row asks for a bool on the double "gain", so its code also shows that
  // the guard comes before the type check.
  ASSERT_EQ(8u, inside.size());
  for (const auto & r : inside) {
    EXPECT_EQ(NEXA_RET_PARAMETER_IN_CALLBACK, r.second) << r.first;
  }
  // Pins the number itself, so that it cannot shift unnoticed for those who compare against it.
  EXPECT_EQ(40004, NEXA_RET_PARAMETER_IN_CALLBACK);
  EXPECT_EQ("gain,count", fixture_.names());
  EXPECT_FALSE(server_.descriptors.data[1].read_only);
  double gain = 0.0;
  EXPECT_EQ(NEX_RET_OK, nexa_parameter_get_double(&server_, "gain", &gain));
  // The 2.0 comes from the outer set; the nested 5.0 left no trace.
  EXPECT_EQ(2.0, gain);
}

// Reading changes nothing and is open to a callback. The undeclared addition is the exception
// among the functions that change the store: it does not check the guard.
TEST_P(OnChangeTest, ReadingAndUndeclaredAdditionWorkInsideTheCallback)
{
  nex_ret_t read = NEX_RET_ERROR;
  nex_ret_t added = NEX_RET_ERROR;
  judge_.rule = [&](auto, auto) {
      int64_t count = 0;
      read = nexa_parameter_get_int(&server_, "count", &count);
      nex_interfaces__msg__Parameter parameter{};
      char name[] = "late";
      // Data, size and capacity are filled in by hand: four characters, five with the terminator.
      // The buffer is on the stack, so this name must not be released, and the store has to copy
      // it before the callback ends.
      parameter.name = {name, 4u, 5u};
      parameter.value = nexa_parameter_test::bool_value(true);
      added = nexa_add_parameter_undeclared(&server_, &parameter);
      return true;
    };
  ASSERT_EQ(NEX_RET_OK, nexa_parameter_set_double(&server_, "gain", 2.0));
  EXPECT_EQ(NEX_RET_OK, read);
  EXPECT_EQ(NEX_RET_OK, added);
  // The new entry went to the end, so "gain" and "count" kept their places while the outer set was
  // still under way.
  EXPECT_EQ("gain,count,late", fixture_.names());
}

TEST_P(OnChangeTest, ExecuteCallbackAnswersTheVerdictAndRestoresTheGuard)
{
  // Judges by the presence of a new parameter alone, so the calls below get one acceptance and one
  // refusal without touching any value.
  judge_.rule = [](auto, const nex_interfaces__msg__Parameter * new_p) {return new_p != nullptr;};
  const nex_interfaces__msg__Parameter * stored = &server_.parameters.data[0];
  // Either side may be null and is handed to the callback as it is, so a callback has to check
  // before it reads.
  EXPECT_EQ(NEX_RET_OK, nexa_parameter_execute_callback(&server_, nullptr, stored));
  EXPECT_EQ(NEXA_RET_PARAMETER_REJECTED, nexa_parameter_execute_callback(&server_, stored, nullptr));
  EXPECT_FALSE(server_.in_callback);
  // Run from inside a callback, it keeps the outer guard up.
  server_.in_callback = true;
  EXPECT_EQ(NEX_RET_OK, nexa_parameter_execute_callback(&server_, nullptr, stored));
  // The function puts back the state it found instead of simply clearing it. Clearing would open
  // the guarded functions to the rest of the outer callback.
  EXPECT_TRUE(server_.in_callback);
  server_.in_callback = false;
  server_.on_change = nullptr;
  // The same arguments were refused above. Without a callback there is nobody to object, and every
  // change counts as accepted.
  EXPECT_EQ(NEX_RET_OK, nexa_parameter_execute_callback(&server_, stored, nullptr));
}

}  // namespace
