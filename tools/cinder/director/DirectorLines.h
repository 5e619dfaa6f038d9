#pragma once
// Formats a line with printf rules into 1024 characters (longer text is cut) and hands it to
// the receiver's OnLog or OnError. Without a receiver nothing happens.
#include <cstdarg>

namespace ZEL {

class PatchingDirectorCallbacks;

void SendLogLine(PatchingDirectorCallbacks* receiver, const char* format, ...) __attribute__((format(printf, 2, 3)));
void SendErrorLine(PatchingDirectorCallbacks* receiver, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace ZEL
