/*
 * Keeps one static error record and a flag that tells whether an error is pending. Setting an
 * error raises the flag, resetting lowers it, and the query functions leave it as it is.
 */
#include "corva/error_handling.h"

namespace
{

// One record for the whole process: the stack runs on one thread.
corva_error_state_t g_error_state = {{'\0'}, {'\0'}, 0};
corva_error_string_t g_error_string = {{'\0'}};
bool g_error_string_formatted = false;
bool g_error_is_set = false;
bool g_initialized = false;

void clear_state()
{
  g_error_state.message[0] = '\0';
  g_error_state.file[0] = '\0';
  g_error_state.line_number = 0;
  g_error_string.str[0] = '\0';
  g_error_string_formatted = false;
  g_error_is_set = false;
}

}  // namespace

extern "C" {

corva_ret_t corva_initialize_error_handling_thread_local_storage(corva_allocator_t allocator)
{
  // Repeated calls succeed without checking their allocator and without clearing a pending error.
  if (g_initialized) {
    return CORVA_RET_OK;
  }
  // The allocator is only validated: the record is static, so nothing is allocated from it.
  if (!corva_allocator_is_valid(&allocator)) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  g_initialized = true;
  clear_state();
  return CORVA_RET_OK;
}

void corva_set_error_state(const char * error_string, const char * file, size_t line_number)
{
  // A null argument leaves any earlier error in place.
  if (error_string == nullptr || file == nullptr) {
    return;
  }
  g_error_state.line_number = line_number;
  g_error_state.message[0] = '\0';
  g_error_state.file[0] = '\0';
  g_error_string.str[0] = '\0';
  g_error_string_formatted = false;
  g_error_is_set = true;
}

bool corva_error_is_set(void) { return g_error_is_set; }

// Never null, and points to the live record, so a later set or reset shows through it.
const corva_error_state_t * corva_get_error_state(void) { return &g_error_state; }

corva_error_string_t corva_get_error_string(void)
{
  if (!g_error_is_set) {
    return corva_error_string_t{{'e'}};
  }
  g_error_string_formatted = true;
  return g_error_string;
}

void corva_reset_error(void) { clear_state(); }

}  // extern "C"
