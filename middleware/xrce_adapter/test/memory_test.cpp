// The fixed pools: order of hand-out and return, refusals, and the handle
// finis that give records back.

#include <gtest/gtest.h>

#include <cstring>

#include "tela_daxwire/tela_daxwire.h"

namespace
{

// Drives the record pools through their two linked lists: taking a record moves its embedded item
// from the free list to the in-use list, and returning it moves it back. The first two tests use
// pools local to the test, while the others set up the global pools, fill in a record by hand and
// check what the fini and release calls undo. Initialising a pool a second time has no effect, so
// a global pool carries its state from one test to the next in the same process. Each of those
// tests therefore ends with its records handed back.
TEST(MemoryTest, PoolHandsOutTheLastRecordFirstAndReusesTheLastReturned)
{
  tela_daxce_mempool_t pool{};
  tela_daxce_node_t records[3]{};
  tela_daxce_init_node_memory(&pool, records, 3u);
  EXPECT_TRUE(pool.initialized);
  EXPECT_TRUE(pool.dynamic_allowed);
  EXPECT_EQ(sizeof(tela_daxce_node_t), pool.element_size);
  // Each item points back at the record that contains it; the casts of item->data in the later
  // tests depend on this.
  for (const tela_daxce_node_t & r : records) {
    EXPECT_EQ(&r, r.mem.data);
    EXPECT_FALSE(r.mem.dynamic);
  }

  tela_daxce_mempool_item_t * a = get_memory(&pool);
  tela_daxce_mempool_item_t * b = get_memory(&pool);
  tela_daxce_mempool_item_t * c = get_memory(&pool);
  EXPECT_EQ(&records[2].mem, a);
  EXPECT_EQ(&records[1].mem, b);
  EXPECT_EQ(&records[0].mem, c);
  EXPECT_FALSE(has_memory(&pool));
  // The fourth request on a pool of three records is refused with null.
  EXPECT_EQ(nullptr, get_memory(&pool));
  // The most recently taken record heads the in-use list.
  EXPECT_EQ(c, pool.allocated);

  // The in-use list is now c, b, a, so this return unlinks from the middle, and the return of c
  // below unlinks the head and leaves a in front.
  put_memory(&pool, b);
  EXPECT_TRUE(has_memory(&pool));
  EXPECT_FALSE(tela_daxce_is_in_use(&pool, b));
  EXPECT_TRUE(tela_daxce_is_in_use(&pool, a));
  EXPECT_TRUE(tela_daxce_is_in_use(&pool, c));
  put_memory(&pool, c);  // the head of the in-use list
  EXPECT_EQ(a, pool.allocated);
  // b went back first and c second, so c comes out first: the free list works as a stack.
  EXPECT_EQ(c, get_memory(&pool));
  EXPECT_EQ(b, get_memory(&pool));
}

TEST(MemoryTest, ReturningARecordTwiceOrInitialisingAgainChangesNothing)
{
  tela_daxce_mempool_t pool{};
  tela_daxce_topic_t records[2]{};
  // A size of zero leaves the pool uninitialised, so the real initialisation that follows still
  // takes effect.
  tela_daxce_init_topic_memory(&pool, records, 0u);
  EXPECT_FALSE(pool.initialized);
  tela_daxce_init_topic_memory(&pool, records, 2u);
  tela_daxce_mempool_item_t * a = get_memory(&pool);
  // Relinking the records here would put a back on the free list while it is still held.
  tela_daxce_init_topic_memory(&pool, records, 2u);
  EXPECT_TRUE(tela_daxce_is_in_use(&pool, a));

  put_memory(&pool, a);
  // Were the second return to link the item again, one record could reach two holders. Two
  // successful requests followed by null show that the pool still counts two records.
  put_memory(&pool, a);
  EXPECT_EQ(a, get_memory(&pool));
  EXPECT_NE(nullptr, get_memory(&pool));
  EXPECT_EQ(nullptr, get_memory(&pool));
  EXPECT_EQ(nullptr, get_memory(nullptr));
  EXPECT_FALSE(has_memory(nullptr));
}

TEST(MemoryTest, NodeFiniReturnsItsRecordUnlessTheHandleIsForeign)
{
  tela_daxce_init_node_memory(&node_memory, custom_nodes, TELA_DAXCE_MAX_NODES);
  tela_daxce_mempool_item_t * item = get_memory(&node_memory);
  ASSERT_NE(nullptr, item);
  auto * record = static_cast<tela_daxce_node_t *>(item->data);
  // Set to something other than null, so that the clearing by the fini can be seen.
  record->context = &custom_sessions[0];
  record->node.implementation_identifier = "another_middleware";
  record->node.data = record;

  // The identifier is not this middleware's, so the fini must leave both the record and its handle
  // as they are.
  tela_daxce_fini_node_memory(&record->node);
  EXPECT_TRUE(tela_daxce_is_in_use(&node_memory, record));
  EXPECT_EQ(record, record->node.data);

  record->node.implementation_identifier = tela_get_implementation_identifier();
  tela_daxce_fini_node_memory(&record->node);
  EXPECT_FALSE(tela_daxce_is_in_use(&node_memory, record));
  EXPECT_EQ(nullptr, record->node.data);
  EXPECT_EQ(nullptr, record->node.implementation_identifier);
  EXPECT_EQ(nullptr, record->context);
  tela_daxce_fini_node_memory(nullptr);
}

TEST(MemoryTest, TopicFiniClearsItsOwner)
{
  tela_daxce_init_topic_memory(&topics_memory, custom_topics, TELA_DAXCE_MAX_TOPICS);
  tela_daxce_mempool_item_t * item = get_memory(&topics_memory);
  ASSERT_NE(nullptr, item);
  auto * topic = static_cast<tela_daxce_topic_t *>(item->data);
  topic->owner = &custom_nodes[0];
  tela_daxce_fini_topic_memory(topic);
  EXPECT_EQ(nullptr, topic->owner);
  EXPECT_FALSE(tela_daxce_is_in_use(&topics_memory, topic));
}

TEST(MemoryTest, ReleasingAnOwnersBuffersLeavesTheOthers)
{
  tela_daxce_init_static_input_buffer_memory(
    &static_buffer_memory, custom_static_buffers, TELA_DAXCE_MAX_SAMPLE_BUFFERS);
  int owner_a = 0;
  int owner_b = 0;
  tela_daxce_static_input_buffer_t * taken[3];
  // The in-use list becomes taken[2], taken[1], taken[0], so releasing owner_a has to remove the
  // head and the tail and keep the entry between them.
  void * owners[3] = {&owner_a, &owner_b, &owner_a};
  for (int i = 0; i < 3; ++i) {
    tela_daxce_mempool_item_t * item = get_memory(&static_buffer_memory);
    ASSERT_NE(nullptr, item);
    taken[i] = static_cast<tela_daxce_static_input_buffer_t *>(item->data);
    taken[i]->owner = owners[i];
  }
  tela_daxce_release_static_input_buffers_of(&owner_a);
  EXPECT_FALSE(tela_daxce_is_in_use(&static_buffer_memory, taken[0]));
  EXPECT_TRUE(tela_daxce_is_in_use(&static_buffer_memory, taken[1]));
  EXPECT_FALSE(tela_daxce_is_in_use(&static_buffer_memory, taken[2]));
  tela_daxce_release_static_input_buffers_of(&owner_b);
  EXPECT_EQ(nullptr, static_buffer_memory.allocated);
}

TEST(MemoryTest, GivingBackASubscriptionRecordDropsItsBufferedPayloads)
{
  tela_daxce_init_subscription_memory(
    &subscription_memory, custom_subscriptions, TELA_DAXCE_MAX_SUBSCRIPTIONS);
  tela_daxce_init_static_input_buffer_memory(
    &static_buffer_memory, custom_static_buffers, TELA_DAXCE_MAX_SAMPLE_BUFFERS);
  tela_daxce_mempool_item_t * item = get_memory(&subscription_memory);
  ASSERT_NE(nullptr, item);
  auto * record = static_cast<tela_daxce_subscription_t *>(item->data);
  record->subscription.implementation_identifier = tela_get_implementation_identifier();
  record->subscription.data = record;
  tela_daxce_mempool_item_t * buffer_item = get_memory(&static_buffer_memory);
  ASSERT_NE(nullptr, buffer_item);
  // Buffers are tied to the address of the record, not to the public handle inside it.
  static_cast<tela_daxce_static_input_buffer_t *>(buffer_item->data)->owner = record;

  tela_daxce_fini_subscription_memory(&record->subscription);
  EXPECT_FALSE(tela_daxce_is_in_use(&subscription_memory, record));
  // The pool hands out the last returned record first, so a payload left behind would turn up
  // under the next subscription that gets the same address.
  EXPECT_EQ(nullptr, static_buffer_memory.allocated);
}

}  // namespace
