#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qv::test {

// Writes a cabinet (MSZIP) holding the members exactly as named, whatever the names are.
bool makeCabinet(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members);

} // namespace qv::test
