// The message memory walk: sizes, rules, heap and static creation, destroy,
// refused inputs. Generated records come from the test interface package with
// every field kind; kinds that no generated member has use hand-made records.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "builtin_interfaces/msg/time.h"
#include "builtin_interfaces/msg/time__type_support_introspection.h"
#include "handmade_type.hpp"
#include "marl/marl.h"
#include "pixo_utilities/memory.h"
#include "zal_testing/counting_allocator.hpp"
#include "zal_testing/default_allocator_scope.hpp"
#include "zalidl_runtime/primitives_sequence.h"
#include "zalidl_runtime/string.h"
#include "zalidl_runtime/u16string.h"
#include "zalidl_test_interfaces/msg/all_kinds.h"
#include "zalidl_test_interfaces/msg/all_kinds__type_support_introspection.h"
#include "zalidl_test_interfaces/msg/defaults.h"
#include "zalidl_test_interfaces/msg/defaults__type_support_daxwire.h"
#include "zalidl_test_interfaces/msg/defaults__type_support_introspection.h"
#include "zalidl_test_interfaces/msg/notes.h"
#include "zalidl_test_interfaces/msg/notes__type_support_daxwire.h"
#include "zalidl_test_interfaces/msg/notes__type_support_introspection.h"
#include "zalidl_test_interfaces/msg/wide.h"
#include "zalidl_test_interfaces/msg/wide__type_support_introspection.h"
#include "zalidl_typesupport_daxwire_c/message_type_support.h"

namespace
{

using pixo_utilities_test::HandmadeType;
using pixo_utilities_test::make_member;
using pixo_utilities_test::MemberShape;
using pixo_utilities_test::unbounded_sequence;
using AllKinds = zalidl_test_interfaces__msg__AllKinds;
using Defaults = zalidl_test_interfaces__msg__Defaults;
using Conf = pixo_utilities_memory_conf_t;
using Rule = pixo_utilities_memory_rule_t;

// The walk reads member descriptions from the introspection form, so this handle goes to the
// sizing, create and destroy calls.
const zalidl_message_type_support_t * all_kinds_type()
{
  return zalidl_typesupport_introspection_c__get_message_type_support_handle__zalidl_test_interfaces__msg__AllKinds();
}

const zalidl_message_type_support_t * defaults_type()
{
  return zalidl_typesupport_introspection_c__get_message_type_support_handle__zalidl_test_interfaces__msg__Defaults();
}

// Same record type as defaults_type(), but in the form that carries the serialize and deserialize
// callbacks. The tests pass it to send_through_the_wire, not to the memory functions.
const zalidl_message_type_support_t * defaults_wire_type()
{
  return zalidl_typesupport_daxwire_c__get_message_type_support_handle__zalidl_test_interfaces__msg__Defaults();
}

// The result borrows both arguments: it keeps the address of the rule array and of the allocator.
// A non-empty rule vector must therefore be a named object that outlives the Conf. A temporary
// `{}` is fine, because an empty vector is stored as a null pointer with a count of 0.
Conf conf_with(const std::vector<Rule> & rules, const corva_allocator_t * allocator = nullptr)
{
  Conf conf{};
  conf.rules = rules.empty() ? nullptr : rules.data();
  conf.n_rules = rules.size();
  conf.allocator = allocator;
  return conf;
}

// A size of 0 gives true without reading `data`, which the case with a sequence rule of 0 relies
// on.
bool all_zero(const void * data, size_t size)
{
  const uint8_t * bytes = static_cast<const uint8_t *>(data);
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) {
      return false;
    }
  }
  return true;
}

bool aligned(const void * pointer, size_t alignment)
{
  return reinterpret_cast<uintptr_t>(pointer) % alignment == 0;
}

// ---- One member: the figures of each kind ----

struct OneMemberCase
{
  const char * label;
  uint8_t type_id;
  MemberShape shape;
  std::vector<Rule> rules;
  // Sum of the bytes the blocks ask for, without rounding: a string of bound 22 counts 22 + 1 =
  // 23.
  size_t dynamic_size;
  // The same blocks when carved from one buffer, where each takes a multiple of 4 bytes: 23
  // becomes 24, 2 becomes 4 and 10 becomes 12.
  size_t static_size;
  size_t capacity;  // of the member after create; 0 with data null: no block
  // Kept apart from the capacity because capacity 0 is ambiguous: a sequence with a rule of 0
  // still gets a non-null data pointer, while a plain wide string or a fixed array of numbers
  // keeps a null one.
  bool gets_block;
};

