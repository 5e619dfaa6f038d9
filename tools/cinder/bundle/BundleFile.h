#pragma once

#include "cinder/bundle/BundleSlice.h"

#include <cstdio>
#include <deque>
#include <string>

namespace ZEL {

class Bundle;

// The ranges of one path inside one bundle. Slices never move once added, so the set's index
// can point at them.
class BundleFile {
public:
    BundleFile(Bundle* bundle, std::string path) : m_bundle(bundle), m_path(std::move(path)) {}

    const std::string& Path() const { return m_path; }
    std::deque<BundleSlice>& Slices() { return m_slices; }
    const std::deque<BundleSlice>& Slices() const { return m_slices; }

    // Slice count, path, then per slice file offset, length and data offset (assigned here
    // from the running data offset).
    bool WriteHeader(FILE* file, uint64_t& runningDataOffset);
    // Copies every slice's bytes from data folder + path into the bundle file.
    bool WriteData(const std::string& dataFolder, FILE* bundleFile) const;

    Bundle* m_bundle;

private:
    std::string m_path;
    std::deque<BundleSlice> m_slices;
};

}  // namespace ZEL
