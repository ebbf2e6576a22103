/*
 * Fixes the type for the general look-up and returns its map unchanged.
 */
#include "kiln_index/kiln_index.hpp"

namespace kiln_index
{

ResourceMap get_packages_with_prefixes()
{
  const std::string resource_type("packages");
  return get_resources(resource_type);
}

}  // namespace kiln_index
