/* Compiled as C: proves that corva's public headers are valid C and usable
 * from a C application. */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "corva/allocator.h"
#include "corva/char_array.h"
#include "corva/cmdline_parser.h"
#include "corva/env.h"
#include "corva/error_handling.h"
#include "corva/fault_injection.h"
#include "corva/filesystem.h"
#include "corva/find.h"
#include "corva/format_string.h"
#include "corva/macros.h"
#include "corva/process.h"
#include "corva/qsort.h"
#include "corva/repl_str.h"
#include "corva/shared_library.h"
#include "corva/snprintf.h"
#include "corva/split.h"
#include "corva/strcasecmp.h"
#include "corva/strdup.h"
#include "corva/strerror.h"
#include "corva/string_array.h"
#include "corva/time.h"
#include "corva/time_arithmetic.h"
#include "corva/types.h"
#include "corva/uint8_array.h"

/* Returns 1 from the enclosing function on the first failure, so it fits only functions that
   return int with 0 as success. The do/while wrapper makes it a single statement, usable in an if
   without braces. */
#define CHECK(condition) \
  do { \
    if (!(condition)) { \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      return 1; \
    } \
  } while (0)

/* corva_char_array_vsprintf takes a va_list, which only a variadic function can build. The result
   is kept in ret so that va_end runs before the return. */
static corva_ret_t print_into(corva_char_array_t * array, const char * format, ...)
{
  va_list args;
  corva_ret_t ret;
  va_start(args, format);
  ret = corva_char_array_vsprintf(array, format, args);
  va_end(args);
  return ret;
}

static int check_core(void)
{
  corva_allocator_t allocator = corva_get_default_allocator();
  void * block;
  CHECK(corva_allocator_is_valid(&allocator));
  block = allocator.allocate(8, allocator.state);
  /* The returned pointer replaces block, because the old address must not be used once the block
     has been resized. */
  block = corva_reallocf(block, 32, &allocator);
  CHECK(block != NULL);
  allocator.deallocate(block, allocator.state);

  corva_reset_error();
  CHECK(!corva_error_is_set());
  /* No fault count has been set in this process, and that state reads as -1. */
  CHECK(corva_fault_injection_get_count() == -1);
  return 0;
}

static int check_strings(void)
{
  corva_allocator_t allocator = corva_get_default_allocator();
  char stack[16];
  corva_char_array_t array = corva_get_zero_initialized_char_array();
  corva_string_array_t pieces = corva_get_zero_initialized_string_array();
  corva_uint8_array_t bytes = corva_get_zero_initialized_uint8_array();
  char * text;
  int order = 0;
  char buffer[8];

  /* The array starts out on stack memory. "node-7/suffix" takes 13 characters plus the NUL, 14 of
     the 16 bytes, so the text fits without growing. */
  array.buffer = stack;
  array.buffer_capacity = sizeof(stack);
  array.allocator = allocator;
  CHECK(print_into(&array, "%s-%d", "node", 7) == CORVA_RET_OK);
  CHECK(corva_char_array_strcat(&array, "/suffix") == CORVA_RET_OK);
  CHECK(strcmp(array.buffer, "node-7/suffix") == 0);
  CHECK(corva_char_array_fini(&array) == CORVA_RET_OK);

  /* Empty pieces are dropped: the leading, doubled and trailing separators leave just "a" and "b". */
  CHECK(corva_split("/a//b/", '/', allocator, &pieces) == CORVA_RET_OK);
  CHECK(pieces.size == 2 && strcmp(pieces.data[1], "b") == 0);
  CHECK(corva_string_array_fini(&pieces) == CORVA_RET_OK);

  CHECK(corva_uint8_array_init(&bytes, 4, &allocator) == CORVA_RET_OK);
  CHECK(corva_uint8_array_fini(&bytes) == CORVA_RET_OK);

  /* Only the first 3 characters, "a.b", are searched, so the dot at index 3 is out of range and
     the answer is 1. */
  CHECK(corva_find_lastn("a.b.c", '.', 3) == 1);
  CHECK(corva_find("abc", '.') == CORVA_FIND_NOT_FOUND);

  text = corva_repl_str("{ns}/{ns}", "{ns}", "x", &allocator);
  CHECK(text != NULL && strcmp(text, "x/x") == 0);
  /* The text was allocated for the caller, who must release it with the same allocator and its
     state. */
  allocator.deallocate(text, allocator.state);

  text = corva_strndup("abcdef", 2, allocator);
  CHECK(text != NULL && strcmp(text, "ab") == 0);
  allocator.deallocate(text, allocator.state);

  /* The return value only says whether the comparison could be made; the ordering itself is
     written to order. */
  CHECK(corva_strcasecmp("ABC", "abc", &order) == 0 && order == 0);
  CHECK(corva_snprintf(buffer, sizeof(buffer), "%d", 42) == 2);
  /* The text depends on errno and the platform, so the call is made without checking its result. */
  corva_strerror(buffer, sizeof(buffer));

  text = corva_format_string_limit(allocator, 2048, "%s/%s", "ns", "name");
  CHECK(text != NULL && strcmp(text, "ns/name") == 0);
  allocator.deallocate(text, allocator.state);
  /* "ns/name" needs 8 bytes with its NUL. The limit of 4 gives NULL, not a shortened text. */
  CHECK(corva_format_string_limit(allocator, 4, "%s/%s", "ns", "name") == NULL);
  return 0;
}

