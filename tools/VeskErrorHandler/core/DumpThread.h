#pragma once
// The dump thread: writes the minidump of the stopped target and computes the stack-trace hash
// of its stopped thread, while the reporter's main thread keeps the target stopped.
//
// DumpThreadProc works in steps; the first that fails records its internal error number and
// system error, and nothing after it runs:
//   1005 the target cannot be opened (it is gone);
//        the dump file's folder is created (one that exists is fine);
//   1006 the dump file cannot be created (only its owner may read it: it holds the game's memory);
//   1007 the stopped thread is not traced any more;
//   1008 its registers could not be read;
//        the game's extra ranges become the user stream (type 0 and empty when its list cannot be read);
//   1009 the snapshot cannot be taken, written or stored.
// Then the stack text and its hash (BuildStackTraceText). A dump that failed after its file
// was created removes the file. The done event is set in every case.
#include <cstdint>
#include <string>
#include <vector>

#include "VeskErrorHandler/core/TargetSnapshot.h"
#include "VeskErrorHandler/minidump/ProcessSnapshot.h"
#include "VeskErrorHandler/stackwalk/DumpModule.h"
#include "VeskErrorHandler/stackwalk/ExtraRange.h"
#include "VeskErrorHandler/stackwalk/StackTraceText.h"
#include "os/OwnedHandle.h"

namespace ZEL {

class PropertyMap;

struct DumpJob {
    // Given before the thread starts.
    uint32_t processId = 0;
    uint32_t timeDateStamp = 0;
    std::u16string path;
    const PropertyMap* map = nullptr;
    std::vector<TargetThreadContext> threads;  // every traced thread whose registers could be read
    MinidumpException exception;               // without its context
    int storedThreadError = 0;                 // the stopped thread is not traced (1007)
    int storedContextError = 0;                // its registers could not be read (1008)
    os::OwnedHandle done;                      // manual reset, set when the thread ends

    // Results, to be read once `done` is set.
    uint32_t error = 0;
    uint32_t systemError = 0;
    uint32_t stackTraceHash = 0;
    StackTraceTexts texts;
    std::vector<DumpModule> modules;  // sorted by base
    std::vector<ExtraRange> extraRanges;
};

void DumpThreadProc(DumpJob& job);

// The game's extra ranges (the list whose masked address its property holds) as the dump's
// user stream of type 0x10000; false, with the stream of type 0 and empty, when the property is
// missing or the list cannot be read.
bool BuildExtraRangesStream(const PropertyMap& map, uint32_t processId, std::vector<ExtraRange>& ranges,
                            MinidumpUserStream& stream);

// Walks the stopped thread's stack (the reporter's own frame table, resource 102, for the
// game's executable) and returns the hash of its stack text.
uint32_t BuildStackTraceText(uint32_t processId, const os::ThreadContext& context,
                             const std::vector<DumpModule>& modules, const std::vector<ExtraRange>& ranges,
                             StackTraceTexts& texts);

}  // namespace ZEL
