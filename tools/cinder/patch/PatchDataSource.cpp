/*
 * Reads one path's delta ranges from the shared bundle set, and closes the set's files on
 * destruction.
 */
#include "cinder/patch/PatchDataSource.h"

#include "cinder/bundle/BundleSet.h"

namespace ZEL {

PatchDataSource::~PatchDataSource()
{
    m_bundles.CloseFiles();
}

bool PatchDataSource::CopyRange(uint64_t offset, uint64_t length, FILE* output, CopyBytesCallback* progress)
{
    // An empty range succeeds without touching the bundles.
    if (length == 0)
        return true;
    return m_bundles.ReadRange(m_path, offset, length, output, progress);
}

}  // namespace ZEL
