// The package resource index over temporary prefixes: empty, overlapping and
// changing indexes, refused resource types, and a real installed tree.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kiln_index/kiln_index.hpp"

namespace
{

namespace fs = std::filesystem;

// A fresh directory for prefixes and KILN_PREFIX_PATH as each test sets it;
// both are put back afterwards.
class ResourceIndexTest : public ::testing::Test
{
protected:
  // Copies the variable's value into a string before any test changes it, since setenv and
  // unsetenv may invalidate the pointer getenv returned.
  void SetUp() override
  {
    const char * saved = std::getenv("KILN_PREFIX_PATH");
    // Unset and set-but-empty are kept apart, so TearDown can restore either state exactly.
    had_saved_ = saved != nullptr;
    if (had_saved_) {
      saved_ = saved;
    }
    std::string pattern = (fs::temp_directory_path() / "kiln_index_test_XXXXXX").string();
    // mkdtemp replaces the six X's in place, so it needs a writable buffer; afterwards pattern
    // holds the path of the new directory.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override
  {
    if (had_saved_) {
      setenv("KILN_PREFIX_PATH", saved_.c_str(), 1);
    } else {
      unsetenv("KILN_PREFIX_PATH");
    }
    // The error code overload does not throw on file system errors, so a failed clean-up cannot
    // fail the test.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // Only composes the path under root_; nothing is created, which lets a test name a prefix that
  // does not exist.
  std::string prefix(const std::string & name) const { return (root_ / name).string(); }

  void file_resource(const std::string & prefix, const std::string & type, const std::string & name)
  {
    const fs::path directory = fs::path(prefix) / "share/kiln_index/resource_index" / type;
    // Succeeds when the directories already exist, so several resources can be filed under one
    // type.
    fs::create_directories(directory);
    // Opening the stream creates an empty file; the look-up goes by the file's name and never
    // reads its content.
    std::ofstream(directory / name).close();
  }

  static void set_prefix_path(const std::string & value)
  {
    setenv("KILN_PREFIX_PATH", value.c_str(), 1);
  }

  fs::path root_;

private:
  bool had_saved_ = false;
  std::string saved_;
};

TEST_F(ResourceIndexTest, NoRegisteredPackageGivesAnEmptyMap)
{
  unsetenv("KILN_PREFIX_PATH");
  EXPECT_TRUE(kiln_index::get_packages_with_prefixes().empty());
  // An empty value takes another path than an unset one: the splitting loop runs once and skips
  // the zero-length piece.
  set_prefix_path("");
  EXPECT_TRUE(kiln_index::get_packages_with_prefixes().empty());
  fs::create_directories(prefix("empty"));
  // One prefix exists without an index and the other does not exist at all; both are passed over
  // without an exception.
  set_prefix_path(prefix("empty") + ":" + prefix("missing"));
  EXPECT_TRUE(kiln_index::get_packages_with_prefixes().empty());
  // Another type's resources are not packages.
  file_resource(prefix("empty"), "parsers", "yaml");
  EXPECT_TRUE(kiln_index::get_packages_with_prefixes().empty());
}

TEST_F(ResourceIndexTest, FirstPrefixKeepsAPackageFiledInTwo)
{
  file_resource(prefix("first"), "packages", "shared");
  file_resource(prefix("first"), "packages", "only_first");
  file_resource(prefix("second"), "packages", "shared");
  file_resource(prefix("second"), "packages", "only_second");
  file_resource(prefix("second"), "packages", ".hidden");
  // Splits into first, an empty piece, second and another empty piece; the empty ones must be
  // skipped, not taken as a directory.
  set_prefix_path(prefix("first") + "::" + prefix("second") + ":");

  // Comparing the whole map also proves that .hidden was left out.
  const kiln_index::ResourceMap expected{
    {"only_first", prefix("first")},
    {"only_second", prefix("second")},
    {"shared", prefix("first")},
  };
  EXPECT_EQ(kiln_index::get_packages_with_prefixes(), expected);

  // Reversing the list moves "shared" to the other prefix, so list order decides, not the order of
  // filing.
  set_prefix_path(prefix("second") + ":" + prefix("first"));
  EXPECT_EQ(kiln_index::get_packages_with_prefixes().at("shared"), prefix("second"));
}

TEST_F(ResourceIndexTest, EveryCallLooksAfresh)
{
  set_prefix_path(prefix("tree"));
  file_resource(prefix("tree"), "packages", "early");
  EXPECT_EQ(kiln_index::get_packages_with_prefixes().size(), 1u);

  file_resource(prefix("tree"), "packages", "late");
  const kiln_index::ResourceMap after = kiln_index::get_packages_with_prefixes();
  EXPECT_EQ(after.size(), 2u);
  EXPECT_EQ(after.count("late"), 1u);

  // Removing the file is enough to unregister a package; a result kept between calls would still
  // list it.
  fs::remove(fs::path(prefix("tree")) / "share/kiln_index/resource_index/packages/early");
  EXPECT_EQ(kiln_index::get_packages_with_prefixes().count("early"), 0u);
}

TEST_F(ResourceIndexTest, ResourceTypeThatIsNotOneNameIsRefused)
{
  // A directory beside the index that a crafted type could otherwise list.
  file_resource(prefix("tree"), "packages", "pkg");
  fs::create_directories(fs::path(prefix("tree")) / "share/kiln_index/outside");
  std::ofstream(fs::path(prefix("tree")) / "share/kiln_index/outside/secret").close();
  set_prefix_path(prefix("tree"));

  // Both longer relative types would resolve to the outside directory made above. "x..y" could not
  // leave the index but is refused too, as any ".." is. The explicit length 10 keeps the NUL and
  // the x after it, which a plain literal conversion would cut off.
  const std::vector<std::string> refused{"", ".", "..", "../outside",
    "../../kiln_index/outside", "packages/..", "a/b", "/etc", "x..y",
    std::string("packages\0x", 10)};
  for (const std::string & type : refused) {
    EXPECT_THROW(kiln_index::get_resources(type), std::invalid_argument) << type;
  }
  // A valid type still works on the same tree, so the refusals above are not due to a broken
  // set-up.
  EXPECT_EQ(kiln_index::get_resources("packages").count("pkg"), 1u);
}

TEST_F(ResourceIndexTest, InstalledTreeListsTheInterfacePackages)
{
  const std::string installed = prefix("installed");
  const std::string log = prefix("install.log");
  // The quotes keep paths with spaces whole in the shell; all output goes to the log, which is
  // read only if the install fails.
  const std::string command = std::string("\"") + KILN_INDEX_TEST_CMAKE + "\" --install \"" +
    KILN_INDEX_TEST_BUILD_DIR + "\" --prefix \"" + installed + "\" > \"" + log + "\" 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << "install failed; see the log:\n" <<
    [&] {std::ostringstream text; text << std::ifstream(log).rdbuf(); return text.str();}();

  kiln_index::ResourceMap expected;
  std::istringstream names(KILN_INDEX_TEST_INSTALLED_PACKAGES);
  // Splits the build's comma-separated list: "a,b" yields a and b, each expected under the one
  // installed prefix.
  for (std::string name; std::getline(names, name, ',');) {
    expected.emplace(name, installed);
  }
  // Without this, an empty list would match an empty index and the test would prove nothing.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(expected.count("std_msgs"), 1u);

  set_prefix_path(installed);
  EXPECT_EQ(kiln_index::get_packages_with_prefixes(), expected);
}

}  // namespace