/* Both chars are promoted to int before the subtraction, so the difference cannot overflow. */
static int compare_chars(const void * lhs, const void * rhs)
{
  return *(const char *)lhs - *(const char *)rhs;
}

static int check_system(void)
{
  corva_allocator_t allocator = corva_get_default_allocator();
  corva_time_point_value_t now = 0;
  corva_time_point_value_t minus_one = -1;
  corva_steady_time_t steady;
  char text[32];
  const char * value = NULL;
  char * name;
  char arg0[] = "--port", arg1[] = "8888";
  char * argv[2];
  char letters[] = "cab";
  corva_shared_library_t lib = corva_get_zero_initialized_shared_library();

  CHECK(corva_system_time_now(&now) == CORVA_RET_OK && now > 0);
  /* A steady clock has no fixed starting point, so only the return code is checked here. */
  CHECK(corva_steady_time_now(&now) == CORVA_RET_OK);
  /* One nanosecond before zero: the sign comes first, then ten digits of seconds and nine of
     nanoseconds, 22 bytes with the NUL. */
  CHECK(corva_time_point_value_as_seconds_string(&minus_one, text, sizeof(text)) == 0);
  CHECK(strcmp(text, "-0000000000.000000001") == 0);
  steady.nanoseconds = INT64_MAX - 1;
  /* The addition saturates: INT64_MAX - 1 plus 5 stops at INT64_MAX instead of wrapping to a
     negative time. */
  CHECK(corva_steady_time_add(steady, 5).nanoseconds == INT64_MAX);
  CHECK(corva_steady_time_diff(steady, corva_steady_time_add(steady, -2)) == 2);

  CHECK(corva_set_env("CORVA_C_API_TEST", "on"));
  /* The return value is NULL on success; the variable's text arrives through value. */
  CHECK(corva_get_env("CORVA_C_API_TEST", &value) == NULL && strcmp(value, "on") == 0);

  CHECK(corva_get_pid() > 0);
  name = corva_get_executable_name(allocator);
  /* Ties the test to the name of its executable: renaming the build target makes this check fail. */
  CHECK(name != NULL && strcmp(name, "corva_c_api_test") == 0);
  allocator.deallocate(name, allocator.state);

  argv[0] = arg0;
  argv[1] = arg1;
  /* argv + 2 points one past the last argument, so the pair of pointers forms a half-open range. */
  CHECK(corva_cli_option_exist(argv, argv + 2, "--port"));
  CHECK(strcmp(corva_cli_get_option(argv, argv + 2, "--port"), "8888") == 0);

  /* Sorts 3 elements of 1 byte. The NUL is left out, since as the smallest value it would be
     sorted to the front and empty the text. */
  CHECK(corva_qsort(letters, 3, 1, compare_chars) == CORVA_RET_OK);
  CHECK(strcmp(letters, "abc") == 0);

  /* These four checks expect a refusal even for ordinary input: "/" is not reported as a
     directory, joining two names gives NULL, and loading returns CORVA_RET_ERROR and leaves the
     handle unloaded. */
  CHECK(!corva_is_directory("/"));
  CHECK(corva_join_path("a", "b", allocator) == NULL);
  CHECK(corva_load_shared_library(&lib, "x", allocator) == CORVA_RET_ERROR);
  CHECK(!corva_is_shared_library_loaded(&lib));
  return 0;
}

/* Stops at the first group that fails, unlike a sum of failures. CORVA_RET_OK doubles as the exit
   status, so success relies on it being 0. */
int main(void)
{
  if (check_core() != 0 || check_strings() != 0 || check_system() != 0) {
    return 1;
  }
  return CORVA_RET_OK;
}
