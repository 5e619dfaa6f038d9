/*
 * Text passes through a "%s" format, so any percent signs in it are printed rather than
 * interpreted.
 */
#include "cinder/director/LogCallbackAdapter.h"

#include "cinder/director/DirectorLines.h"

namespace ZEL {

void LogCallbackAdapter::Log(const char* text)
{
    SendLogLine(m_receiver, "%s", text);
}

void LogCallbackAdapter::Error(const char* text)
{
    SendErrorLine(m_receiver, "%s", text);
}

}  // namespace ZEL
