/*
 * Forwards log and error text to the receiver through "%s", so percent signs in the text are
 * passed on as text.
 */
#include "cinder/LogCallbackAdapter.h"

#include "cinder/DirectorLines.h"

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
