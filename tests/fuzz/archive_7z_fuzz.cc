// Opens a 7z archive from memory and extracts every item, as the installer does with the
// archives it finds (libarchive behind the installer's archive shapes).
#include <cstdint>
#include <memory>
#include <vector>

#include "archive/BufInStream.h"
#include "archive/InArchive.h"

namespace {

// Takes every byte and forgets it; the extraction's own checks are under test.
class NullOut : public ZEL::archive::OutStream {
public:
    ZEL::archive::Result Write(const void*, uint32_t size, uint32_t* processed) override
    {
        if (processed != nullptr) {
            *processed = size;
        }
        return ZEL::archive::kOk;
    }
};

class Everything : public ZEL::archive::ExtractCallback {
public:
    ZEL::archive::Result SetTotal(uint64_t) override { return ZEL::archive::kOk; }
    ZEL::archive::Result SetCompleted(const uint64_t*) override { return ZEL::archive::kOk; }
    ZEL::archive::Result GetStream(uint32_t, std::unique_ptr<ZEL::archive::OutStream>& stream, int32_t) override
    {
        stream = std::make_unique<NullOut>();
        return ZEL::archive::kOk;
    }
    ZEL::archive::Result PrepareOperation(int32_t) override { return ZEL::archive::kOk; }
    ZEL::archive::Result SetOperationResult(int32_t) override { return ZEL::archive::kOk; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto stream = std::make_shared<ZEL::archive::BufInStream>();
    stream->Init(data, size);
    ZEL::archive::InArchive archive;
    if (archive.Open(stream) != ZEL::archive::kOk) {
        return 0;
    }
    std::vector<uint32_t> indices;
    for (uint32_t i = 0; i < archive.GetNumberOfItems() && i < 64; ++i) {
        ZEL::archive::Property property;
        (void)archive.GetProperty(i, ZEL::archive::PropertyId::kPath, property);
        indices.push_back(i);
    }
    Everything callback;
    (void)archive.Extract(indices.data(), static_cast<uint32_t>(indices.size()), false, callback);
    return 0;
}