// Runs each kind through both ways of creation with one table of figures. With no bound and no
// rule a string gets 20 bytes and a sequence 5 elements. A bound replaces these defaults, and a
// rule replaces the bound even when it is larger, as 30 over 22 or 10 over 3.
TEST(MessageMemory, OneMemberOfEachKindGetsItsSizeAndCapacity)
{
  // The third field makes this a sequence of at most 3 elements. With false there, as in the int16
  // case below, the same 3 means a fixed array, whose elements lie in the record itself and need
  // no block.
  const MemberShape bounded3{true, 3, true, 0};
  const OneMemberCase cases[] = {
    {"plain string", ZALIDL_FIELD_TYPE_STRING, {}, {}, 20, 20, 20, true},
    {"string of bound 22 and its terminator", ZALIDL_FIELD_TYPE_STRING, {false, 0, false, 22}, {},
      23, 24, 23, true},
    {"string of bound 1", ZALIDL_FIELD_TYPE_STRING, {false, 0, false, 1}, {}, 2, 4, 2, true},
    {"string with a rule of 5", ZALIDL_FIELD_TYPE_STRING, {}, {{"member", 5}}, 5, 8, 5, true},
    {"bound overridden by a rule", ZALIDL_FIELD_TYPE_STRING, {false, 0, false, 22},
      {{"member.", 30}}, 30, 32, 30, true},
    {"float64 sequence", ZALIDL_FIELD_TYPE_FLOAT64, unbounded_sequence(), {}, 40, 40, 5, true},
    {"bounded sequence of 3", ZALIDL_FIELD_TYPE_INT32, bounded3, {}, 12, 12, 3, true},
    {"bounded sequence with a rule of 10", ZALIDL_FIELD_TYPE_INT32, bounded3, {{"member", 10}},
      40, 40, 10, true},
    {"long double sequence", ZALIDL_FIELD_TYPE_LONG_DOUBLE, unbounded_sequence(), {},
      5 * sizeof(long double), 5 * sizeof(long double), 5, true},
    {"wchar sequence", ZALIDL_FIELD_TYPE_WCHAR, unbounded_sequence(), {}, 10, 12, 5, true},
    {"wide-string sequence", ZALIDL_FIELD_TYPE_WSTRING, unbounded_sequence(), {},
      5 * sizeof(zalidl_runtime_c__U16String), 5 * sizeof(zalidl_runtime_c__U16String), 5, true},
    {"sequence with a rule of 0", ZALIDL_FIELD_TYPE_FLOAT64, unbounded_sequence(),
      {{"member", 0}}, 0, 0, 0, true},
    {"plain wide string", ZALIDL_FIELD_TYPE_WSTRING, {}, {}, 0, 0, 0, false},
    {"fixed array of int16", ZALIDL_FIELD_TYPE_INT16, {true, 3, false, 0}, {}, 0, 0, 0, false},
  };
  for (const OneMemberCase & c : cases) {
    SCOPED_TRACE(c.label);
    // Every kind of member here is a data, size, capacity record.
    HandmadeType type("One", sizeof(zalidl_runtime_c__String),
      {make_member("member", c.type_id, 0, c.shape)});
    // A fresh allocator for each case keeps `live` from carrying over, so a leak is reported under
    // the label of the case that caused it.
    zal_testing::CountingAllocator counting;
    const corva_allocator_t allocator = counting.allocator();
    const Conf conf = conf_with(c.rules, &allocator);
    EXPECT_EQ(pixo_utilities_get_dynamic_size(type.handle(), conf), c.dynamic_size);
    EXPECT_EQ(pixo_utilities_get_static_size(type.handle(), conf), c.static_size);

    zalidl_runtime_c__String record;
    // Filled with a non-zero pattern so that the null pointer, size and capacity checked below can
    // come only from create, not from memory that happened to be zero.
    memset(&record, 0xAB, sizeof(record));
    ASSERT_TRUE(pixo_utilities_create_message_memory(type.handle(), &record, conf));
    EXPECT_EQ(record.data != nullptr, c.gets_block);
    EXPECT_EQ(record.size, 0u);
    EXPECT_EQ(record.capacity, c.capacity);
    if (record.data != nullptr) {
      EXPECT_TRUE(all_zero(record.data, c.dynamic_size));
    }
    EXPECT_TRUE(pixo_utilities_destroy_message_memory(type.handle(), &record, conf));
    EXPECT_EQ(counting.live, 0);

    // 16-byte alignment satisfies the strictest element in the table, long double. The largest
    // case on a 64-bit target is five wide-string records, 5 * 24 = 120 bytes, so 256 leaves room.
    alignas(16) uint8_t buffer[256];
    ASSERT_LE(c.static_size, sizeof(buffer));
    // The buffer length passed is exactly the expected static size, so a walk that carved more
    // than it had counted would fail here. No destroy follows: the block lies in `buffer` and was
    // not taken from the allocator.
    ASSERT_TRUE(pixo_utilities_create_static_message_memory(
        type.handle(), &record, buffer, c.static_size, conf));
    EXPECT_EQ(record.data, c.gets_block ? static_cast<void *>(buffer) : nullptr);
    EXPECT_EQ(record.capacity, c.capacity);
  }
}

// ---- Rules ----

struct RuleCase
{
  std::vector<Rule> rules;
  size_t leaf_name;        // capacity of leaf.name
  size_t text_seq;         // capacity of text_seq (strings)
  size_t text_seq_string;  // capacity of each of its strings
  size_t leaf_seq_name;    // capacity of the name of every leaf_seq element
  size_t i32_seq;          // capacity of the bounded sequence int32[<=3]
};

// Each row changes one setting and repeats the default figures in the other columns, so a rule
// that spills over to an unrelated member shows up as well.
TEST(MessageMemory, RulesNameMembersByTheirDottedPath)
{
  // What the rows pin down: a path must start at the outermost record ("name" alone does not reach
  // leaf.name), one trailing dot makes no difference, and of two equal rules the first wins (7,
  // not 9). ".data" after a string sequence names its strings rather than its element count, and a
  // path through a message sequence has no index, so "leaf_seq.name" sets the name in every
  // element.
  const RuleCase cases[] = {
    {{}, 20, 5, 20, 20, 3},
    {{{"leaf.name", 7}}, 7, 5, 20, 20, 3},
    {{{"leaf.name.", 7}}, 7, 5, 20, 20, 3},
    {{{"name", 7}}, 20, 5, 20, 20, 3},
    {{{"leaf", 7}}, 20, 5, 20, 20, 3},
    {{{"leaf.name", 7}, {"leaf.name", 9}}, 7, 5, 20, 20, 3},
    {{{"text_seq", 2}}, 20, 2, 20, 20, 3},
    {{{"text_seq.data", 9}}, 20, 5, 9, 20, 3},
    {{{"text_seq.data.anything", 9}}, 20, 5, 9, 20, 3},
    {{{"text_seq.", 2}, {"text_seq.data", 3}}, 20, 2, 3, 20, 3},
    {{{"leaf_seq.name", 4}}, 20, 5, 20, 4, 3},
    {{{"i32_seq", 10}}, 20, 5, 20, 20, 10},
  };
  for (const RuleCase & c : cases) {
    // The first row has no rules, so its label must not read rules[0].
    SCOPED_TRACE(c.rules.empty() ? std::string("no rule") : std::string(c.rules[0].rule));
    const Conf conf = conf_with(c.rules);
    AllKinds msg;
    ASSERT_TRUE(pixo_utilities_create_message_memory(all_kinds_type(), &msg, conf));
    EXPECT_EQ(msg.leaf.name.capacity, c.leaf_name);
    EXPECT_EQ(msg.text_seq.capacity, c.text_seq);
    // The loop runs to the capacity because the size is 0 after create. Elements beyond the size
    // already have their own blocks, ready to be filled.
    for (size_t i = 0; i < msg.text_seq.capacity; ++i) {
      EXPECT_EQ(msg.text_seq.data[i].capacity, c.text_seq_string);
    }
    // No row names "leaf_seq" itself, so its element count stays at the default even where the
    // rule for its names applies. The assertion is fatal because the loop below depends on the
    // array.
    ASSERT_EQ(msg.leaf_seq.capacity, 5u);
    for (size_t i = 0; i < msg.leaf_seq.capacity; ++i) {
      EXPECT_EQ(msg.leaf_seq.data[i].name.capacity, c.leaf_seq_name);
    }
    EXPECT_EQ(msg.i32_seq.capacity, c.i32_seq);
    EXPECT_TRUE(pixo_utilities_destroy_message_memory(all_kinds_type(), &msg, conf));
  }
}

