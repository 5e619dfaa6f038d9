#pragma once
// The numbered entries of a /proc folder (threads in task/, descriptors in fd/).
#include <cstdint>
#include <string>
#include <vector>

namespace ZEL::os {

// The entries of the folder whose names are decimal numbers of 32 bits, ascending. False when
// the folder cannot be opened.
bool ListNumberedEntries(const std::string& folder, std::vector<uint32_t>& numbers);

}  // namespace ZEL::os
