// The five service callbacks on a server's own request and response records,
// called as the executor calls them, in both memory modes.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "memory_server.hpp"

namespace
{

using nexa_parameter_test::bool_value;
using nexa_parameter_test::double_value;
using nexa_parameter_test::int_value;
using nexa_parameter_test::MemoryServer;
using nexa_parameter_test::Mode;
using nexa_parameter_test::put;
using nexa_parameter_test::receive;
using nexa_parameter_test::value_of;

// Writes the texts into the sequence's own records and sets the size last, the way a received
// request would leave it. Nothing is allocated for the sequence, so its capacity limits how many
// names a test can send.
void request_names(zalidl_runtime_c__String__Sequence & names, std::initializer_list<const char *> texts)
{
  // A fatal assertion in a helper returns from the helper alone. The calling test goes on with the
  // old size, so further failures after this one are only its echo.
  ASSERT_LE(texts.size(), names.capacity);
  size_t i = 0;
  for (const char * text : texts) {
    receive(names.data[i++], text);
  }
  names.size = texts.size();
}

// Each test runs once per mode on a fresh server that holds "flag" and then "gain" = 2.5. The
// wrappers pass the server's own request and response records, so a test fills a request, calls
// the wrapper and reads the response in place.
class ReadServicesTest : public ::testing::TestWithParam<Mode>
{
protected:
  void SetUp() override
  {
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a server that
    // was not prepared.
    ASSERT_EQ(NEX_RET_OK, fixture_.prepared());
    // "flag" goes in first and is never given a value here. The tests rely on both facts: listings
    // start with "flag", and it reads as false until a test sets it.
    ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&s_, "flag", NEXA_PARAMETER_BOOL));
    ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&s_, "gain", NEXA_PARAMETER_DOUBLE));
    ASSERT_EQ(NEX_RET_OK, nexa_parameter_set_double(&s_, "gain", 2.5));
  }

  bool low() const {return GetParam() == Mode::kLow;}

  // The server goes in as the third, untyped argument of each service callback, after the request
  // and the response.
  void get() {nexa_parameter_server_get_service_callback(&s_.get_request, &s_.get_response, &s_);}
  void get_types()
  {
    nexa_parameter_server_get_types_service_callback(&s_.get_types_request, &s_.get_types_response, &s_);
  }
  void list() {nexa_parameter_server_list_service_callback(&s_.list_request, &s_.list_response, &s_);}
  void describe()
  {
    nexa_parameter_server_describe_service_callback(&s_.describe_request, &s_.describe_response, &s_);
  }

  // Joins the answered names with commas in the order of the response, so that one comparison
  // checks names, count and order together, for example "flag,gain".
  std::string listed() const
  {
    std::string all;
    const zalidl_runtime_c__String__Sequence & names = s_.list_response.result.names;
    for (size_t i = 0; i < names.size; ++i) {
      // Built from data and size rather than up to the terminator, so a size that does not fit the
      // text shows up in the comparison.
      all += (i == 0 ? "" : ",") + std::string(names.data[i].data, names.data[i].size);
    }
    return all;
  }

  // Must stay declared before s_, because members are initialised in declaration order and s_
  // refers into this object. GetParam() can be used here since gtest sets the parameter before it
  // constructs the test.
  MemoryServer fixture_{GetParam()};
  nexa_parameter_server_t & s_ = fixture_.server;
};

// The name function replaces gtest's numeric suffix. gtest requires the names it returns to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Modes, ReadServicesTest, ::testing::Values(Mode::kNormal, Mode::kLow),
  [](const ::testing::TestParamInfo<Mode> & info) {return nexa_parameter_test::mode_name(info.param);});

TEST_P(ReadServicesTest, GetAnswersEachNameInOrderAndNotSetForUnknownNames)
{
  // The low-memory server is asked for one name per request, so the order of several answers can
  // only be checked in normal mode.
  if (low()) {
    request_names(s_.get_request.names, {"gain"});
    get();
    ASSERT_EQ(1u, s_.get_response.values.size);
    EXPECT_EQ(NEXA_PARAMETER_DOUBLE, s_.get_response.values.data[0].type);
    EXPECT_EQ(2.5, s_.get_response.values.data[0].double_value);
    return;
  }
  // The unknown name stands first on purpose: if it were dropped instead of answered, "gain" would
  // move to index 0 and the checks by index would fail. The request order also differs from the
  // stored order, flag before gain.
  request_names(s_.get_request.names, {"none", "gain", "flag"});
  get();
  ASSERT_EQ(3u, s_.get_response.values.size);
  EXPECT_EQ(NEXA_PARAMETER_NOT_SET, s_.get_response.values.data[0].type);
  EXPECT_EQ(NEXA_PARAMETER_DOUBLE, s_.get_response.values.data[1].type);
  EXPECT_EQ(2.5, s_.get_response.values.data[1].double_value);
  EXPECT_EQ(NEXA_PARAMETER_BOOL, s_.get_response.values.data[2].type);
  EXPECT_FALSE(s_.get_response.values.data[2].bool_value);
}