// The path buffer is sized from this figure: "bounded_leaf_seq." has 17 characters and "name." has
// 5, which gives 22. The dot after each name counts, the terminator does not, so a caller adds 1
// for it.
TEST(MessageMemory, LongestMemberPathCoversNestedNames)
{
  // "bounded_leaf_seq." followed by Leaf's "name.".
  EXPECT_EQ(get_longest_member_name(zalidl_typesupport_introspection_c__message_members_of(
      all_kinds_type())), 22u);
  EXPECT_EQ(get_longest_member_name(nullptr), 0u);
}

// ---- What create gives ----

TEST(MessageMemory, CreateZeroesTheRecordAndGivesEveryStringItsRoom)
{
  AllKinds msg;
  // Without this fill the checks for zero below could pass on stack memory that was zero by
  // chance, even if create left plain members such as i64 alone.
  memset(&msg, 0xAB, sizeof(msg));
  ASSERT_TRUE(pixo_utilities_create_message_memory(all_kinds_type(), &msg, Conf{}));
  EXPECT_EQ(msg.i64, 0);
  EXPECT_EQ(msg.stamp.sec, 0);
  EXPECT_EQ(msg.doubles[1], 0.0);
  EXPECT_STREQ(msg.text.data, "");
  EXPECT_EQ(msg.text.capacity, 20u);
  // A bounded string holds its bound and the terminator.
  EXPECT_EQ(msg.short_text.capacity, 6u);
  // Every element of a fixed array of strings gets the same room.
  for (const zalidl_runtime_c__String & text : msg.texts) {
    EXPECT_STREQ(text.data, "");
    EXPECT_EQ(text.capacity, 20u);
  }
  for (const zalidl_runtime_c__String & text : msg.short_texts) {
    EXPECT_STREQ(text.data, "");
    // The bound here is 3, plus one byte for the terminator.
    EXPECT_EQ(text.capacity, 4u);
  }
  // Equal capacities could also come from elements sharing one block, in which case writing one
  // string would change the other. Different addresses rule that out.
  EXPECT_NE(msg.texts[0].data, msg.texts[1].data);
  // So does every element of a fixed array of messages.
  for (const zalidl_test_interfaces__msg__Leaf & leaf : msg.leaves) {
    EXPECT_STREQ(leaf.name.data, "");
    EXPECT_EQ(leaf.name.capacity, 20u);
  }
  EXPECT_EQ(msg.u64_seq.size, 0u);
  EXPECT_EQ(msg.u64_seq.capacity, 5u);
  // A bounded sequence takes its own bound as its capacity instead of the default of 5, here and
  // for the two bounded sequences below.
  EXPECT_EQ(msg.byte_seq.capacity, 4u);
  EXPECT_EQ(msg.short_text_seq.capacity, 3u);
  // Two limits act on this member: 3 elements from the sequence bound, and 3 bytes in each string
  // from a string bound of 2 plus the terminator.
  EXPECT_EQ(msg.short_text_seq.data[2].capacity, 3u);
  EXPECT_EQ(msg.bounded_leaf_seq.capacity, 2u);
  EXPECT_EQ(msg.bounded_leaf_seq.data[1].name.capacity, 20u);
  EXPECT_TRUE(pixo_utilities_destroy_message_memory(all_kinds_type(), &msg, Conf{}));

  // Wide strings: a plain one gets nothing, a sequence gets zero records.
  const zalidl_message_type_support_t * wide_type =
    zalidl_typesupport_introspection_c__get_message_type_support_handle__zalidl_test_interfaces__msg__Wide();
  // Of the three wide-string members only `many` adds to the size, with 5 records. `text` and
  // `pair` add nothing, in line with the null pointers checked below.
  EXPECT_EQ(pixo_utilities_get_dynamic_size(wide_type, Conf{}), 5 * sizeof(zalidl_runtime_c__U16String));
  zalidl_test_interfaces__msg__Wide wide;
  ASSERT_TRUE(pixo_utilities_create_message_memory(wide_type, &wide, Conf{}));
  EXPECT_EQ(wide.text.data, nullptr);
  EXPECT_EQ(wide.pair[0].data, nullptr);
  ASSERT_EQ(wide.many.capacity, 5u);
  // The array elements are themselves wide-string records, and zeroed ones are empty strings with
  // no block of their own. Leftover bytes there would look like pointers and capacities.
  EXPECT_TRUE(all_zero(wide.many.data, 5 * sizeof(zalidl_runtime_c__U16String)));
  EXPECT_TRUE(pixo_utilities_destroy_message_memory(wide_type, &wide, Conf{}));
}

