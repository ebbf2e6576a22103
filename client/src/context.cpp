/*
 * Starts, shuts down and releases a client context, the record that the other calls reach through
 * nex_context_t. Two fields carry its state: a non-null impl means there is memory to release, and
 * a non-zero instance id means the context is started and not yet shut down. nex_init fills one
 * allocated record step by step, and a step that fails after that allocation goes through
 * fail_start_up, which hands the half-built record to cleanup_context. The normal end takes two
 * calls in order: nex_shutdown clears the id but keeps the record, then nex_context_fini frees it
 * and refuses a context whose id is still set.
 */
#include "nex/context.h"

#include <cstring>

#include "context_impl.hpp"
#include "corva/error_handling.h"
#include "init_options_impl.hpp"
#include "tela/tela.h"

namespace
{

// Process-wide and unguarded: contexts are started from one thread.
uint32_t g_next_instance_id = 0u;

// Unsigned addition wraps, so after 4294967295 the sum is 0 and the id becomes 1; from a counter
// of 7 the id is 8. An id can therefore come back after a full wrap.
uint32_t take_next_instance_id()
{
  uint32_t id = g_next_instance_id + 1u;
  if (id == 0u) {
    // 0 marks a context that is not valid, so the counter skips it.
    id = 1u;
  }
  g_next_instance_id = id;
  return id;
}

// A count of zero or less is accepted only together with a null argv, and a positive count needs
// argc non-null strings, because copy_arguments calls strlen on each without checking again.
bool arguments_are_well_formed(int argc, const char * const * argv)
{
  if (argc <= 0) {
    return argv == nullptr;
  }
  if (argv == nullptr) {
    return false;
  }
  for (int i = 0; i < argc; ++i) {
    if (argv[i] == nullptr) {
      return false;
    }
  }
  return true;
}

// Undoes whatever part of nex_init got done, for a failed start-up and for
// nex_context_fini. Returns the first failure it meets.
nex_ret_t cleanup_context(nex_context_t * context)
{
  context->instance_id = 0u;
  nex_context_impl_t * impl = context->impl;
  if (impl == nullptr) {
    return NEX_RET_OK;
  }
  nex_ret_t ret = NEX_RET_OK;
  // Taken by value because the record that holds the allocator is itself freed through it at the
  // end.
  const corva_allocator_t allocator = impl->allocator;

  if (impl->init_options.impl != nullptr) {
    const nex_ret_t fini_ret = nex_init_options_fini(&impl->init_options);
    if (fini_ret != NEX_RET_OK) {
      ret = fini_ret;
      corva_reset_error();
    }
  }
  // A set identifier means the middleware context was initialised and not
  // shut down.
  if (impl->tela_context.implementation_identifier != nullptr) {
    const tela_ret_t tela_ret = tela_context_fini(&impl->tela_context);
    if (tela_ret != TELA_RET_OK) {
      // An earlier failure from the init options keeps its place; the middleware's code is
      // reported only when nothing failed before it.
      if (ret == NEX_RET_OK) {
        ret = nex_convert_tela_ret_to_nex_ret(tela_ret);
      }
      corva_reset_error();
    }
  }
  // copy_arguments may have stopped halfway. Its array starts zero-filled, so with 3 arguments and
  // a failure on the second, slot 0 is freed and slots 1 and 2 are skipped as null.
  if (impl->argv != nullptr) {
    for (int64_t i = 0; i < impl->argc; ++i) {
      if (impl->argv[i] != nullptr) {
        allocator.deallocate(impl->argv[i], allocator.state);
      }
    }
    allocator.deallocate(impl->argv, allocator.state);
  }
  // Goes last, since the steps above still read the record.
  allocator.deallocate(impl, allocator.state);
  context->impl = nullptr;
  context->instance_id = 0u;
  return ret;
}

// Copies argc arguments with the context's allocator. False when memory runs
// out; what was copied stays in the record for the clean-up.
bool copy_arguments(nex_context_impl_t * impl, int argc, const char * const * argv)
{
  const corva_allocator_t & allocator = impl->allocator;
  impl->argv = static_cast<char **>(
    allocator.zero_allocate(static_cast<size_t>(argc), sizeof(char *), allocator.state));
  if (impl->argv == nullptr) {
    return false;
  }
  for (int i = 0; i < argc; ++i) {
    // The extra byte takes the terminating null, which memcpy then copies along with the text.
    const size_t size = std::strlen(argv[i]) + 1u;
    char * copy = static_cast<char *>(allocator.allocate(size, allocator.state));
    if (copy == nullptr) {
      return false;
    }
    std::memcpy(copy, argv[i], size);
    impl->argv[i] = copy;
  }
  return true;
}

// Leaves the context with a null impl and id 0, the state nex_init accepts, so the caller may try
// again with the same context.
nex_ret_t fail_start_up(nex_context_t * context, nex_ret_t ret)
{
  // The step's own code is what the caller learns; the clean-up's is dropped.
  (void)cleanup_context(context);
  return ret;
}

}  // namespace

namespace nex_detail
{

uint32_t instance_id_counter() { return g_next_instance_id; }
void set_instance_id_counter(uint32_t value) { g_next_instance_id = value; }

}  // namespace nex_detail