TEST_P(ReadServicesTest, StoredTypeTheServerDoesNotHandleIsAnsweredAsNotSet)
{
  // The store accepts a type number that the value services cannot carry. Get then answers not
  // set, while get-types still reports the stored number 4 unchanged.
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&s_, "text", 4u));
  request_names(s_.get_request.names, {"text"});
  get();
  ASSERT_EQ(1u, s_.get_response.values.size);
  EXPECT_EQ(NEXA_PARAMETER_NOT_SET, s_.get_response.values.data[0].type);
  request_names(s_.get_types_request.names, {"text"});
  get_types();
  EXPECT_EQ(4u, s_.get_types_response.types.data[0]);
}

// The response record is reused for every request: an answer must carry
// nothing of the one before it in the same place.
TEST_P(ReadServicesTest, EachGetAnswerCarriesOnlyItsOwnValue)
{
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&s_, "count", NEXA_PARAMETER_INT));
  ASSERT_EQ(NEX_RET_OK, nexa_parameter_set_int(&s_, "count", 7));
  ASSERT_EQ(NEX_RET_OK, nexa_parameter_set_bool(&s_, "flag", true));
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&s_, "text", 4u));
  // Pairs a requested name with the type its answer must have. The value expected in each field
  // follows from that type in the checks below.
  struct Case
  {
    const char * name;
    uint8_t type;
  };
  const Case cases[] = {
    {"none", NEXA_PARAMETER_NOT_SET}, {"text", NEXA_PARAMETER_NOT_SET},
    {"flag", NEXA_PARAMETER_BOOL}, {"gain", NEXA_PARAMETER_DOUBLE}, {"count", NEXA_PARAMETER_INT}};
  for (const Case & c : cases) {
    // Each of these leaves a different value field non-zero in the reused record: 2.5 in the
    // double, 7 in the integer, true in the bool. With the five cases that makes 15 pairs,
    // including a name asked for twice running.
    for (const char * before : {"gain", "count", "flag"}) {
      request_names(s_.get_request.names, {before});
      get();
      request_names(s_.get_request.names, {c.name});
      get();
      ASSERT_EQ(1u, s_.get_response.values.size);
      const nex_interfaces__msg__ParameterValue & value = s_.get_response.values.data[0];
      EXPECT_EQ(c.type, value.type) << c.name << " after " << before;
      // Only the field that belongs to the answered type may differ from zero. For "flag" after
      // "count", the bool must be true and the integer must be back to 0 from 7.
      EXPECT_EQ(c.type == NEXA_PARAMETER_BOOL, value.bool_value) << c.name << " after " << before;
      EXPECT_EQ(c.type == NEXA_PARAMETER_INT ? 7 : 0, value.integer_value)
        << c.name << " after " << before;
      EXPECT_EQ(c.type == NEXA_PARAMETER_DOUBLE ? 2.5 : 0.0, value.double_value)
        << c.name << " after " << before;
    }
  }
}

TEST_P(ReadServicesTest, GetTypesAnswersTheStoredTypeOrZero)
{
  // One name fits here, and the unknown one is used. A stored type in this mode is covered by the
  // "text" test above, which expects 4.
  if (low()) {
    request_names(s_.get_types_request.names, {"none"});
    get_types();
    ASSERT_EQ(1u, s_.get_types_response.types.size);
    EXPECT_EQ(0u, s_.get_types_response.types.data[0]);
    return;
  }
  request_names(s_.get_types_request.names, {"gain", "none", "flag"});
  get_types();
  ASSERT_EQ(3u, s_.get_types_response.types.size);
  EXPECT_EQ(NEXA_PARAMETER_DOUBLE, s_.get_types_response.types.data[0]);
  EXPECT_EQ(0u, s_.get_types_response.types.data[1]);
  EXPECT_EQ(NEXA_PARAMETER_BOOL, s_.get_types_response.types.data[2]);
}

