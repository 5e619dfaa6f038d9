/*
 * Reads a folder and keeps the entries whose whole name is a decimal number that fits in 32 bits,
 * then sorts them in ascending order.
 */
#include "os/ProcFolder.h"

#include <algorithm>
#include <cstdlib>

#include <dirent.h>

namespace ZEL::os {

bool ListNumberedEntries(const std::string& folder, std::vector<uint32_t>& numbers)
{
    numbers.clear();
    DIR* entries = ::opendir(folder.c_str());
    if (entries == nullptr) {
        return false;
    }
    while (const dirent* entry = ::readdir(entries)) {
        char* end = nullptr;
        const unsigned long number = std::strtoul(entry->d_name, &end, 10);
        // A leading minus is refused because strtoul would accept "-1" as a negated value. Names
        // such as "." or "self" fail because no digit was read or text follows the digits.
        if (end != entry->d_name && *end == '\0' && entry->d_name[0] != '-' && number <= 0xffffffffUL) {
            numbers.push_back(static_cast<uint32_t>(number));
        }
    }
    ::closedir(entries);
    std::sort(numbers.begin(), numbers.end());
    return true;
}

}  // namespace ZEL::os