TEST(MessageMemory, FixedArrayOfStringsGivesEveryElementTheSameRoom)
{
  struct ThreeTexts
  {
    zalidl_runtime_c__String texts[3];
  };
  struct ArrayCase
  {
    const char * label;
    MemberShape shape;
    std::vector<Rule> rules;
    size_t capacity;      // of each element
    // The capacity rounded up to a multiple of 4. It differs from the capacity only in the last
    // case, where 5 usable bytes occupy 8.
    size_t carved_bytes;  // of each element in a static buffer
  };
  const ArrayCase cases[] = {
    {"string[3]", {true, 3, false, 0}, {}, 20, 20},
    {"string<=7[3]", {true, 3, false, 7}, {}, 8, 8},
    {"string[3] with a rule of 5", {true, 3, false, 0}, {{"texts", 5}}, 5, 8},
  };
  for (const ArrayCase & c : cases) {
    SCOPED_TRACE(c.label);
    HandmadeType type("ThreeTexts", sizeof(ThreeTexts),
      {make_member("texts", ZALIDL_FIELD_TYPE_STRING, 0, c.shape)});
    zal_testing::CountingAllocator counting;
    const corva_allocator_t allocator = counting.allocator();
    const Conf conf = conf_with(c.rules, &allocator);
    // Each element is counted on its own: with the rule of 5 the heap needs 3 * 5 = 15 bytes and
    // the static buffer 3 * 8 = 24.
    EXPECT_EQ(pixo_utilities_get_dynamic_size(type.handle(), conf), 3 * c.capacity);
    EXPECT_EQ(pixo_utilities_get_static_size(type.handle(), conf), 3 * c.carved_bytes);

    ThreeTexts record;
    memset(&record, 0xAB, sizeof(record));
    ASSERT_TRUE(pixo_utilities_create_message_memory(type.handle(), &record, conf));
    // One block per element, not one block shared by the array.
    EXPECT_EQ(counting.live, 3);
    for (const zalidl_runtime_c__String & text : record.texts) {
      ASSERT_NE(text.data, nullptr);
      EXPECT_EQ(text.size, 0u);
      EXPECT_EQ(text.capacity, c.capacity);
      EXPECT_TRUE(all_zero(text.data, c.capacity));
    }
    EXPECT_TRUE(pixo_utilities_destroy_message_memory(type.handle(), &record, conf));
    EXPECT_EQ(counting.live, 0);
    // Destroy leaves the whole record zero, so no pointer to a freed block remains in it.
    EXPECT_TRUE(all_zero(&record, sizeof(record)));

    // A failed element ends the record: the elements after it stay zero.
    counting.fail_after(1);
    // The first allocation succeeds and the second is made to fail, so create returns false with
    // one string block in place.
    EXPECT_FALSE(pixo_utilities_create_message_memory(type.handle(), &record, conf));
    // Switches the injected failure off, so that it cannot strike in a later step that uses the
    // same allocator.
    counting.fail_at = -1;
    EXPECT_NE(record.texts[0].data, nullptr);
    EXPECT_EQ(record.texts[1].data, nullptr);
    // The injected failure hits a single allocation, so a third one would have worked. Null here
    // shows that create stopped at the failed element rather than skipping over it.
    EXPECT_EQ(record.texts[2].data, nullptr);
    // False reports that blocks the configuration calls for were missing. The block that does
    // exist is still freed, as the count of 0 below shows.
    EXPECT_FALSE(pixo_utilities_destroy_message_memory(type.handle(), &record, conf));
    EXPECT_EQ(counting.live, 0);

    alignas(16) uint8_t buffer[64];
    // The record is used again without clearing it: create zeroes it first. The largest case needs
    // 3 * 20 = 60 of the 64 bytes.
    ASSERT_TRUE(pixo_utilities_create_static_message_memory(
        type.handle(), &record, buffer, 3 * c.carved_bytes, conf));
    // Elements are carved in index order with no gaps beyond the rounding: with the rule of 5 they
    // start at offsets 0, 8 and 16, although each reports a capacity of 5.
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(record.texts[i].data, reinterpret_cast<char *>(buffer + i * c.carved_bytes));
      EXPECT_EQ(record.texts[i].capacity, c.capacity);
    }
  }
}

// ---- What a created record can receive ----

// The reader refuses a string longer than its room; a record made by create
// must take every value its type allows. Writes `sent` with the type's XRCE
// CDR type support and reads it back into `received`.
void send_through_the_wire(
  const zalidl_message_type_support_t * wire_type, const void * sent, void * received)
{
  const zalidl_daxwire_message_callbacks_t * callbacks = zalidl_daxwire_message_callbacks_of(wire_type);
  // A fatal assertion returns from this helper only, and the calling test goes on. The callers'
  // own comparisons of the received record then report the failure too.
  ASSERT_NE(callbacks, nullptr);
  std::vector<uint8_t> bytes(callbacks->get_serialized_size(sent));
  marl_buffer_t cdr;
  marl_init_buffer(&cdr, bytes.data(), bytes.size());
  ASSERT_TRUE(callbacks->cdr_serialize(sent, &cdr));
  // Writing has moved the buffer's position to the end, so the same bytes are wrapped again to
  // read from the first one.
  marl_init_buffer(&cdr, bytes.data(), bytes.size());
  EXPECT_TRUE(callbacks->cdr_deserialize(&cdr, received));
}

TEST(MessageMemory, CreatedRecordReceivesStringsOfTheirFullBound)
{
  Defaults sent;
  ASSERT_TRUE(zalidl_test_interfaces__msg__Defaults__init(&sent));
  // Four characters fill the bound completely. With the terminator they need 5 bytes, exactly the
  // capacity create gives to a string of bound 4, so a room one byte short would make the read
  // fail.
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&sent.bounded, "abcd"));  // string<=4
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&sent.words[1], "second"));  // string[2]

  Defaults received;
  ASSERT_TRUE(pixo_utilities_create_message_memory(defaults_type(), &received, Conf{}));
  send_through_the_wire(defaults_wire_type(), &sent, &received);
  EXPECT_STREQ(received.bounded.data, "abcd");
  // Nothing in the test assigns words[0]. The text is the default that init put into the sent
  // record, and it must replace the empty string that create left here.
  EXPECT_STREQ(received.words[0].data, "one");
  EXPECT_STREQ(received.words[1].data, "second");
  EXPECT_TRUE(pixo_utilities_destroy_message_memory(defaults_type(), &received, Conf{}));
  // The two records have different owners: `sent` got its strings from the generated init and the
  // runtime's assign, so the generated fini releases it, while `received` came from create and
  // goes back through destroy.
  zalidl_test_interfaces__msg__Defaults__fini(&sent);
}

TEST(MessageMemory, CreatedRecordReceivesEveryElementOfAFixedArrayOfMessages)
{
  const zalidl_message_type_support_t * notes_type =
    zalidl_typesupport_introspection_c__get_message_type_support_handle__zalidl_test_interfaces__msg__Notes();
  zalidl_test_interfaces__msg__Notes sent;
  ASSERT_TRUE(zalidl_test_interfaces__msg__Notes__init(&sent));
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&sent.pair[0].text, "first"));  // Note[2]
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&sent.pair[1].text, "second"));
  // A plain number in the second element checks that the reader keeps its place after that
  // element's string.
  sent.pair[1].tag = 2;

  zalidl_test_interfaces__msg__Notes received;
  ASSERT_TRUE(pixo_utilities_create_message_memory(notes_type, &received, Conf{}));
  send_through_the_wire(
    zalidl_typesupport_daxwire_c__get_message_type_support_handle__zalidl_test_interfaces__msg__Notes(),
    &sent, &received);
  EXPECT_STREQ(received.pair[0].text.data, "first");
  EXPECT_STREQ(received.pair[1].text.data, "second");
  EXPECT_EQ(received.pair[1].tag, 2);
  EXPECT_TRUE(pixo_utilities_destroy_message_memory(notes_type, &received, Conf{}));
  zalidl_test_interfaces__msg__Notes__fini(&sent);
}

