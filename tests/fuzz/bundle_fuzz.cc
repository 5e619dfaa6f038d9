// Reads a bundle's header (slice records, end marker) from memory; a header that loads is
// then served through a bundle set, which indexes its slices and reads every path's ranges
// back from the data area.
#include "cinder/bundle/Bundle.h"
#include "cinder/bundle/BundleSet.h"

#include "FuzzInput.h"

#include <unistd.h>
#include <cstdlib>
#include <string>

namespace {

std::string s_folder;

void RemoveDataFolder()
{
    unlink((s_folder + "fuzz.bundle").c_str());
    rmdir(s_folder.c_str());
}

// One folder per fuzzing process for the bundle file the set opens by name, removed when the
// process ends through exit (a crash leaves it behind).
const std::string& DataFolder()
{
    if (s_folder.empty()) {
        std::string pattern = "/tmp/bundle_fuzz.XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        s_folder = pattern + "/";
        std::atexit(RemoveDataFolder);
    }
    return s_folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* file = fuzz::OpenBytes(data, size);
    if (file == nullptr)
        return 0;
    ZEL::Bundle bundle("fuzz.bundle");
    const bool ok = bundle.ReadHeader(file);
    std::fclose(file);
    if (!ok || bundle.GetHeaderSize() > size)
        return 0;

    const std::string path = DataFolder() + "fuzz.bundle";
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        std::abort();
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    ZEL::BundleSet set;
    set.SetDataFolder(DataFolder());
    if (set.OpenBundle("fuzz.bundle")) {
        FILE* sink = std::fopen("/dev/null", "wb");
        int reads = 0;
        for (const auto& record : bundle.Files()) {
            for (const ZEL::BundleSlice& slice : record->Slices()) {
                if (++reads > 32)
                    break;
                set.ReadRange(record->Path(), slice.fileOffset, slice.length, sink, nullptr);
            }
        }
        std::fclose(sink);
    }
    set.CloseFiles();
    unlink(path.c_str());
    return 0;
}
