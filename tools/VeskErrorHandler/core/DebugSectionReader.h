#pragma once
// Copies a host's crash annotations (its named crash-annotation section) into the property
// map. The section is optional: a host without one only lacks those properties.
#include <cstddef>
#include <string>

namespace ZEL {

class PropertyMap;

class DebugSectionReader {
public:
    // Opens the section read-only (failure: internal error 1100), copies its whole contents
    // at once (1101) and closes it again; then CopyRecords. True when the records were read.
    static bool Read(PropertyMap& map, const std::u16string& sectionName);
    // Sets one property per used record of a section image of `size` bytes: records of 1024
    // bytes from offset 0, at most (size >> 10) - (size >> 18) of them, up to the first record
    // with an empty key. Reads nothing outside the image.
    static void CopyRecords(PropertyMap& map, const void* view, size_t size);
};

}  // namespace ZEL
