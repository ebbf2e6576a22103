// The session's stream table: room for one stream of each kind.

#include "daxwire_client/stream.h"

#include "slots.hpp"

namespace
{
using daxwire_client_detail::slots::kFragmentHeaderSize;
using daxwire_client_detail::slots::slot_size;

// The add functions below return this when they take no stream. The kind NONE marks the failure;
// the zeros beside it do not, since 0 is also the index of the first stream of a kind.
constexpr dax_stream_id_t refused() {return dax_stream_id_t{0u, 0u, DAX_STREAM_KIND_NONE, 0u};}

// An output slot holds the length, the header room, a FRAGMENT header and at
// least one byte; its data must fit the 16-bit length of a fragment.
bool output_slots_usable(const uint8_t * buffer, size_t size, uint16_t history, uint8_t offset)
{
  // Whether buffer, size and history are acceptable together is judged solely from the slot size
  // they give.
  const size_t slot = slot_size(buffer, size, history);
  // The comparison is strict so that one byte is left after the headers: a slot of exactly their
  // sum is refused, one byte more is accepted. It also runs first, so the subtraction below cannot
  // wrap for a tiny slot. There, 65535 bytes after the length field pass and 65536 do not.
  return slot > DAX_SLOT_LENGTH_SIZE + offset + kFragmentHeaderSize &&
         slot - DAX_SLOT_LENGTH_SIZE <= 0xFFFFu;
}

bool input_slots_usable(const uint8_t * buffer, size_t size, uint16_t history)
{
  // Unlike an output slot, this one needs no header room, just at least one byte beyond its length
  // field.
  return slot_size(buffer, size, history) > DAX_SLOT_LENGTH_SIZE;
}
}  // namespace

extern "C" {

// Must run before any other function here, because they all trust these counts. The stream records
// themselves stay untouched until an add function initialises them.
void dax_init_stream_storage(dax_stream_storage_t * storage)
{
  storage->output_best_effort_size = 0u;
  storage->output_reliable_size = 0u;
  storage->input_best_effort_size = 0u;
  storage->input_reliable_size = 0u;
}

// Resets the streams in use but keeps the counts, so ids handed out earlier still name the same
// records and no buffer has to be added again.
void dax_reset_stream_storage(dax_stream_storage_t * storage)
{
  for (uint8_t i = 0u; i < storage->output_best_effort_size; ++i) {
    dax_reset_output_best_effort_stream(&storage->output_best_effort[i]);
  }
  for (uint8_t i = 0u; i < storage->input_best_effort_size; ++i) {
    dax_reset_input_best_effort_stream(&storage->input_best_effort[i]);
  }
  for (uint8_t i = 0u; i < storage->output_reliable_size; ++i) {
    dax_reset_output_reliable_stream(&storage->output_reliable[i]);
  }
  for (uint8_t i = 0u; i < storage->input_reliable_size; ++i) {
    dax_reset_input_reliable_stream(&storage->input_reliable[i]);
  }
}

dax_stream_id_t dax_add_output_best_effort_buffer(
  dax_stream_storage_t * storage, uint8_t * buffer, size_t size, uint8_t header_offset)
{
  if (storage->output_best_effort_size >= DAX_MAX_OUTPUT_BEST_EFFORT_STREAMS || buffer == nullptr) {
    return refused();
  }
  // The old count becomes the index: with one stream present, the new one gets index 1 and the
  // count becomes 2. No function here removes a single stream, so records stay packed from 0.
  const uint8_t index = storage->output_best_effort_size++;
  dax_init_output_best_effort_stream(&storage->output_best_effort[index], buffer, size, header_offset);
  return dax_stream_id(index, DAX_STREAM_KIND_BEST_EFFORT, DAX_STREAM_DIR_OUT);
}

dax_stream_id_t dax_add_output_reliable_buffer(
  dax_stream_storage_t * storage, uint8_t * buffer, size_t size, uint16_t history,
  uint8_t header_offset)
{
  // Both tests come before the count is raised, so a refused buffer leaves the table as it was.
  if (storage->output_reliable_size >= DAX_MAX_OUTPUT_RELIABLE_STREAMS ||
    !output_slots_usable(buffer, size, history, header_offset))
  {
    return refused();
  }
  const uint8_t index = storage->output_reliable_size++;
  dax_init_output_reliable_stream(
    &storage->output_reliable[index], buffer, size, history, header_offset);
  return dax_stream_id(index, DAX_STREAM_KIND_RELIABLE, DAX_STREAM_DIR_OUT);
}

// Takes no buffer despite its name; a full table is the only reason to refuse.
dax_stream_id_t dax_add_input_best_effort_buffer(dax_stream_storage_t * storage)
{
  if (storage->input_best_effort_size >= DAX_MAX_INPUT_BEST_EFFORT_STREAMS) {
    return refused();
  }
  const uint8_t index = storage->input_best_effort_size++;
  dax_init_input_best_effort_stream(&storage->input_best_effort[index]);
  return dax_stream_id(index, DAX_STREAM_KIND_BEST_EFFORT, DAX_STREAM_DIR_IN);
}

dax_stream_id_t dax_add_input_reliable_buffer(
  dax_stream_storage_t * storage, uint8_t * buffer, size_t size, uint16_t history,
  dax_fragmentation_info_fn_t fragmentation_info)
{
  if (storage->input_reliable_size >= DAX_MAX_INPUT_RELIABLE_STREAMS ||
    !input_slots_usable(buffer, size, history))
  {
    return refused();
  }
  // The slots are known to be usable here; fragmentation_info is passed on unexamined.
  const uint8_t index = storage->input_reliable_size++;
  dax_init_input_reliable_stream(
    &storage->input_reliable[index], buffer, size, history, fragmentation_info);
  return dax_stream_id(index, DAX_STREAM_KIND_RELIABLE, DAX_STREAM_DIR_IN);
}

// The bound is the number of streams added, not the array's capacity, so a record that was never
// initialised is not handed out. With two streams, index 2 gives nullptr. The pointer leads into
// storage and lives no longer than it.
dax_output_best_effort_stream_t * dax_get_output_best_effort_stream(
  dax_stream_storage_t * storage, uint8_t index)
{
  return index < storage->output_best_effort_size ? &storage->output_best_effort[index] : nullptr;
}

dax_output_reliable_stream_t * dax_get_output_reliable_stream(
  dax_stream_storage_t * storage, uint8_t index)
{
  return index < storage->output_reliable_size ? &storage->output_reliable[index] : nullptr;
}

dax_input_best_effort_stream_t * dax_get_input_best_effort_stream(
  dax_stream_storage_t * storage, uint8_t index)
{
  return index < storage->input_best_effort_size ? &storage->input_best_effort[index] : nullptr;
}

dax_input_reliable_stream_t * dax_get_input_reliable_stream(
  dax_stream_storage_t * storage, uint8_t index)
{
  return index < storage->input_reliable_size ? &storage->input_reliable[index] : nullptr;
}

// Best-effort streams are not asked. Without any reliable output stream the loop does not run and
// the answer is true.
bool dax_output_streams_confirmed(const dax_stream_storage_t * storage)
{
  for (uint8_t i = 0u; i < storage->output_reliable_size; ++i) {
    if (!dax_is_output_up_to_date(&storage->output_reliable[i])) {
      return false;
    }
  }
  return true;
}

}  // extern "C"