TEST(MessageMemory, TypeWithoutStringsOrSequencesNeedsNoMemory)
{
  const zalidl_message_type_support_t * time_type =
    zalidl_typesupport_introspection_c__get_message_type_support_handle__builtin_interfaces__msg__Time();
  EXPECT_EQ(pixo_utilities_get_dynamic_size(time_type, Conf{}), 0u);
  // A size of 0 is a valid answer here, while the refused inputs further down give 0 as well. The
  // figure alone does not tell the two apart; the result of create does.
  EXPECT_EQ(pixo_utilities_get_static_size(time_type, Conf{}), 0u);
  // Non-zero fields make the zeroing visible even for a record that gets no block. They are set
  // again before the static creation for the same reason.
  builtin_interfaces__msg__Time stamp{5, 6};
  EXPECT_TRUE(pixo_utilities_create_message_memory(time_type, &stamp, Conf{}));
  EXPECT_TRUE(all_zero(&stamp, sizeof(stamp)));
  stamp = builtin_interfaces__msg__Time{5, 6};
  // A null buffer is accepted because nothing has to be carved. The same null is refused when the
  // type needs memory, as the "no buffer" case of a later test shows.
  EXPECT_TRUE(pixo_utilities_create_static_message_memory(time_type, &stamp, nullptr, 0, Conf{}));
  EXPECT_TRUE(all_zero(&stamp, sizeof(stamp)));
}

// ---- Static carving ----

// The figures of the record with every field kind, on a 64-bit target where a
// string or sequence record takes 24 bytes. Packing blocks at 4 bytes alone
// would give 924 static bytes; the five 8-aligned arrays that follow a block
// ending off an 8-byte boundary (u64_seq, f64_seq, short_text_seq, leaf_seq,
// bounded_leaf_seq) add 4 bytes each.
TEST(MessageMemory, StaticSizeCountsTheAlignmentPadding)
{
  if (sizeof(zalidl_runtime_c__String) != 24 || sizeof(zalidl_test_interfaces__msg__Leaf) != 32) {
    GTEST_SKIP() << "the figures are those of 64-bit records";
  }
  // The unpadded sum. Rounding each block up to 4 bytes adds 13 and gives 924, and the five
  // alignment gaps of 4 bytes each add 20, which gives the 944 below.
  EXPECT_EQ(pixo_utilities_get_dynamic_size(all_kinds_type(), Conf{}), 911u);
  EXPECT_EQ(pixo_utilities_get_static_size(all_kinds_type(), Conf{}), 944u);

  // A long double array after a 20-byte string starts 16-aligned.
  struct StringThenLongDoubles
  {
    zalidl_runtime_c__String text;
    zalidl_runtime_c__long_double__Sequence values;
  };
  HandmadeType type("StringThenLongDoubles", sizeof(StringThenLongDoubles), {
    make_member("text", ZALIDL_FIELD_TYPE_STRING, offsetof(StringThenLongDoubles, text)),
    make_member("values", ZALIDL_FIELD_TYPE_LONG_DOUBLE, offsetof(StringThenLongDoubles, values),
      unbounded_sequence())});
  // The string takes bytes 0 to 19 and the next multiple of 16 is 32, so 12 bytes of padding come
  // before the array. With a 16-byte long double the total is 32 + 80 = 112.
  EXPECT_EQ(pixo_utilities_get_static_size(type.handle(), Conf{}),
    32 + 5 * sizeof(long double));
}

TEST(MessageMemory, StaticBlocksAreAlignedForTheirElements)
{
  const size_t size = pixo_utilities_get_static_size(all_kinds_type(), Conf{});
  // Storage made of max_align_t elements gives the buffer a suitably aligned start, which a vector
  // of bytes does not promise by its type. The division rounds down, and the added element covers
  // the remainder.
  std::vector<max_align_t> storage(size / sizeof(max_align_t) + 1);
  uint8_t * const buffer = reinterpret_cast<uint8_t *>(storage.data());
  AllKinds msg;
  ASSERT_TRUE(pixo_utilities_create_static_message_memory(all_kinds_type(), &msg, buffer, size, Conf{}));

  // The first block starts at the buffer's first byte; nothing is reserved ahead of it.
  EXPECT_EQ(msg.text.data, reinterpret_cast<char *>(buffer));
  EXPECT_TRUE(aligned(msg.u16_seq.data, alignof(uint16_t)));
  EXPECT_TRUE(aligned(msg.i32_seq.data, alignof(int32_t)));
  EXPECT_TRUE(aligned(msg.u64_seq.data, alignof(uint64_t)));
  EXPECT_TRUE(aligned(msg.f32_seq.data, alignof(float)));
  EXPECT_TRUE(aligned(msg.f64_seq.data, alignof(double)));
  EXPECT_TRUE(aligned(msg.text_seq.data, alignof(zalidl_runtime_c__String)));
  EXPECT_TRUE(aligned(msg.short_text_seq.data, alignof(zalidl_runtime_c__String)));
  EXPECT_TRUE(aligned(msg.leaf_seq.data, alignof(zalidl_test_interfaces__msg__Leaf)));
  EXPECT_TRUE(aligned(msg.bounded_leaf_seq.data, alignof(zalidl_test_interfaces__msg__Leaf)));
  // The strings of a sequence follow its array.
  EXPECT_EQ(msg.text_seq.data[0].data, reinterpret_cast<char *>(msg.text_seq.data + 5));
  // On a 64-bit target the five Leaf records take 160 bytes and end on an 8-byte boundary, so the
  // first name follows them with no gap.
  EXPECT_EQ(msg.leaf_seq.data[0].name.data, reinterpret_cast<char *>(msg.leaf_seq.data + 5));

  // Use every array through its own type, which the sanitizer build checks
  // for alignment.
  msg.u64_seq.data[4] = UINT64_MAX;
  msg.f64_seq.data[1] = 1.5;
  msg.leaf_seq.data[4].tag = 7;
  msg.bounded_leaf_seq.data[1].name.size = 0;
  msg.short_text_seq.data[2].size = 0;
  EXPECT_EQ(msg.f64_seq.data[1], 1.5);
  // bounded_leaf_seq is the last member to be carved, and the name of its last element is the last
  // block. Its 20 bytes are already a multiple of 4, so no rounding follows and the block must end
  // exactly at the static size.
  const uint8_t * last_block_end = reinterpret_cast<const uint8_t *>(
    msg.bounded_leaf_seq.data[1].name.data) + 20;
  EXPECT_EQ(last_block_end, buffer + size);
}

