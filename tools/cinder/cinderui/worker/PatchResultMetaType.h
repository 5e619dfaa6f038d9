#pragma once
// PatchResultInfo as a Qt meta type ("PatchResultInfo"), so that a run's result can travel from
// the runner's thread to the window through a queued signal.
#include <QMetaType>

#include "cinder/types/PatchResultInfo.h"

Q_DECLARE_METATYPE(PatchResultInfo)

namespace ZEL {

// Registers the type under its name (once; any thread).
void RegisterPatchResultMetaType();

}  // namespace ZEL
