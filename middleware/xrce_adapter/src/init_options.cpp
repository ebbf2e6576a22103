// The implementation's part of the init options: agent address and port and
// the XRCE client key, in a pooled record.

#include <cstring>

#include "corva/allocator.h"
#include "corva/strdup.h"
#include "daxwire_client/time.h"
#include "failure_report.hpp"
#include "identifier.hpp"
#include "platform.hpp"
#include "tela_daxwire/tela_daxwire.h"

using tela_daxwire_detail::next_random;
using tela_daxwire_detail::note_unresolved_address;
using tela_daxwire_detail::null_or_same_identifier;
using tela_daxwire_detail::resolve_ipv4;
using tela_daxwire_detail::seed_random;

namespace
{

constexpr char kDefaultAgentAddress[] = "127.0.0.1";
constexpr char kDefaultAgentPort[] = "8888";
static_assert(sizeof(kDefaultAgentAddress) <= TELA_DAXCE_AGENT_ADDRESS_SIZE, "address field");
static_assert(sizeof(kDefaultAgentPort) <= TELA_DAXCE_AGENT_PORT_SIZE, "port field");

void init_options_pool()
{
  tela_daxce_init_init_options_impl_memory(
    &init_options_memory, custom_init_options, TELA_DAXCE_MAX_INIT_OPTIONS);
}

tela_init_options_impl_t * take_init_options_record()
{
  tela_daxce_mempool_item_t * item = get_memory(&init_options_memory);
  return item != nullptr ? static_cast<tela_init_options_impl_t *>(item->data) : nullptr;
}

// Copies a text of at most size - 1 characters, cut there, with its terminator.
template<size_t N>
void copy_cut(char (&field)[N], const char * text)
{
  size_t length = 0u;
  while (length + 1u < N && text[length] != '\0') {
    ++length;
  }
  std::memcpy(field, text, length);
  field[length] = '\0';
}

// The default agent and a random client key. A key of 0 is not a key: the
// agent could not tell this client from one that sent none.
void fill_defaults(tela_init_options_impl_t * record)
{
  copy_cut(record->agent_address, kDefaultAgentAddress);
  copy_cut(record->agent_port, kDefaultAgentPort);
  seed_random(static_cast<uint32_t>(dax_nanos()));
  uint32_t key = 0u;
  while (key == 0u) {
    key = next_random();
  }
  record->client_key = key;
}

bool fits(const char * text, size_t field_size)
{
  return std::strlen(text) < field_size;
}

}  // namespace

extern "C" {

// A text the resolver would take otherwise ("0", "70000", "abc") only failed
// when the start came, ten seconds later for port 0.
bool tela_daxce_is_agent_port(const char * text)
{
  if (text == nullptr || !fits(text, TELA_DAXCE_AGENT_PORT_SIZE) || text[0] == '\0') {
    return false;
  }
  unsigned long value = 0u;
  for (const char * c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') {
      return false;
    }
    value = value * 10u + static_cast<unsigned long>(*c - '0');
  }
  return value >= 1u && value <= 65535u;
}

tela_ret_t tela_init_options_init(tela_init_options_t * init_options, corva_allocator_t allocator)
{
  if (init_options == nullptr || !corva_allocator_is_valid(&allocator) ||
    init_options->implementation_identifier != nullptr)
  {
    return TELA_RET_INVALID_ARGUMENT;
  }
  init_options->instance_id = 0u;
  init_options->enclave = nullptr;
  init_options->implementation_identifier = quenta_daxwire_identifier;
  init_options->domain_id = 0u;
  init_options->allocator = allocator;
  init_options->security_options = tela_get_default_security_options();
  init_options->localhost_only = TELA_LOCALHOST_ONLY_DEFAULT;
  init_options->impl = nullptr;

  init_options_pool();
  tela_init_options_impl_t * record = take_init_options_record();
  if (record == nullptr) {
    return TELA_RET_ERROR;
  }
  init_options->impl = record;
  fill_defaults(record);
  return TELA_RET_OK;
}