TEST(MessageMemory, StaticCarvingFitsAnExactBufferAndRefusesLessOrMisaligned)
{
  // The rules move the figures off their defaults, so the sizing and the carving must apply the
  // same configuration to agree. The vector is named because `conf` points into it.
  const std::vector<Rule> rules{{"text_seq.data", 6}, {"leaf_seq", 2}};
  const Conf conf = conf_with(rules);
  zal_testing::DefaultAllocatorScope scope;  // only the path buffer may come from the heap
  const size_t size = pixo_utilities_get_static_size(all_kinds_type(), conf);
  ASSERT_GT(size, 0u);
  // One added element makes up for the division rounding down. The other leaves space past `size`
  // for the 8 guard bytes copied in below.
  std::vector<max_align_t> storage(size / sizeof(max_align_t) + 2);
  uint8_t * const buffer = reinterpret_cast<uint8_t *>(storage.data());

  AllKinds msg;
  AllKinds untouched;
  // A recognisable non-zero image of the record: a refused creation must not even zero it, unlike
  // a creation whose allocation fails part way.
  memset(&untouched, 0x5A, sizeof(untouched));
  const std::vector<uint8_t> pattern(size + 8, 0xA5);
  struct Refused
  {
    const char * label;
    uint8_t * start;
    size_t size;
  };
  // The strictest element among the record's blocks: 8 bytes on 64-bit
  // targets, 4 on i386, where a uint64_t or double in a record is 4-aligned.
  const size_t strictest = std::max(
    {alignof(uint64_t), alignof(double), alignof(zalidl_runtime_c__String)});
  const Refused refused[] = {
    {"one byte less", buffer, size - 1},
    {"off the strictest element's alignment", buffer + strictest / 2, size},
    {"no buffer", nullptr, size},
  };
  for (const Refused & r : refused) {
    SCOPED_TRACE(r.label);
    // Record and buffer are reset before each case, so a stray write in one case is not blamed on
    // the next.
    memcpy(&msg, &untouched, sizeof(msg));
    memcpy(buffer, pattern.data(), pattern.size());
    EXPECT_FALSE(pixo_utilities_create_static_message_memory(
        all_kinds_type(), &msg, r.start, r.size, conf));
    // The buffer that is one byte short would hold nearly all the blocks. An unchanged record
    // shows that the total is checked before the walk starts, not when the last block fails to
    // fit.
    EXPECT_EQ(memcmp(&msg, &untouched, sizeof(msg)), 0);
    EXPECT_EQ(memcmp(buffer, pattern.data(), pattern.size()), 0);
  }

  ASSERT_TRUE(pixo_utilities_create_static_message_memory(all_kinds_type(), &msg, buffer, size, conf));
  EXPECT_EQ(msg.text_seq.data[4].capacity, 6u);
  EXPECT_EQ(msg.leaf_seq.capacity, 2u);
  EXPECT_EQ(buffer[size], 0xA5);  // nothing written past the static size
  // Nothing but one path buffer per call: the sizing, the three refused
  // creations and the one that carved.
  EXPECT_EQ(scope.counting.allocations, 5);
  // The refused creations must release their path buffers too, not just the one that succeeds.
  EXPECT_EQ(scope.counting.live, 0);
}

// get_static_memory takes no buffer argument: it continues from the position that the last static
// creation left behind. The order of the calls in this test therefore matters, as each one moves
// that shared position or depends on it.
TEST(MessageMemory, GetStaticMemoryCarvesOnAfterTheRecordsBlocks)
{
  const size_t size = pixo_utilities_get_static_size(all_kinds_type(), Conf{});
  std::vector<max_align_t> storage((size + 8) / sizeof(max_align_t) + 1);
  uint8_t * const buffer = reinterpret_cast<uint8_t *>(storage.data());
  AllKinds msg;
  ASSERT_TRUE(pixo_utilities_create_static_message_memory(
      all_kinds_type(), &msg, buffer, size + 8, Conf{}));
  // Three bytes are asked for but four are used up, since blocks are rounded to 4. Of the 8 spare
  // bytes 4 remain.
  EXPECT_EQ(get_static_memory(3), buffer + size);
  EXPECT_EQ(get_static_memory(8), nullptr);  // 4 bytes are left
  // The refused request for 8 bytes did not move the position, so the last 4 bytes can still be
  // handed out.
  EXPECT_EQ(get_static_memory(4), buffer + size + 4);
  // A request for 0 bytes on a full buffer gives the end position, not null, so null here means
  // refusal rather than an empty block.
  EXPECT_EQ(get_static_memory(0), buffer + size + 8);
  // Sizing forgets the buffer.
  EXPECT_GT(pixo_utilities_get_static_size(all_kinds_type(), Conf{}), 0u);
  EXPECT_EQ(get_static_memory(4), nullptr);
}

// ---- Destroy ----

TEST(MessageMemory, DestroyAfterCreateGivesBackEveryBlock)
{
  // Two separate counters: blocks of the record come from the allocator in the configuration,
  // while the path buffer comes from the default allocator, which this scope counts.
  zal_testing::DefaultAllocatorScope scope;
  zal_testing::CountingAllocator counting;
  const corva_allocator_t allocator = counting.allocator();
  // The first rule changes how many blocks there are, 3 leaf names instead of 5. The second
  // changes only the size of the strings. Having rules also matters for the path buffers counted
  // at the end, since without rules no path is kept.
  const std::vector<Rule> rules{{"leaf_seq", 3}, {"text_seq.data", 4}};
  const Conf conf = conf_with(rules, &allocator);

  AllKinds msg;
  ASSERT_TRUE(pixo_utilities_create_message_memory(all_kinds_type(), &msg, conf));
  // One block per string and sequence: 9 strings (both elements of each
  // fixed array, leaves included), 8 basic sequences,
  // text_seq and its 5 strings, short_text_seq and its 3, leaf_seq and its 3
  // names, bounded_leaf_seq and its 2 names.
  EXPECT_EQ(counting.allocations, 34);
  EXPECT_TRUE(pixo_utilities_destroy_message_memory(all_kinds_type(), &msg, conf));
  EXPECT_EQ(counting.live, 0);
  EXPECT_TRUE(all_zero(&msg, sizeof(msg)));
  // One path buffer for each of the two operations, freed by each.
  EXPECT_EQ(scope.counting.allocations, 2);
  EXPECT_EQ(scope.counting.live, 0);
}