extern "C" {

nex_context_t nex_get_zero_initialized_context(void)
{
  return nex_context_t{nullptr, 0u};
}

nex_ret_t nex_init(
  int argc, const char * const * argv, const nex_init_options_t * options, nex_context_t * context)
{
  // The order matters: options and options->impl must be known to be non-null before the allocator
  // inside them is read.
  if (!arguments_are_well_formed(argc, argv) || options == nullptr || options->impl == nullptr ||
      !corva_allocator_is_valid(&options->impl->allocator) || context == nullptr)
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // The caller must pass a context from nex_get_zero_initialized_context or one already finalised;
  // an uninitialised struct could hold a stray pointer here and be taken for a started context.
  if (context->impl != nullptr) {
    return NEX_RET_ALREADY_INIT;
  }
  const corva_allocator_t allocator = options->impl->allocator;
  void * memory = allocator.zero_allocate(1u, sizeof(nex_context_impl_t), allocator.state);
  if (memory == nullptr) {
    return NEX_RET_BAD_ALLOC;
  }
  // Attached before the remaining steps, since cleanup_context finds the record only through the
  // context.
  context->impl = static_cast<nex_context_impl_t *>(memory);
  nex_context_impl_t * impl = context->impl;
  // cleanup_context decides what to release from these fields, so they get their empty values
  // before the first step that can fail.
  impl->tela_context = tela_get_zero_initialized_context();
  impl->allocator = allocator;
  impl->init_options = nex_get_zero_initialized_init_options();
  impl->argv = nullptr;

  nex_ret_t ret = nex_init_options_copy(options, &impl->init_options);
  if (ret != NEX_RET_OK) {
    return fail_start_up(context, ret);
  }

  // Set before the copying starts, because cleanup_context uses it as the bound when it frees a
  // partly filled argv.
  impl->argc = argc;
  if (argc != 0 && argv != nullptr && !copy_arguments(impl, argc, argv)) {
    return fail_start_up(context, NEX_RET_BAD_ALLOC);
  }

  // Points into the context's own copy, so the id, domain and localhost setting resolved below do
  // not show up in the caller's options.
  tela_init_options_t * tela_options = &impl->init_options.impl->tela_init_options;
  // The number is used up even if a later step fails; the next attempt gets a new one.
  const uint32_t instance_id = take_next_instance_id();
  context->instance_id = instance_id;
  tela_options->instance_id = instance_id;

  if (tela_options->domain_id == TELA_DEFAULT_DOMAIN_ID) {
    ret = nex_get_default_domain_id(&tela_options->domain_id);
    if (ret != NEX_RET_OK) {
      return fail_start_up(context, ret);
    }
  }
  if (tela_options->localhost_only == TELA_LOCALHOST_ONLY_DEFAULT) {
    ret = nex_get_localhost_only(&tela_options->localhost_only);
    if (ret != NEX_RET_OK) {
      return fail_start_up(context, ret);
    }
  }

  const tela_ret_t tela_ret = tela_init(tela_options, &impl->tela_context);
  if (tela_ret != TELA_RET_OK) {
    return fail_start_up(context, nex_convert_tela_ret_to_nex_ret(tela_ret));
  }
  return NEX_RET_OK;
}

nex_ret_t nex_shutdown(nex_context_t * context)
{
  if (context == nullptr || context->impl == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (!nex_context_is_valid(context)) {
    return NEX_RET_ALREADY_SHUTDOWN;
  }
  const tela_ret_t tela_ret = tela_shutdown(&context->impl->tela_context);
  if (tela_ret != TELA_RET_OK) {
    return nex_convert_tela_ret_to_nex_ret(tela_ret);
  }
  // Cleared only once the middleware has shut down. After a failure the context still counts as
  // valid, and the caller can call nex_shutdown again.
  context->instance_id = 0u;
  return NEX_RET_OK;
}

nex_ret_t nex_context_fini(nex_context_t * context)
{
  if (context == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (context->impl == nullptr) {
    return NEX_RET_OK;
  }
  // A non-zero id means nex_shutdown has not succeeded yet, and it has to before the record may
  // go.
  if (nex_context_is_valid(context)) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (!corva_allocator_is_valid(&context->impl->allocator)) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // The init options go first: when the middleware cannot give its record of
  // them back, the context keeps everything, so that a later fini can try
  // again; freeing the context here would lose that record for good.
  nex_init_options_t * init_options = &context->impl->init_options;
  if (init_options->impl != nullptr) {
    const nex_ret_t ret = nex_init_options_fini(init_options);
    if (ret != NEX_RET_OK) {
      corva_reset_error();
      return ret;
    }
  }
  return cleanup_context(context);
}

bool nex_context_is_valid(const nex_context_t * context)
{
  return context != nullptr && context->instance_id != 0u;
}

// Gives 0 both for a null context and for one that is not valid, so 0 never names a started
// context.
uint32_t nex_context_get_instance_id(const nex_context_t * context)
{
  return context == nullptr ? 0u : context->instance_id;
}

// Reports the domain recorded in the middleware context, not the requested one, which may have
// been the default marker. Refused after nex_shutdown, although the record still exists then.
nex_ret_t nex_context_get_domain_id(nex_context_t * context, size_t * domain_id)
{
  if (!nex_context_is_valid(context) || context->impl == nullptr || domain_id == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  *domain_id = context->impl->tela_context.actual_domain_id;
  return NEX_RET_OK;
}

// Needs only the record, not a valid id, so it still answers between nex_shutdown and
// nex_context_fini. The pointer leads into the record and dangles once that is freed.
const nex_init_options_t * nex_context_get_init_options(const nex_context_t * context)
{
  if (context == nullptr || context->impl == nullptr) {
    return nullptr;
  }
  return &context->impl->init_options;
}

tela_context_t * nex_context_get_tela_context(nex_context_t * context)
{
  if (context == nullptr || context->impl == nullptr) {
    return nullptr;
  }
  return &context->impl->tela_context;
}

}  // extern "C"