TEST_P(ReadServicesTest, MoreNamesThanTheAnswerHoldsGetAnEmptyAnswer)
{
  nexa_parameter_server_t & s = s_;
  // Room for one more name than the answers hold.
  const size_t too_many = s.get_response.values.capacity + 1u;
  zalidl_runtime_c__String__Sequence names{};
  // Nothing here sets names.size, so the test counts on this call leaving it at too_many. With a
  // size of zero the answers would be empty for a different reason.
  ASSERT_TRUE(zalidl_runtime_c__String__Sequence__init(&names, too_many));
  // Copying the sequence struct copies its pointer and not the strings, so all three requests
  // share one array. It is therefore released once, through names, and only after the last call.
  nex_interfaces__srv__GetParameters_Request get_request{names};
  nex_interfaces__srv__GetParameterTypes_Request types_request{names};
  nex_interfaces__srv__DescribeParameters_Request describe_request{names};
  // The sizes start at 1 so that the zeros found afterwards must have been written by the
  // callbacks and are not left from the setup.
  s.get_response.values.size = 1u;
  s.get_types_response.types.size = 1u;
  s.describe_response.descriptors.size = 1u;
  nexa_parameter_server_get_service_callback(&get_request, &s.get_response, &s);
  nexa_parameter_server_get_types_service_callback(&types_request, &s.get_types_response, &s);
  nexa_parameter_server_describe_service_callback(&describe_request, &s.describe_response, &s);
  EXPECT_EQ(0u, s.get_response.values.size);
  EXPECT_EQ(0u, s.get_types_response.types.size);
  EXPECT_EQ(0u, s.describe_response.descriptors.size);
  zalidl_runtime_c__String__Sequence__fini(&names);
}

TEST_P(ReadServicesTest, ListAnswersEveryStoredNameWhateverTheRequest)
{
  list();
  EXPECT_EQ("flag,gain", listed());
  // The request's prefixes and depth are not read; no request at all works.
  s_.list_request.depth = 1u;
  nexa_parameter_server_list_service_callback(nullptr, &s_.list_response, &s_);
  EXPECT_EQ("flag,gain", listed());
  EXPECT_EQ(0u, s_.list_response.result.prefixes.size);
  // Adding appends and deleting closes the gap without reordering: "flag,gain" becomes
  // "flag,gain,count" and then "gain,count".
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&s_, "count", NEXA_PARAMETER_INT));
  ASSERT_EQ(NEX_RET_OK, nexa_delete_parameter(&s_, "flag"));
  list();
  EXPECT_EQ("gain,count", listed());
  // Emptying the store must also bring the size down to zero, since the response still holds the
  // two names of the previous listing.
  ASSERT_EQ(NEX_RET_OK, nexa_delete_parameter(&s_, "gain"));
  ASSERT_EQ(NEX_RET_OK, nexa_delete_parameter(&s_, "count"));
  list();
  EXPECT_EQ(0u, s_.list_response.result.names.size);
}

TEST_P(ReadServicesTest, DescribeAnswersTheStoredDescriptor)
{
  ASSERT_EQ(NEX_RET_OK, nexa_set_parameter_read_only(&s_, "gain", true));
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter_constraint_double(&s_, "gain", 0.0, 5.0, 0.5));
  // Descriptions are added in normal mode only; the low-memory answer is expected to have empty
  // texts in their place.
  if (!low()) {
    ASSERT_EQ(NEX_RET_OK, nexa_add_parameter_description(&s_, "gain", "amplification", "0..5"));
  }
  request_names(s_.describe_request.names, {"gain"});
  describe();
  ASSERT_EQ(1u, s_.describe_response.descriptors.size);
  const nex_interfaces__msg__ParameterDescriptor & d = s_.describe_response.descriptors.data[0];
  EXPECT_STREQ("gain", d.name.data);
  EXPECT_EQ(NEXA_PARAMETER_DOUBLE, d.type);
  EXPECT_TRUE(d.read_only);
  // The constraint was added as a double, so it must appear as one floating point range and leave
  // the integer range empty.
  EXPECT_EQ(1u, d.floating_point_range.size);
  EXPECT_EQ(5.0, d.floating_point_range.data[0].range_end);
  EXPECT_EQ(0u, d.integer_range.size);
  // In low-memory mode the answer's name points into the request record. It changes as soon as the
  // next name is received there, so an answer has to be used before that.
  if (low()) {
    // The name is the request's own text; no description or constraints.
    EXPECT_EQ(s_.describe_request.names.data[0].data, d.name.data);
    EXPECT_EQ(0u, d.description.size);
    EXPECT_EQ(0u, d.additional_constraints.size);
  } else {
    EXPECT_STREQ("amplification", d.description.data);
    EXPECT_STREQ("0..5", d.additional_constraints.data);
  }
}

