/*
 * Successful moves become tab-indented log lines. Failed moves and free-form messages both go out
 * as error lines, the messages through "%s" so their text is not read as a format.
 */
#include "cinder/director/MoveFilesUpdater.h"

#include "cinder/director/DirectorLines.h"

namespace ZEL {

void MoveFilesUpdater::Moved(const char* from, const char* to)
{
    SendLogLine(m_receiver, "\tSuccessfully moved '%s' to '%s'", from, to);
}

void MoveFilesUpdater::MoveFailed(const char* from, const char* to)
{
    SendErrorLine(m_receiver, "\tFailed to move '%s' to '%s'", from, to);
}

void MoveFilesUpdater::Message(const char* text)
{
    SendErrorLine(m_receiver, "%s", text);
}

}  // namespace ZEL