// Fails the first allocation, then the second, and so on, until a run finishes with no failure.
// Each point at which create can break off is thus followed by a destroy that must free exactly
// what was obtained.
TEST(MessageMemory, DestroyAfterAnyFailedAllocationGivesBackEveryBlock)
{
  zal_testing::CountingAllocator counting;
  const corva_allocator_t allocator = counting.allocator();
  const Conf conf = conf_with({}, &allocator);
  // The loop has no end condition because the first successful create ends it. With default
  // capacities the walk makes 9 + 8 + 6 + 4 + 6 + 3 = 36 allocations, so n = 36 is the first value
  // that leaves all of them alone.
  for (long n = 0;; ++n) {
    SCOPED_TRACE(n);
    counting.fail_after(n);
    // Left uninitialized on purpose: create must put the record in order before anything can fail,
    // or destroy would read stray pointers from it.
    AllKinds msg;
    const bool created = pixo_utilities_create_message_memory(all_kinds_type(), &msg, conf);
    counting.fail_at = -1;
    // Destroy returns true only for a record that is complete for the configuration, so its result
    // must equal that of create. In both cases everything is freed.
    EXPECT_EQ(pixo_utilities_destroy_message_memory(all_kinds_type(), &msg, conf), created);
    EXPECT_EQ(counting.live, 0);
    EXPECT_TRUE(all_zero(&msg, sizeof(msg)));
    if (created) {
      // Keeps the loop from passing without testing much: a create that wrongly reported success
      // after an early failure would stop it at a small n.
      EXPECT_GT(n, 20);
      break;
    }
  }

  // The member that failed has no block and the rest of its record none
  // either, while the records around it go on.
  counting.fail_after(0);  // text, the first block
  AllKinds msg;
  EXPECT_FALSE(pixo_utilities_create_message_memory(all_kinds_type(), &msg, conf));
  EXPECT_EQ(msg.text.data, nullptr);
  // This allocation would have succeeded, as only the first one fails. It was not tried, because
  // the failed string belongs to the same record.
  EXPECT_EQ(msg.u64_seq.data, nullptr);
  EXPECT_TRUE(pixo_utilities_destroy_message_memory(all_kinds_type(), &msg, conf) == false);
  EXPECT_EQ(counting.live, 0);

  const std::vector<Rule> rules{{"leaf_seq", 2}};
  const Conf two_leaves = conf_with(rules, &allocator);
  // In walk order: 9 strings, 8 basic sequences, text_seq and its 5 strings,
  // short_text_seq and its 3, leaf_seq's array, then its first element's name.
  counting.fail_after(28);
  // 9 + 8 + 6 + 4 + 1 = 28 allocations succeed and the next one, the name in leaf_seq's first
  // element, fails. Create carries on with the remaining records but still returns false.
  ASSERT_FALSE(pixo_utilities_create_message_memory(all_kinds_type(), &msg, two_leaves));
  ASSERT_NE(msg.leaf_seq.data, nullptr);
  EXPECT_EQ(msg.leaf_seq.data[0].name.data, nullptr);
  // The failure ended only the element it happened in. The second element and the members of the
  // outer record after leaf_seq still got their blocks, so destroy has to look past the gap to
  // find them.
  EXPECT_NE(msg.leaf_seq.data[1].name.data, nullptr);
  EXPECT_NE(msg.bounded_leaf_seq.data, nullptr);
  EXPECT_FALSE(pixo_utilities_destroy_message_memory(all_kinds_type(), &msg, two_leaves));
  EXPECT_EQ(counting.live, 0);
}

TEST(MessageMemory, DestroyGoesByTheRecordNotTheConfiguration)
{
  zal_testing::CountingAllocator counting;
  const corva_allocator_t allocator = counting.allocator();
  // The two rule sets disagree on both a sequence of messages and a sequence of strings, so an
  // element count taken from the wrong place shows in either kind of walk.
  const std::vector<Rule> few{{"leaf_seq", 1}, {"text_seq", 2}};
  const std::vector<Rule> many{{"leaf_seq", 9}, {"text_seq", 7}};

  // Fewer elements than the destroying configuration names: only those are
  // visited; more: every one is freed.
  for (const auto & [create_rules, destroy_rules] : {std::pair{few, many}, std::pair{many, few}}) {
    AllKinds msg;
    ASSERT_TRUE(pixo_utilities_create_message_memory(
        all_kinds_type(), &msg, conf_with(create_rules, &allocator)));
    // False reports the mismatch between record and configuration in both directions, not a leak.
    // The checks below show that each block was returned and the record zeroed.
    EXPECT_FALSE(pixo_utilities_destroy_message_memory(
        all_kinds_type(), &msg, conf_with(destroy_rules, &allocator)));
    EXPECT_EQ(counting.live, 0);
    EXPECT_TRUE(all_zero(&msg, sizeof(msg)));
  }

  // Blocks the application attached where create attaches none (a plain wide
  // string) are left alone.
  uint16_t own_text[4] = {'o', 'w', 'n', 0};
  const zalidl_message_type_support_t * wide_type =
    zalidl_typesupport_introspection_c__get_message_type_support_handle__zalidl_test_interfaces__msg__Wide();
  zalidl_test_interfaces__msg__Wide wide;
  ASSERT_TRUE(pixo_utilities_create_message_memory(wide_type, &wide, conf_with({}, &allocator)));
  // The block is a local array, so handing it to the allocator would be an error. Destroy still
  // returns true, since an attached block in a plain wide string does not count as a mismatch.
  wide.text = zalidl_runtime_c__U16String{own_text, 3, 4};
  EXPECT_TRUE(pixo_utilities_destroy_message_memory(wide_type, &wide, conf_with({}, &allocator)));
  EXPECT_EQ(counting.live, 0);
  EXPECT_EQ(own_text[0], 'o');
  EXPECT_EQ(own_text[2], 'n');
  AllKinds msg;

  // A record that never got memory: nothing to free.
  memset(&msg, 0, sizeof(msg));
  // A zeroed record has null pointers where the configuration expects blocks, so the result is
  // false, as after a failed create.
  EXPECT_FALSE(pixo_utilities_destroy_message_memory(all_kinds_type(), &msg, conf_with({}, &allocator)));
  EXPECT_EQ(counting.deallocations, counting.allocations);
}

// ---- Refused inputs ----

