#pragma once
// Everything one patch run needs, as the launcher sends it to the worker in its first record
// (the options record, which has no message type): the depot configuration and what the
// launcher's director holds for the run. The codec is pure: it reads and writes a record, no I/O.
#include <cstdint>

#include "cinder/depot/PatchDepotConfig.h"
#include "zelstl/string.h"
#include "zelstl/vector.h"

namespace ZEL {

class MessageReader;
class MessageWriter;

struct PatchOptions {
    PatchDepotConfig depot;          // fields 1-43
    zel::string authString1;         // 44
    zel::string authString2;         // 45
    zel::string cookie;              // 46
    zel::string version;             // 47: the version to patch to
    zel::string versionFolder;       // 48: the target version's folder on the patch server
    bool fullRepair = false;         // 49
    bool recovery = false;           // 50
    bool elevated = false;           // 51: the launcher asked for an elevated worker
    uint32_t maxDownloadSpeed = 0;   // 52: KiB per second, 0 = none
    uint32_t maxUploadSpeed = 0;     // 53
    bool allowP2P = false;           // 54
    zel::vector<zel::string> hosts;  // 55: the director's host list
};

// Appends the whole record, fields 1 to 55 in order.
void WritePatchOptions(const PatchOptions& options, MessageWriter& writer);

// Reads the record into options field by field, stopping at the first field that is not
// complete; the fields before it keep what was read, the others what they held. True when all
// 55 fields were read.
bool ReadPatchOptions(MessageReader& reader, PatchOptions& options);

}  // namespace ZEL
