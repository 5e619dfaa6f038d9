// The preparation side of BundleSet: which bundle part takes the added bytes of each file of a
// patch. A patch run links none of it.
#include "cinder/bundle/BundleSet.h"
#include "cinder/patch/DeltaInstructionList.h"
#include "cinder/patch/PatchSet.h"

namespace ZEL {

void BundleSet::AddPatchSet(const PatchSet& patch)
{
    for (const PatchInstruction& instruction : patch.Instructions())
        if (instruction.HasDeltas())
            AddFileDeltas(instruction.m_path, instruction.m_deltas);
}

void BundleSet::AddFileDeltas(const std::string& path, const DeltaInstructionList& list)
{
    const uint64_t adds = list.GetStatistics().addBytes;
    // Only bundles made by this run take new ranges; bundles opened for reading stay as they are.
    if (m_bundles.size() <= m_savedCount || m_bundles.back()->TotalBytes() > kPartCloseSize ||
        m_bundles.back()->TotalBytes() + adds > kPartLimit)
        NewPart();
    Bundle& bundle = *m_bundles.back();
    for (const DeltaInstruction& d : list.Instructions())
        if (d.type == DeltaInstruction::ADD && d.length > 0)
            AddRange(bundle, path, d.targetOffset, d.length);
}

}  // namespace ZEL