// Describes "gain" with every field filled that the mode allows, then an unknown name in the same
// record. Without the first call, the checks for empty fields would pass even if the callback
// cleared nothing.
TEST_P(ReadServicesTest, DescribeOfANameNotStoredAnswersTheNameAndNothingElse)
{
  // Left over from an earlier answer in the same record.
  ASSERT_EQ(NEX_RET_OK, nexa_set_parameter_read_only(&s_, "gain", true));
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter_constraint_double(&s_, "gain", 0.0, 5.0, 0.5));
  if (!low()) {
    ASSERT_EQ(NEX_RET_OK, nexa_add_parameter_description(&s_, "gain", "amplification", "0..5"));
  }
  request_names(s_.describe_request.names, {"gain"});
  describe();
  // Only this second answer is checked. The name must be the new one, while type, read-only flag,
  // ranges and texts must all have been reset from those of "gain".
  request_names(s_.describe_request.names, {"unknown"});
  describe();
  ASSERT_EQ(1u, s_.describe_response.descriptors.size);
  const nex_interfaces__msg__ParameterDescriptor & d = s_.describe_response.descriptors.data[0];
  EXPECT_STREQ("unknown", d.name.data);
  EXPECT_EQ(0u, d.type);
  EXPECT_FALSE(d.read_only);
  EXPECT_EQ(0u, d.floating_point_range.size);
  EXPECT_EQ(0u, d.integer_range.size);
  EXPECT_EQ(0u, d.description.size);
  EXPECT_EQ(0u, d.additional_constraints.size);
}

TEST_P(ReadServicesTest, NullArgumentsAreIgnored)
{
  // A marker: finding 3 again at the end shows that the get calls with a null request or a null
  // server left the response alone. The other calls are only checked to return.
  s_.get_response.values.size = 3u;
  nexa_parameter_server_get_service_callback(nullptr, &s_.get_response, &s_);
  nexa_parameter_server_get_service_callback(&s_.get_request, nullptr, &s_);
  nexa_parameter_server_get_service_callback(&s_.get_request, &s_.get_response, nullptr);
  nexa_parameter_server_get_types_service_callback(nullptr, &s_.get_types_response, &s_);
  nexa_parameter_server_describe_service_callback(nullptr, &s_.describe_response, &s_);
  nexa_parameter_server_list_service_callback(&s_.list_request, nullptr, &s_);
  nexa_parameter_server_list_service_callback(&s_.list_request, &s_.list_response, nullptr);
  nexa_parameter_server_set_service_callback(nullptr, &s_.set_response, &s_);
  nexa_parameter_server_set_service_callback(&s_.set_request, &s_.set_response, nullptr);
  EXPECT_EQ(3u, s_.get_response.values.size);
}

// A name too long for its record is skipped on receipt: what the record then
// holds is not the text that was sent, here the previous request's name.
TEST_P(ReadServicesTest, NameWhoseSizeIsNotItsTextsLengthMatchesNothing)
{
  struct Received
  {
    const char * text;
    size_t size;
  };
  // "gain" is stored, so a lookup by text alone would find it in all three cases. The sizes 0 and
  // 2 are shorter than its four characters, and 7 counts past the terminator inside the literal.
  const Received stale[] = {{"gain", 0u}, {"gain", 2u}, {"gain\0xy", 7u}};
  for (const Received & r : stale) {
    // The conversion from r.text stops at the first terminator, so the third case is labelled
    // "gain/7".
    const std::string label = std::string(r.text) + "/" + std::to_string(r.size);
    receive(s_.get_request.names.data[0], r.text, r.size);
    s_.get_request.names.size = 1u;
    get();
    EXPECT_EQ(NEXA_PARAMETER_NOT_SET, s_.get_response.values.data[0].type) << label;

    receive(s_.get_types_request.names.data[0], r.text, r.size);
    s_.get_types_request.names.size = 1u;
    get_types();
    EXPECT_EQ(0u, s_.get_types_response.types.data[0]) << label;

    receive(s_.describe_request.names.data[0], r.text, r.size);
    s_.describe_request.names.size = 1u;
    describe();
    const nex_interfaces__msg__ParameterDescriptor & d = s_.describe_response.descriptors.data[0];
    EXPECT_EQ(0u, d.type) << label;
    // The leftover text must not come back as the described name either, which is why an empty
    // name is expected and not "gain".
    EXPECT_STREQ("", d.name.data) << label;
  }
}

