#ifndef NEX__TEST__FAKE_CONTEXT_HPP_
#define NEX__TEST__FAKE_CONTEXT_HPP_

// A fixture over the stand-in middleware: a fresh middleware, a counting
// allocator, and helpers that bring a context (and a node on it) up and down.

#include <gtest/gtest.h>

#include "fake_tela.hpp"
#include "nex/context.h"
#include "nex/init_options.h"
#include "nex/node.h"
#include "zal_testing/counting_allocator.hpp"

namespace nex_test
{

// Stands in for a type support handle; the stand-in middleware never reads it.
template<typename T>
const T * dummy_type_support()
{
  static int storage = 0;
  return reinterpret_cast<const T *>(&storage);
}

class FakeMiddlewareTest : public ::testing::Test
{
protected:
  void SetUp() override { fake_tela::reset(); }

  void TearDown() override
  {
    if (node_.impl != nullptr) {
      (void)nex_node_fini(&node_);
    }
    if (nex_context_is_valid(&context_)) {
      (void)nex_shutdown(&context_);
    }
    (void)nex_context_fini(&context_);
    EXPECT_EQ(0, fake_tela::observed().faults) << "a middleware record was handed back twice";
    EXPECT_EQ(0, counting_.live) << "the client library's records are all freed";
    fake_tela::reset();
  }

  corva_allocator_t allocator() { return counting_.allocator(); }

  // Starts context_ with options made with the counting allocator.
  void start_context()
  {
    nex_init_options_t options = nex_get_zero_initialized_init_options();
    ASSERT_EQ(NEX_RET_OK, nex_init_options_init(&options, allocator()));
    ASSERT_EQ(NEX_RET_OK, nex_init(0, nullptr, &options, &context_));
    ASSERT_EQ(NEX_RET_OK, nex_init_options_fini(&options));
  }

  // Starts context_ and a node talker in / on it.
  void start_node(const char * name = "talker", const char * ns = "")
  {
    start_context();
    nex_node_options_t options = nex_node_get_default_options();
    options.allocator = allocator();
    ASSERT_EQ(NEX_RET_OK, nex_node_init(&node_, name, ns, &context_, &options));
  }

  zal_testing::CountingAllocator counting_;
  nex_context_t context_ = nex_get_zero_initialized_context();
  nex_node_t node_ = nex_get_zero_initialized_node();
};

}  // namespace nex_test

#endif  // NEX__TEST__FAKE_CONTEXT_HPP_
