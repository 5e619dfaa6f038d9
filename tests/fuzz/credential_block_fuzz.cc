// Reads a credential block as the game client does (tests/support's reader): whatever the
// bytes, it must not read outside them, every record it returns lies inside the block, and a
// block it accepts reads the same again after its records are encrypted back in place.
#include "support/CredentialBlockReader.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 18)
        return 0;
    // An exact-size copy, so that a read past the end is caught.
    std::vector<uint8_t> block(data, data + size);
    ZEL::test::ReadCredentialBlock read;
    const std::string error = ZEL::test::ReadCredentialBlockBytes(block.data(), block.size(), read);
    if (!error.empty())
        return 0;
    size_t used = 8 + 4;
    for (const ZEL::test::ReadCredentialRecord& record : read.records)
        used += 4 + 4 + record.payload.size();
    if (used != read.end || read.end > size)
        std::abort();
    ZEL::test::ReadCredentialBlock again;
    if (!ZEL::test::ReadCredentialBlockBytes(block.data(), read.end, again).empty() ||
        again.records.size() != read.records.size())
        std::abort();
    for (size_t i = 0; i < read.records.size(); ++i)
        if (again.records[i].tag != read.records[i].tag || again.records[i].payload != read.records[i].payload)
            std::abort();
    (void)ZEL::test::TagText(read.records.empty() ? 0 : read.records[0].tag);
    return 0;
}