// ---- The set service ----

struct Judge
{
  bool accept = true;
  int calls = 0;
  std::function<void()> inside;
  // Static because the server stores a plain function pointer; the object comes back through the
  // context pointer that the test registers beside it.
  static bool judge(
    const nex_interfaces__msg__Parameter *, const nex_interfaces__msg__Parameter *, void * context)
  {
    Judge & self = *static_cast<Judge *>(context);
    ++self.calls;
    if (self.inside) {
      // Run once: taken out first, since it may judge again from inside.
      const std::function<void()> inside = std::move(self.inside);
      // A moved-from std::function is in an unspecified state, so the member is cleared
      // explicitly. Otherwise a nested call could still find something to run.
      self.inside = nullptr;
      inside();
    }
    return self.accept;
  }
};

// One request and its expected outcome, run on a server of its own. `before` may be null when the
// empty store is what the row needs, but `after` is called without a check, so each row has to
// supply one.
struct SetRow
{
  const char * reply;              // the reason text expected
  bool successful;
  bool allow_undeclared;
  std::function<void(nexa_parameter_server_t &, Judge &)> before;
  const char * name;
  nex_interfaces__msg__ParameterValue value;
  std::function<void(nexa_parameter_server_t &)> after;  // what the store holds then
};

double stored_double(nexa_parameter_server_t & s, const char * name)
{
  // The start value is one that no test stores, so a failed read cannot pass for a real value.
  double value = -1.0;
  EXPECT_EQ(NEX_RET_OK, nexa_parameter_get_double(&s, name, &value)) << name;
  return value;
}

void add_gain(nexa_parameter_server_t & s, Judge &)
{
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&s, "gain", NEXA_PARAMETER_DOUBLE));
  // This direct set is judged as well, because the callback is already registered. Rows that
  // refuse changes therefore clear `accept` only after calling add_gain; in the other order this
  // line would fail.
  ASSERT_EQ(NEX_RET_OK, nexa_parameter_set_double(&s, "gain", 1.0));
}

// 1.0 is the value add_gain stored. The refused rows that send a double ask for 2.0, so a change
// that slipped through would be seen.
void gain_unchanged(nexa_parameter_server_t & s) {EXPECT_EQ(1.0, stored_double(s, "gain"));}

// A range element a row takes away and gives back.
nex_interfaces__msg__IntegerRange * g_taken_range = nullptr;

