/*
 * Only the first call stores anything. Later lines, and the third and fourth fields of every line,
 * are dropped.
 */
#include "cinder/director/FirstVersionListener.h"

namespace ZEL {

void FirstVersionListener::OnVersion(const char* first, const char* second, const char*, const char*)
{
    if (!m_empty)
        return;
    m_empty = false;
    m_first = first;
    m_second = second;
}

}  // namespace ZEL
