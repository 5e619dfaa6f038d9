/*
 * Registers PatchResultInfo with Qt's meta-type system; the function-local static makes only the
 * first call register it.
 */
#include "cinder/cinderui/worker/PatchResultMetaType.h"

namespace ZEL {

void RegisterPatchResultMetaType()
{
    static const int id = qRegisterMetaType<PatchResultInfo>("PatchResultInfo");
    (void)id;
}

}  // namespace ZEL