// A not-set value asks for deletion, and allow_undeclared decides whether an unknown name may be
// created. Deleting an unknown name is answered "Parameter not found" even where creation is
// allowed. An accepted change to a known parameter has an empty reason, while a creation has a
// text although it succeeds.
const SetRow kSetRows[] = {
  {"Read only parameter", false, false,
    [](nexa_parameter_server_t & s, Judge & j) {
      add_gain(s, j);
      ASSERT_EQ(NEX_RET_OK, nexa_set_parameter_read_only(&s, "gain", true));
    },
    "gain", double_value(2.0), gain_unchanged},
  {"Read only parameter", false, false,   // also for a deletion
    [](nexa_parameter_server_t & s, Judge & j) {
      add_gain(s, j);
      ASSERT_EQ(NEX_RET_OK, nexa_set_parameter_read_only(&s, "gain", true));
    },
    "gain", value_of(NEXA_PARAMETER_NOT_SET), gain_unchanged},
  {"Type mismatch", false, false, add_gain, "gain", int_value(2), gain_unchanged},
  {"Rejected by server", false, false,
    [](nexa_parameter_server_t & s, Judge & j) {add_gain(s, j); j.accept = false;},
    "gain", double_value(2.0), gain_unchanged},
  {"Rejected by server", false, false,   // a deletion refused
    [](nexa_parameter_server_t & s, Judge & j) {add_gain(s, j); j.accept = false;},
    "gain", value_of(NEXA_PARAMETER_NOT_SET), gain_unchanged},
  {"Type not supported", false, false, add_gain, "gain", value_of(4u), gain_unchanged},
  {"Set parameter error", false, false,
    [](nexa_parameter_server_t & s, Judge & j) {
      add_gain(s, j);
      // "next" takes index 1, behind "gain" at index 0, so deleting "gain" would have to move it
      // down. With "gain" alone there would be nothing to move and the deletion could not fail
      // this way.
      ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&s, "next", NEXA_PARAMETER_INT));
      // As after a creation whose memory could only partly be had: the
      // entry behind cannot move down, so the deletion cannot be made.
      g_taken_range = s.descriptors.data[1].integer_range.data;
      s.descriptors.data[1].integer_range.data = nullptr;
    },
    "gain", value_of(NEXA_PARAMETER_NOT_SET),
    [](nexa_parameter_server_t & s) {
      // The pointer goes back first, so the record is whole again before the server is taken down.
      // Both entries must still be there, since a deletion that cannot be completed may not remove
      // half of the data.
      s.descriptors.data[1].integer_range.data = g_taken_range;
      gain_unchanged(s);
      EXPECT_EQ(2u, s.parameters.size);
    }},
  {"Parameter not found", false, false, add_gain, "other", double_value(2.0),
    [](nexa_parameter_server_t & s) {EXPECT_EQ(1u, s.parameters.size);}},
  {"Parameter not found", false, true, add_gain, "other", value_of(NEXA_PARAMETER_NOT_SET),
    [](nexa_parameter_server_t & s) {EXPECT_EQ(1u, s.parameters.size);}},
  {"Parameter server is full", false, true,
    [](nexa_parameter_server_t & s, Judge &) {
      // Four entries use up the room that the Server helper below asks for with its 4u. Changing
      // one of the two numbers means changing the other.
      for (const char * name : {"a", "b", "c", "d"}) {
        ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&s, name, NEXA_PARAMETER_INT));
      }
    },
    "other", double_value(2.0), [](nexa_parameter_server_t & s) {EXPECT_EQ(4u, s.parameters.size);}},
  {"New parameter rejected", false, true,
    [](nexa_parameter_server_t &, Judge & j) {j.accept = false;},
    "other", double_value(2.0), [](nexa_parameter_server_t & s) {EXPECT_EQ(0u, s.parameters.size);}},
  {"New parameter added", true, true, nullptr, "other", double_value(2.0),
    [](nexa_parameter_server_t & s) {
      EXPECT_EQ(2.0, stored_double(s, "other"));
      // The new entry takes its type from the value in the request, and it lands at index 0
      // because the store was empty.
      EXPECT_EQ(NEXA_PARAMETER_DOUBLE, s.descriptors.data[0].type);
    }},
  {"New parameter added", true, true,   // stored, though its event cannot go out
    [](nexa_parameter_server_t & s, Judge &) {s.notify_changes = true;},  // no event publisher
    "other", double_value(2.0),
    [](nexa_parameter_server_t & s) {EXPECT_EQ(2.0, stored_double(s, "other"));}},
  {"Add parameter failed", false, true, nullptr, "other", value_of(4u),
    [](nexa_parameter_server_t & s) {EXPECT_EQ(0u, s.parameters.size);}},
  {"Add parameter failed", false, true, nullptr, "", double_value(2.0),   // skipped on receipt
    [](nexa_parameter_server_t & s) {EXPECT_EQ(0u, s.parameters.size);}},
  {"", true, false, add_gain, "gain", double_value(2.0),
    [](nexa_parameter_server_t & s) {EXPECT_EQ(2.0, stored_double(s, "gain"));}},
  {"", true, false, add_gain, "gain", value_of(NEXA_PARAMETER_NOT_SET),
    [](nexa_parameter_server_t & s) {EXPECT_EQ(0u, s.parameters.size);}},
};

