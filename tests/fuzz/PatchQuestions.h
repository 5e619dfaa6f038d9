#pragma once
// What a patch run asks of a patch description once read, for the patch harnesses.
#include "cinder/manifest/Manifest.h"
#include "cinder/patch/PatchSet.h"

namespace fuzz {

inline void AskPatchQuestions(const ZEL::PatchSet& patch)
{
    ZEL::Manifest manifest;
    patch.OldFilesManifest(manifest);
    patch.NewFilesManifest(manifest);
    patch.TotalNewSize();
    patch.TotalOldSize();
    for (const ZEL::PatchInstruction& instruction : patch.Instructions())
        instruction.IsSound();
}

}  // namespace fuzz