tela_ret_t tela_init_options_copy(const tela_init_options_t * src, tela_init_options_t * dst)
{
  if (src == nullptr || dst == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  if (!null_or_same_identifier(src->implementation_identifier)) {
    return TELA_RET_INCORRECT_TELA_IMPLEMENTATION;
  }
  if (dst->implementation_identifier != nullptr ||
    !corva_allocator_is_valid(&src->allocator))
  {
    return TELA_RET_INVALID_ARGUMENT;
  }

  tela_init_options_t copy = *src;
  // The copy must never hold the source's record: finalising both would
  // return it twice.
  copy.impl = nullptr;
  copy.enclave = nullptr;
  if (src->enclave != nullptr) {
    copy.enclave = corva_strdup(src->enclave, src->allocator);
    if (copy.enclave == nullptr) {
      *dst = tela_get_zero_initialized_init_options();
      return TELA_RET_BAD_ALLOC;
    }
  }

  init_options_pool();
  tela_init_options_impl_t * record = take_init_options_record();
  if (record == nullptr) {
    if (copy.enclave != nullptr) {
      src->allocator.deallocate(copy.enclave, src->allocator.state);
    }
    *dst = tela_get_zero_initialized_init_options();
    return TELA_RET_ERROR;
  }
  if (src->impl != nullptr) {
    std::memcpy(record->agent_address, src->impl->agent_address, sizeof(record->agent_address));
    std::memcpy(record->agent_port, src->impl->agent_port, sizeof(record->agent_port));
    record->client_key = src->impl->client_key;
  } else {
    fill_defaults(record);
  }
  copy.impl = record;
  *dst = copy;
  return TELA_RET_OK;
}

tela_ret_t tela_init_options_fini(tela_init_options_t * init_options)
{
  if (init_options == nullptr || !corva_allocator_is_valid(&init_options->allocator)) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  if (!null_or_same_identifier(init_options->implementation_identifier)) {
    return TELA_RET_INCORRECT_TELA_IMPLEMENTATION;
  }
  if (init_options->impl == nullptr ||
    !tela_daxce_is_in_use(&init_options_memory, init_options->impl))
  {
    return TELA_RET_ERROR;
  }
  put_memory(&init_options_memory, &init_options->impl->mem);
  if (init_options->enclave != nullptr) {
    init_options->allocator.deallocate(init_options->enclave, init_options->allocator.state);
  }
  *init_options = tela_get_zero_initialized_init_options();
  return TELA_RET_OK;
}

tela_ret_t tela_pixo_init_options(
  int argc, const char * const argv[], tela_init_options_t * init_options)
{
  if (argc <= 2 || argv == nullptr || argv[1] == nullptr || argv[2] == nullptr ||
    init_options == nullptr || init_options->impl == nullptr)
  {
    return TELA_RET_INVALID_ARGUMENT;
  }
  copy_cut(init_options->impl->agent_address, argv[1]);
  copy_cut(init_options->impl->agent_port, argv[2]);
  return TELA_RET_OK;
}

tela_ret_t tela_pixo_options_set_udp_address(
  const char * ip, const char * port, tela_init_options_t * init_options)
{
  // Both texts are checked before either is stored, so a refused call leaves
  // the options as they were.
  if (init_options == nullptr || init_options->impl == nullptr || ip == nullptr ||
    !tela_daxce_is_agent_port(port))
  {
    return TELA_RET_INVALID_ARGUMENT;
  }
  // A host name longer than the field is resolved here and its address kept;
  // a shorter text is kept as it is and resolved by each start.
  char resolved[TELA_DAXCE_AGENT_ADDRESS_SIZE] = "";
  if (!fits(ip, TELA_DAXCE_AGENT_ADDRESS_SIZE)) {
    if (!resolve_ipv4(ip, resolved)) {
      note_unresolved_address(ip);
      return TELA_RET_INVALID_ARGUMENT;
    }
    ip = resolved;
  }
  copy_cut(init_options->impl->agent_address, ip);
  copy_cut(init_options->impl->agent_port, port);
  return TELA_RET_OK;
}

tela_ret_t tela_pixo_options_set_client_key(uint32_t client_key, tela_init_options_t * init_options)
{
  if (init_options == nullptr || init_options->impl == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  init_options->impl->client_key = client_key;
  return TELA_RET_OK;
}

tela_ret_t tela_pixo_options_set_serial_device(
  const char * dev, tela_init_options_t * init_options)
{
  (void)dev;
  (void)init_options;
  // This build carries the UDP transport only.
  return TELA_RET_INVALID_ARGUMENT;
}

}  // extern "C"
