/*
 * Passes versions-file lines to a director's callbacks and drops them when no receiver is set.
 */
#include "cinder/director/VersionCallbackProxy.h"

#include "cinder/director/PatchingDirectorCallbacks.h"

namespace ZEL {

void VersionCallbackProxy::OnVersion(const char* first, const char* second, const char* third, const char* fourth)
{
    if (m_receiver)
        m_receiver->OnVersion(first, second, third, fourth);
}

}  // namespace ZEL
