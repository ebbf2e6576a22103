/*
 * Pins down what the file system and shared library services answer when none of them works. Each
 * service is called directly and must return its failure value: false, null, zero or an error
 * code. Output arguments are preset, so a failing call that still wrote to them would be noticed.
 * The one check with a real outcome is the loaded test, which depends on the library pointer
 * alone.
 */
#include <gtest/gtest.h>

#include "corva/filesystem.h"
#include "corva/shared_library.h"

namespace
{

// Small targets offer no file system and load no library: the callers rely on
// every one of these services failing, even for paths that exist.

TEST(FileSystem, EveryServiceReportsFailure)
{
  corva_allocator_t a = corva_get_default_allocator();
  char buffer[64] = "unchanged";
  EXPECT_FALSE(corva_get_cwd(buffer, sizeof(buffer)));
  EXPECT_STREQ(buffer, "unchanged");
  const char * paths[] = {"/", "/tmp", "/etc/hostname", nullptr};
  for (const char * path : paths) {
    EXPECT_FALSE(corva_is_directory(path));
    EXPECT_FALSE(corva_is_file(path));
    EXPECT_FALSE(corva_exists(path));
    EXPECT_FALSE(corva_is_readable(path));
    EXPECT_FALSE(corva_is_writable(path));
    EXPECT_FALSE(corva_is_readable_and_writable(path));
    EXPECT_FALSE(corva_mkdir(path));
    EXPECT_EQ(corva_get_file_size(path), 0u);
    EXPECT_EQ(corva_to_native_path(path, a), nullptr);
    EXPECT_EQ(corva_expand_user(path, a), nullptr);
    EXPECT_EQ(corva_dir_iter_start(path, a), nullptr);
  }
  EXPECT_EQ(corva_join_path("/tmp", "enclaves", a), nullptr);
  uint64_t size = 7;
  EXPECT_EQ(corva_calculate_directory_size("/tmp", &size, a), CORVA_RET_ERROR);
  EXPECT_EQ(corva_calculate_directory_size_with_recursion("/tmp", 2, &size, a), CORVA_RET_ERROR);
  // Still the preset 7: neither failing call may store a partial or zero total in its output.
  EXPECT_EQ(size, 7u);
  EXPECT_FALSE(corva_dir_iter_next(nullptr));
  // Returns nothing to check; the call only has to survive a null iterator.
  corva_dir_iter_end(nullptr);
}

TEST(SharedLibrary, NothingLoads)
{
  corva_shared_library_t lib = corva_get_zero_initialized_shared_library();
  EXPECT_EQ(lib.lib_pointer, nullptr);
  EXPECT_EQ(lib.library_path, nullptr);
  EXPECT_FALSE(corva_allocator_is_valid(&lib.allocator));
  EXPECT_EQ(corva_load_shared_library(&lib, "libc.so.6", corva_get_default_allocator()), 2);
  EXPECT_FALSE(corva_is_shared_library_loaded(&lib));
  EXPECT_EQ(corva_get_symbol(&lib, "printf"), nullptr);
  EXPECT_FALSE(corva_has_symbol(&lib, "printf"));
  EXPECT_EQ(corva_unload_shared_library(&lib), 2);
  char name[64];
  EXPECT_EQ(corva_get_platform_library_name("corva", name, sizeof(name), false), 2);
}

TEST(SharedLibrary, LoadedCheckReadsThePointer)
{
  int anything = 0;
  corva_shared_library_t lib = corva_get_zero_initialized_shared_library();
  // The address of a local stands in for a library handle, since the loaded check asks only
  // whether the pointer is set.
  lib.lib_pointer = &anything;
  EXPECT_TRUE(corva_is_shared_library_loaded(&lib));
  EXPECT_FALSE(corva_is_shared_library_loaded(nullptr));
}

}  // namespace