TEST(MessageMemory, RefusedInputsGiveZeroAndFalseAndTouchNothing)
{
  // A handle with another type support's identifier and no data, so asking it for the
  // introspection form finds nothing.
  const zalidl_message_type_support_t other_form{
    "zalidl_typesupport_daxwire_c", nullptr, get_message_typesupport_handle_function};
  HandmadeType unknown_kind("Unknown", sizeof(zalidl_runtime_c__String),
    {make_member("member", 19, 0, unbounded_sequence())});
  // The room for a bounded string is its bound plus 1, and SIZE_MAX + 1 wraps to 0. Unless the
  // walk refused it, the string would seem to need no memory.
  HandmadeType endless_bound("EndlessBound", sizeof(zalidl_runtime_c__String),
    {make_member("member", ZALIDL_FIELD_TYPE_STRING, 0, {false, 0, false, SIZE_MAX})});
  HandmadeType no_nested_form("NoNested", sizeof(zalidl_runtime_c__String),
    {make_member("member", ZALIDL_FIELD_TYPE_MESSAGE, 0, {}, &other_form)});
  // Deallocate is present, so the missing allocate function is what gets this allocator refused,
  // even by destroy, which has nothing to allocate for the record.
  const corva_allocator_t no_allocate{nullptr, corva_get_default_allocator().deallocate,
    nullptr, nullptr, nullptr};
  const Rule null_text{nullptr, 3};

  struct RefusedCase
  {
    const char * label;
    const zalidl_message_type_support_t * type;
    Conf conf;
    bool sizes_refused;  // false: only the heap operations refuse
  };
  // A count of 1 with a null rule array: reading the first rule would follow a null pointer, so
  // the configuration must be refused up front.
  Conf null_rules{};
  null_rules.n_rules = 1;
  Conf null_rule_text{};
  null_rule_text.rules = &null_text;
  null_rule_text.n_rules = 1;
  // SIZE_MAX / 4 elements of 8 bytes come to about twice SIZE_MAX. The wrapped product would be a
  // believable but far too small size.
  const std::vector<Rule> overflow{{"u64_seq", SIZE_MAX / 4}};
  // As a capacity SIZE_MAX still fits in a size_t, but rounding it up to a multiple of 4 wraps to
  // 0.
  const std::vector<Rule> string_overflow{{"text", SIZE_MAX}};
  // A string needs at least one byte for its terminator, so a rule of 0 is refused. For a sequence
  // 0 is allowed, as the table of single members shows.
  const std::vector<Rule> zero_string{{"leaf.name", 0}};
  const std::vector<Rule> zero_strings{{"text_seq.data", 0}};
  const RefusedCase cases[] = {
    {"null type support", nullptr, Conf{}, true},
    {"no introspection form", &other_form, Conf{}, true},
    {"rules missing", all_kinds_type(), null_rules, true},
    {"rule without text", all_kinds_type(), null_rule_text, true},
    {"element bytes overflow", all_kinds_type(), conf_with(overflow), true},
    {"padded string overflows", all_kinds_type(), conf_with(string_overflow), true},
    {"string of capacity 0", all_kinds_type(), conf_with(zero_string), true},
    {"strings of capacity 0", all_kinds_type(), conf_with(zero_strings), true},
    {"type id above 18", unknown_kind.handle(), Conf{}, true},
    {"string bound without room for the terminator", endless_bound.handle(), Conf{}, true},
    {"nested type without introspection form", no_nested_form.handle(), Conf{}, true},
    {"allocator without allocate", all_kinds_type(), conf_with({}, &no_allocate), false},
  };
  for (const RefusedCase & c : cases) {
    SCOPED_TRACE(c.label);
    if (c.sizes_refused) {
      EXPECT_EQ(pixo_utilities_get_dynamic_size(c.type, c.conf), 0u);
      EXPECT_EQ(pixo_utilities_get_static_size(c.type, c.conf), 0u);
    }
    AllKinds msg;
    // Read as a record, this pattern holds non-null pointers and huge capacities. An operation
    // that looked at the record before refusing its input would follow them.
    memset(&msg, 0x5A, sizeof(msg));
    AllKinds untouched = msg;
    // Larger than the static size of AllKinds with default capacities, 944 bytes on 64-bit
    // targets, so a refusal cannot be put down to lack of room.
    alignas(16) uint8_t buffer[2048];
    memset(buffer, 0xA5, sizeof(buffer));
    EXPECT_FALSE(pixo_utilities_create_message_memory(c.type, &msg, c.conf));
    // The case with the incomplete allocator is left out here, because static creation takes the
    // record's blocks from the buffer and not from that allocator.
    if (c.sizes_refused) {
      EXPECT_FALSE(pixo_utilities_create_static_message_memory(
          c.type, &msg, buffer, sizeof(buffer), c.conf));
      EXPECT_EQ(buffer[0], 0xA5);
    }
    EXPECT_FALSE(pixo_utilities_destroy_message_memory(c.type, &msg, c.conf));
    EXPECT_EQ(memcmp(&msg, &untouched, sizeof(msg)), 0);
  }

  EXPECT_FALSE(pixo_utilities_create_message_memory(all_kinds_type(), nullptr, Conf{}));
  EXPECT_FALSE(pixo_utilities_destroy_message_memory(all_kinds_type(), nullptr, Conf{}));
}

TEST(MessageMemory, WalkFunctionsRefuseAPathBufferTooSmall)
{
  const zalidl_typesupport_introspection_c__MessageMembers * members =
    zalidl_typesupport_introspection_c__message_members_of(all_kinds_type());
  const std::vector<Rule> rules{{"leaf_seq", 2}};
  const Conf conf = conf_with(rules);
  // 22 characters for the longest member path and one for the terminator.
  char room[23] = {0};
  const zalidl_runtime_c__String path{room, 0, sizeof(room)};
  // The record may be null because this operation only adds up sizes and reads no member.
  const size_t size = handle_message_memory(members, nullptr,
    PIXO_UTILITIES_OPERATION_DYNAMIC_SIZE, conf, path);
  EXPECT_EQ(size, pixo_utilities_get_dynamic_size(all_kinds_type(), conf));
  // The walk appends and removes names in this buffer as it goes down and up. It must end with the
  // path empty again, or a later use would start from a leftover prefix.
  EXPECT_STREQ(room, "");

  // One byte less than needed. It is refused even though the only rule, "leaf_seq", is short: the
  // limit comes from the longest path in the type, not from the rules.
  const zalidl_runtime_c__String short_path{room, 0, sizeof(room) - 1};
  EXPECT_EQ(handle_message_memory(members, nullptr, PIXO_UTILITIES_OPERATION_DYNAMIC_SIZE, conf,
    short_path), 0u);
  // Without rules no path is kept.
  EXPECT_EQ(handle_message_memory(members, nullptr, PIXO_UTILITIES_OPERATION_DYNAMIC_SIZE, Conf{},
    zalidl_runtime_c__String{nullptr, 0, 0}), pixo_utilities_get_dynamic_size(all_kinds_type(), Conf{}));
}

}  // namespace
