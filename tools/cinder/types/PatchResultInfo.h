#pragma once
// The result of a patch or streaming run, as the engine reports it to the launcher.
#include "zelstl/string.h"
#include "zelstl/unordered_container.h"

#include <cstdint>

struct PatchResultInfo {
    using ValueMap = zel::unordered_map<zel::string, zel::string>;

    // Sets the result code and clears every other field.
    explicit PatchResultInfo(int32_t code = 0) : resultCode(code) {}

    int32_t resultCode = 0;
    int32_t errorCode = 0;
    zel::string errorMessage;
    zel::string errorUrl;
    int32_t httpStatus = 0;       // not carried between launcher and worker
    uint64_t progressTime = 0;    // calendar seconds of the last progress
    int32_t totalTime = 0;        // seconds
    uint64_t downloadedSize = 0;  // bytes
    float downloadSpeed = 0;      // bytes per second
    float averageLatency = 0;     // seconds (average connect time of the transfers)
    ValueMap values;
};
