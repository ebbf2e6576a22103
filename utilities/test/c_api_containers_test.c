/* Compiled as C: proves that the container and logging headers are valid C
 * and that they work from a C application. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "corva/allocator.h"
#include "corva/array_list.h"
#include "corva/hash_map.h"
#include "corva/logging.h"
#include "corva/string_map.h"
#include "corva/types.h"

/* Returns 1 for a failed check and 0 otherwise, so callers can add the results up and still run
   the checks that follow a failure. */
static int check(int condition, const char * what)
{
  if (!condition) {
    fprintf(stderr, "failed: %s\n", what);
  }
  return condition ? 0 : 1;
}

static int string_map_works(corva_allocator_t allocator)
{
  int failures = 0;
  corva_string_map_t map = corva_get_zero_initialized_string_map();
  failures += check(corva_string_map_init(&map, 0, allocator) == CORVA_RET_OK, "string map init");
  failures += check(corva_string_map_set(&map, "a.b", "WARN") == CORVA_RET_OK, "string map set");
  /* Only the first 3 characters of the key count, so "a.b.c" is looked up as "a.b" and finds
     "WARN". */
  failures += check(strcmp(corva_string_map_getn(&map, "a.b.c", 3), "WARN") == 0, "getn");
  /* Unset needs the whole key: "a" is merely a prefix of the stored "a.b" and is reported as not
     found. */
  failures += check(corva_string_map_unset(&map, "a") == CORVA_RET_STRING_KEY_NOT_FOUND, "unset");
  failures += check(corva_string_map_fini(&map) == CORVA_RET_OK, "string map fini");
  return failures;
}

static int hash_map_works(const corva_allocator_t * allocator)
{
  int failures = 0;
  corva_hash_map_t map = corva_get_zero_initialized_hash_map();
  const char * key = "topic";
  const char * found = NULL;
  int32_t data = 7;
  int32_t out = 0;
  /* The key type is const char *, so the key size is that of a pointer, and set is given the
     address of the pointer rather than the text. */
  failures += check(
    corva_hash_map_init(
      &map, 2, sizeof(const char *), sizeof(int32_t), corva_hash_map_string_hash_func,
      corva_hash_map_string_cmp_func, allocator) == CORVA_RET_OK,
    "hash map init");
  failures += check(corva_hash_map_set(&map, &key, &data) == CORVA_RET_OK, "hash map set");
  /* A NULL previous key starts the walk. Comparing found == key checks the pointer itself, not the
     characters: the map hands back the pointer it was given, so the text must outlive the map. */
  failures += check(
    corva_hash_map_get_next_key_and_data(&map, NULL, &found, &out) == CORVA_RET_OK && out == 7 &&
      found == key,
    "hash map walk");
  /* found serves both as the previous key and as the output. The map holds one entry, so asking
     for the one after it ends the walk. */
  failures += check(
    corva_hash_map_get_next_key_and_data(&map, &found, &found, &out) ==
      CORVA_RET_HASH_MAP_NO_MORE_ENTRIES,
    "hash map walk end");
  failures += check(corva_hash_map_fini(&map) == CORVA_RET_OK, "hash map fini");
  return failures;
}

static int array_list_works(const corva_allocator_t * allocator)
{
  int failures = 0;
  corva_array_list_t list = corva_get_zero_initialized_array_list();
  size_t size = 0;
  double value = 0.0;
  int i;
  failures += check(
    corva_array_list_init(&list, 1, sizeof(double), allocator) == CORVA_RET_OK, "list init");
  /* Starting at capacity 1, three adds make the list grow. The values are 0.5, 1.5 and 2.5, so
     removing index 0 leaves two elements with 1.5 in front. */
  for (i = 0; i < 3; ++i) {
    value = i + 0.5;
    failures += check(corva_array_list_add(&list, &value) == CORVA_RET_OK, "list add");
  }
  failures += check(corva_array_list_remove(&list, 0) == CORVA_RET_OK, "list remove");
  failures += check(
    corva_array_list_get_size(&list, &size) == CORVA_RET_OK && size == 2, "list size");
  failures += check(
    corva_array_list_get(&list, 0, &value) == CORVA_RET_OK && value == 1.5, "list get");
  failures += check(corva_array_list_fini(&list) == CORVA_RET_OK, "list fini");
  return failures;
}

static int logging_works(void)
{
  int failures = 0;
  int severity = 0;
  corva_log_location_t location = {"main", "c_api_containers_test.c", 1};
  failures += check(corva_logging_initialize() == CORVA_RET_OK, "logging init");
  failures += check(
    corva_logging_set_logger_level("c.api", CORVA_LOG_SEVERITY_ERROR) == CORVA_RET_OK,
    "set logger level");
  /* No level was set for "c.api.test" itself; it takes the level of its ancestor "c.api". */
  failures += check(
    corva_logging_get_logger_effective_level("c.api.test") == CORVA_LOG_SEVERITY_ERROR,
    "effective level");
  /* The severity name is accepted in lower case, and the result comes back through the pointer
     while the return value only reports success. */
  failures += check(
    corva_logging_severity_level_from_string("fatal", &severity, corva_get_default_allocator()) ==
        CORVA_RET_OK &&
      severity == CORVA_LOG_SEVERITY_FATAL,
    "severity from string");
  /* Below the logger's level: dropped, prints nothing. */
  corva_log(&location, CORVA_LOG_SEVERITY_INFO, "c.api.test", "%s %d", "dropped", 1);
  failures += check(corva_logging_shutdown() == CORVA_RET_OK, "logging shutdown");
  return failures;
}

/* Adding the results, rather than joining them with ||, runs all four groups even when one fails.
   The sum is reduced to 0 or 1 for the exit status. */
int main(void)
{
  corva_allocator_t allocator = corva_get_default_allocator();
  int failures = string_map_works(allocator) + hash_map_works(&allocator) +
                 array_list_works(&allocator) + logging_works();
  return failures == 0 ? 0 : 1;
}
