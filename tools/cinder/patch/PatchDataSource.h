#pragma once

#include "cinder/patch/DeltaDataSource.h"

#include <string>

namespace ZEL {

class BundleSet;

// Delta data of one path, served from the bundles of a patch. Going away closes every open
// bundle file of the set, so each file of a patch reopens the bundles it needs.
class PatchDataSource : public DeltaDataSource {
public:
    PatchDataSource(BundleSet& bundles, std::string path) : m_bundles(bundles), m_path(std::move(path)) {}
    ~PatchDataSource() override;

    bool CopyRange(uint64_t offset, uint64_t length, FILE* output, CopyBytesCallback* progress) override;

private:
    BundleSet& m_bundles;
    std::string m_path;
};

}  // namespace ZEL