class SetServiceTest : public ::testing::TestWithParam<Mode>
{
protected:
  // A server of this test's mode whose on-change callback is `judge`.
  struct Server
  {
    // The server keeps a pointer to `judge`, so the Judge must outlive it; the tests declare it
    // first. EXPECT is used because gtest's fatal assertions cannot be used in a constructor.
    Server(Mode mode, bool allow_undeclared, Judge & judge)
    : fixture(mode, 4u, allow_undeclared), s(fixture.server)
    {
      EXPECT_EQ(NEX_RET_OK, fixture.prepared());
      s.on_change = &Judge::judge;
      s.context = &judge;
    }
    // Fills the server's own set request in place, names and values in the order given. Too many
    // parameters end this helper early with the old size still set.
    void request(std::initializer_list<std::pair<const char *, nex_interfaces__msg__ParameterValue>> parameters)
    {
      ASSERT_LE(parameters.size(), s.set_request.parameters.capacity);
      size_t i = 0;
      for (const auto & p : parameters) {
        receive(s.set_request.parameters.data[i].name, p.first);
        put(s.set_request.parameters.data[i].value, p.second);
        ++i;
      }
      s.set_request.parameters.size = parameters.size();
    }
    void serve() {nexa_parameter_server_set_service_callback(&s.set_request, &s.set_response, &s);}
    // The index is not compared with the size of the results, so the caller has to know that the
    // result exists.
    const nex_interfaces__msg__SetParametersResult & result(size_t i) {return s.set_response.results.data[i];}

    MemoryServer fixture;
    nexa_parameter_server_t & s;
  };
};

INSTANTIATE_TEST_SUITE_P(Modes, SetServiceTest, ::testing::Values(Mode::kNormal, Mode::kLow),
  [](const ::testing::TestParamInfo<Mode> & info) {return nexa_parameter_test::mode_name(info.param);});

TEST_P(SetServiceTest, EachOutcomeHasItsReplyText)
{
  // Each row gets a new Judge and a new Server, so neither a stored parameter nor a refusing
  // verdict carries over to the next row.
  for (const SetRow & row : kSetRows) {
    const std::string label = std::string("\"") + row.reply + "\" for " + row.name;
    Judge judge;
    Server server(GetParam(), row.allow_undeclared, judge);
    nexa_parameter_server_t & s = server.s;
    if (row.before) {
      row.before(s, judge);
    }
    judge.calls = 0;
    server.request({{row.name, row.value}});
    server.serve();
    ASSERT_EQ(1u, s.set_response.results.size) << label;
    EXPECT_EQ(row.successful, server.result(0).successful) << label;
    EXPECT_STREQ(row.reply, server.result(0).reason.data) << label;
    // The size is checked beside the text because the two are stored separately. A reused reason
    // must go back to size 0 for the rows whose reply is empty.
    EXPECT_EQ(strlen(row.reply), server.result(0).reason.size) << label;
    // The flag has to be down again after refused and failed changes as well as after successful
    // ones.
    EXPECT_FALSE(s.in_callback) << label;
    row.after(s);
  }
}

TEST_P(SetServiceTest, EachParameterIsHandledOnItsOwnInOrder)
{
  if (GetParam() == Mode::kLow) {
    GTEST_SKIP() << "one parameter per request in low-memory mode";
  }
  Judge judge;
  Server server(GetParam(), true, judge);
  nexa_parameter_server_t & s = server.s;
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&s, "a", NEXA_PARAMETER_INT));
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&s, "b", NEXA_PARAMETER_BOOL));
  // Delete "a", fail a mismatch, add "c", then find "a" gone.
  server.request({{"a", value_of(NEXA_PARAMETER_NOT_SET)}, {"b", int_value(1)},
    {"c", bool_value(true)}, {"a", int_value(2)}});
  server.serve();
  ASSERT_EQ(4u, s.set_response.results.size);
  EXPECT_TRUE(server.result(0).successful);
  EXPECT_STREQ("Type mismatch", server.result(1).reason.data);
  EXPECT_STREQ("New parameter added", server.result(2).reason.data);
  EXPECT_STREQ("New parameter added", server.result(3).reason.data);
  EXPECT_EQ("b,c,a", server.fixture.names());
  // The mismatch is turned down before the callback is asked, and the two direct additions above
  // are not judged either.
  EXPECT_EQ(3, judge.calls);  // the deletion and both additions
}

TEST_P(SetServiceTest, MoreParametersThanResultsGetNoResults)
{
  Judge judge;
  Server server(GetParam(), true, judge);
  nexa_parameter_server_t & s = server.s;
  nex_interfaces__srv__SetParameters_Request request{};
  ASSERT_TRUE(nex_interfaces__msg__Parameter__Sequence__init(
    &request.parameters, s.set_response.results.capacity + 1u));
  // Starts at 1 so that the zero below is the callback's own doing. The request is refused as a
  // whole: it is not handled up to the number of results that fit.
  s.set_response.results.size = 1u;
  nexa_parameter_server_set_service_callback(&request, &s.set_response, &s);
  EXPECT_EQ(0u, s.set_response.results.size);
  EXPECT_EQ(0u, s.parameters.size);
  nex_interfaces__msg__Parameter__Sequence__fini(&request.parameters);
}

