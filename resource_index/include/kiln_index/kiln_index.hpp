// kiln_index: which packages are installed, and under which install prefix.
//
// The resource index files each resource as an entry named after it in
// <prefix>/share/kiln_index/resource_index/<resource type>/, for every install
// prefix listed in the colon-separated environment variable KILN_PREFIX_PATH.
// Installing an interface package of this project files it under the type
// "packages".
//
// Unlike the rest of the stack this interface is C++: it answers with standard
// strings and maps, and reports failures by exception.
#ifndef KILN_INDEX__KILN_INDEX_HPP_
#define KILN_INDEX__KILN_INDEX_HPP_

#include <map>
#include <string>

namespace kiln_index
{

// Resource name -> the install prefix it was found in, as the prefix is
// written in KILN_PREFIX_PATH.
using ResourceMap = std::map<std::string, std::string>;

// The resources of one type over every prefix of KILN_PREFIX_PATH, read afresh
// on every call. A name filed in several prefixes keeps the first prefix of
// the list. Empty when the variable is unset or empty, or no prefix holds the
// type. Entries whose names begin with "." are not resources.
// Throws std::invalid_argument for a resource type that is not one plain name
// (empty, ".", containing "/", ".." or a NUL character), so that it can never
// reach outside the index; std::filesystem::filesystem_error when a prefix's
// directory of the type exists but cannot be read.
ResourceMap get_resources(const std::string & resource_type);

// The installed packages with their prefixes: the resources of type
// "packages". Failures of the look-up pass through unchanged.
ResourceMap get_packages_with_prefixes();

}  // namespace kiln_index

#endif  // KILN_INDEX__KILN_INDEX_HPP_
