// The look-up of resources by type. The environment read and the directory
// listing are the only platform services here; a port without a file system
// replaces this file.
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "kiln_index/kiln_index.hpp"

namespace kiln_index
{
namespace
{

namespace fs = std::filesystem;

constexpr char kPrefixPathVariable[] = "KILN_PREFIX_PATH";
constexpr char kIndexDirectory[] = "share/kiln_index/resource_index";

// The type becomes one path component: anything that could name another
// directory is refused before a path is built from it.
void check_resource_type(const std::string & resource_type)
{
  if (resource_type.empty() || resource_type == "." ||
    resource_type.find('/') != std::string::npos ||
    resource_type.find('\0') != std::string::npos ||
    resource_type.find("..") != std::string::npos)
  {
    throw std::invalid_argument("kiln_index: invalid resource type \"" + resource_type + "\"");
  }
}

void add_resources_of_prefix(
  const std::string & prefix, const std::string & resource_type, ResourceMap & resources)
{
  const fs::path directory = fs::path(prefix) / kIndexDirectory / resource_type;
  std::error_code error;
  if (!fs::is_directory(directory, error)) {
    return;  // this prefix holds no resource of the type
  }
  for (const fs::directory_entry & entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name[0] == '.' || entry.is_directory()) {
      continue;
    }
    resources.emplace(name, prefix);  // an earlier prefix keeps the name
  }
}

}  // namespace

ResourceMap get_resources(const std::string & resource_type)
{
  check_resource_type(resource_type);
  ResourceMap resources;
  const char * prefix_path = std::getenv(kPrefixPathVariable);
  if (prefix_path == nullptr) {
    return resources;
  }
  const std::string prefixes(prefix_path);
  std::string::size_type start = 0;
  while (start <= prefixes.size()) {
    std::string::size_type end = prefixes.find(':', start);
    if (end == std::string::npos) {
      end = prefixes.size();
    }
    if (end > start) {
      add_resources_of_prefix(prefixes.substr(start, end - start), resource_type, resources);
    }
    start = end + 1;
  }
  return resources;
}

}  // namespace kiln_index