// The set service runs inside the executor's spin; an on-change callback that
// spins the executor itself lets a second request in while it judges.
TEST_P(SetServiceTest, ChangeRequestedWhileTheCallbackRunsIsRejectedAndChangesNothing)
{
  Judge judge;
  Server server(GetParam(), true, judge);
  nexa_parameter_server_t & s = server.s;
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&s, "gain", NEXA_PARAMETER_DOUBLE));
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&s, "count", NEXA_PARAMETER_INT));
  struct Inner
  {
    const char * name;
    nex_interfaces__msg__ParameterValue value;
    const char * reply;
  };
  // A set, a deletion and an addition, each of which would be accepted by the Judge if it were
  // asked. An existing parameter and a new one have different refusal texts.
  const Inner inner[] = {
    {"count", int_value(5), "Rejected by server"},
    {"count", value_of(NEXA_PARAMETER_NOT_SET), "Rejected by server"},
    {"other", bool_value(true), "New parameter rejected"},
  };
  for (const Inner & i : inner) {
    nex_interfaces__srv__SetParameters_Request request{};
    nex_interfaces__srv__SetParameters_Response response{};
    ASSERT_TRUE(nex_interfaces__msg__Parameter__Sequence__init(&request.parameters, 1u));
    ASSERT_TRUE(nex_interfaces__msg__SetParametersResult__Sequence__init(&response.results, 1u));
    ASSERT_TRUE(zalidl_runtime_c__String__assign(&request.parameters.data[0].name, i.name));
    put(request.parameters.data[0].value, i.value);
    ASSERT_TRUE(nexa_parameter_descriptor_initialize_string(&response.results.data[0].reason));
    judge.calls = 0;
    // Captures the request and response by reference, which holds because the set on the next line
    // runs the action before it returns and both records live until the end of this pass.
    judge.inside = [&] {nexa_parameter_server_set_service_callback(&request, &response, &s);};
    // The outer change is a direct set, not a service call, and it must still succeed although the
    // request nested in it is turned down.
    ASSERT_EQ(NEX_RET_OK, nexa_parameter_set_double(&s, "gain", 3.0));
    EXPECT_EQ(1, judge.calls) << i.reply;  // only the outer change was judged
    ASSERT_EQ(1u, response.results.size);
    EXPECT_FALSE(response.results.data[0].successful) << i.reply;
    EXPECT_STREQ(i.reply, response.results.data[0].reason.data);
    // Unchanged names rule out both the nested deletion and the nested addition. The count read
    // below must still be its initial 0, where an accepted set would have left 5.
    EXPECT_EQ("gain,count", server.fixture.names());
    int64_t count = -1;
    EXPECT_EQ(NEX_RET_OK, nexa_parameter_get_int(&s, "count", &count));
    EXPECT_EQ(0, count);
    EXPECT_FALSE(s.in_callback);
    nex_interfaces__msg__Parameter__Sequence__fini(&request.parameters);
    nex_interfaces__msg__SetParametersResult__Sequence__fini(&response.results);
  }
}

TEST_P(SetServiceTest, NameWhoseSizeIsNotItsTextsLengthIsNeverSetNorAdded)
{
  Judge judge;
  Server server(GetParam(), true, judge);
  nexa_parameter_server_t & s = server.s;
  ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&s, "gain", NEXA_PARAMETER_DOUBLE));
  // The record still holds the previous request's name, but the name that
  // came was skipped.
  receive(s.set_request.parameters.data[0].name, "gain", 0u);
  put(s.set_request.parameters.data[0].value, double_value(9.0));
  s.set_request.parameters.size = 1u;
  judge.calls = 0;
  // The name is not matched to "gain", so the request takes the path for undeclared parameters and
  // fails there, before the callback is asked.
  server.serve();
  EXPECT_FALSE(server.result(0).successful);
  EXPECT_STREQ("Add parameter failed", server.result(0).reason.data);
  EXPECT_EQ(0, judge.calls);
  // The stored value would be 9.0 if the leftover text had been matched. The names check below
  // shows that no second entry was made either.
  EXPECT_EQ(0.0, stored_double(s, "gain"));
  EXPECT_EQ("gain", server.fixture.names());
}

}  // namespace
