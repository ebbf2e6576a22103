// Costs of the message memory operations on the record with every field kind
// (33 strings and sequences under the defaults, 862 bytes on the heap, 896
// carved), each beside a memset of the static size in the same run. Ratio =
// operation time / Memset time.
// - HeapCreateDestroy: create then destroy, through the default allocator.
// - StaticCreate: carve everything from one buffer (two walks).
// - DynamicSize, StaticSize: one measuring walk.
// - GeneratedInitFini: the type's own __init and __fini (empty strings and
//   sequences, no capacity), for scale.
// - *WithRules: the same with two rules, which adds the path buffer and the
//   rule matching to every member.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "pixo_utilities/memory.h"
#include "zalidl_test_interfaces/msg/all_kinds.h"
#include "zalidl_test_interfaces/msg/all_kinds__type_support_introspection.h"

namespace
{

const zalidl_message_type_support_t * all_kinds()
{
  return zalidl_typesupport_introspection_c__get_message_type_support_handle__zalidl_test_interfaces__msg__AllKinds();
}

const pixo_utilities_memory_rule_t kRules[] = {{"leaf_seq.name", 8}, {"text_seq.data", 12}};

pixo_utilities_memory_conf_t conf(bool with_rules)
{
  pixo_utilities_memory_conf_t c{};
  if (with_rules) {
    c.rules = kRules;
    c.n_rules = 2;
  }
  return c;
}

void Memset(benchmark::State & state)
{
  const size_t size = pixo_utilities_get_static_size(all_kinds(), conf(false));
  std::vector<max_align_t> storage(size / sizeof(max_align_t) + 1);
  for (auto _ : state) {
    std::memset(storage.data(), 0, size);
    benchmark::DoNotOptimize(storage.data());
    benchmark::ClobberMemory();
  }
}

void HeapCreateDestroy(benchmark::State & state)
{
  const pixo_utilities_memory_conf_t c = conf(state.range(0) != 0);
  zalidl_test_interfaces__msg__AllKinds msg;
  for (auto _ : state) {
    if (!pixo_utilities_create_message_memory(all_kinds(), &msg, c) ||
      !pixo_utilities_destroy_message_memory(all_kinds(), &msg, c))
    {
      state.SkipWithError("create or destroy failed");
      break;
    }
    benchmark::DoNotOptimize(&msg);
  }
}

void StaticCreate(benchmark::State & state)
{
  const pixo_utilities_memory_conf_t c = conf(state.range(0) != 0);
  const size_t size = pixo_utilities_get_static_size(all_kinds(), c);
  std::vector<max_align_t> storage(size / sizeof(max_align_t) + 1);
  zalidl_test_interfaces__msg__AllKinds msg;
  for (auto _ : state) {
    if (!pixo_utilities_create_static_message_memory(
        all_kinds(), &msg, reinterpret_cast<uint8_t *>(storage.data()), size, c))
    {
      state.SkipWithError("create static failed");
      break;
    }
    benchmark::DoNotOptimize(&msg);
  }
}

void DynamicSize(benchmark::State & state)
{
  for (auto _ : state) {
    benchmark::DoNotOptimize(pixo_utilities_get_dynamic_size(all_kinds(), conf(false)));
  }
}

void StaticSize(benchmark::State & state)
{
  for (auto _ : state) {
    benchmark::DoNotOptimize(pixo_utilities_get_static_size(all_kinds(), conf(false)));
  }
}

void GeneratedInitFini(benchmark::State & state)
{
  zalidl_test_interfaces__msg__AllKinds msg;
  for (auto _ : state) {
    if (!zalidl_test_interfaces__msg__AllKinds__init(&msg)) {
      state.SkipWithError("init failed");
      break;
    }
    benchmark::DoNotOptimize(&msg);
    zalidl_test_interfaces__msg__AllKinds__fini(&msg);
  }
}

BENCHMARK(Memset);
BENCHMARK(HeapCreateDestroy)->ArgName("rules")->Arg(0)->Arg(1);
BENCHMARK(StaticCreate)->ArgName("rules")->Arg(0)->Arg(1);
BENCHMARK(DynamicSize);
BENCHMARK(StaticSize);
BENCHMARK(GeneratedInitFini);

}  // namespace
