/*
 * Turns a ZipResult code into a fixed English message for display. The switch has one case for
 * each enumerator of ZipResult. Any other number gets the default text. The strings are literals
 * with static storage, so a caller may keep the pointer and must not free it.
 */
#include "archive/zip/ZipResult.h"

namespace ZEL {

const char* GetZipResultMessage(uint32_t code)
{
    switch (code) {
    case kZipOk: return "Success";
    case kZipDuplicateHandle: return "Culdn't duplicate handle";
    case kZipCannotOpen: return "Couldn't create/open file";
    case kZipNoMemory: return "Failed to allocate memory";
    case kZipWriteError: return "Error writing to file";
    case kZipNotFound: return "File not found in the zipfile";
    case kZipMoreData: return "Still more data to unzip";
    case kZipCorrupt: return "Zipfile is corrupt or not a zipfile";
    case kZipReadError: return "Error reading file";
    case kZipBadArguments: return "Caller: faulty arguments";
    case kZipNotMemory: return "Caller: can only get memory of a memory zipfile";
    case kZipMemorySize: return "Caller: not enough space allocated for memory zipfile";
    case kZipPreviousError: return "Caller: there was a previous error";
    case kZipEnded: return "Caller: additions to the zip have already been ended";
    case kZipWrongSize: return "Zip-bug: the anticipated size turned out wrong";
    case kZipPartlyUnzipped: return "Caller: the file had already been partially unzipped";
    case kZipWrongMode: return "Caller: mixing creation and opening of zip";
    case kZipNotInitialised: return "Zip-bug: internal initialisation not completed";
    case kZipSeek: return "Zip-bug: trying to seek the unseekable";
    case kZipNoChange: return "Zip-bug: tried to change mind, but not allowed";
    case kZipFlate: return "Zip-bug: an internal error during flation";
    // A combination of codes is no single case and lands here; for example, kZipWriteError |
    // kZipPreviousError is 0x40400.
    default: return "unknown zip result code";
    }
}

}  // namespace ZEL
