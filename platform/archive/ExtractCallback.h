#pragma once
// What an archive's extraction calls back, in this order for each selected item: GetStream,
// PrepareOperation, then the item's bytes written into the stream while SetCompleted reports
// the unpacked bytes of the whole call so far, then SetOperationResult. A failure result from
// any of them ends the extraction with that result.
#include <cstdint>
#include <memory>

#include "archive/ArchiveTypes.h"
#include "archive/OutStream.h"

namespace ZEL::archive {

class ExtractCallback {
public:
    virtual ~ExtractCallback() = default;
    // The unpacked size of every selected item.
    virtual Result SetTotal(uint64_t total) = 0;
    // Unpacked bytes processed so far by this extraction (null: no news).
    virtual Result SetCompleted(const uint64_t* completed) = 0;
    // The stream the item's bytes go to; none (null) skips its bytes.
    virtual Result GetStream(uint32_t index, std::unique_ptr<OutStream>& stream, int32_t askMode) = 0;
    virtual Result PrepareOperation(int32_t askMode) = 0;
    // How the item ended (OperationResult); its stream is released before this call.
    virtual Result SetOperationResult(int32_t result) = 0;
};

}  // namespace ZEL::archive
