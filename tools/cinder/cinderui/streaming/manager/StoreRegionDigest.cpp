/*
 * Hashes a region of a store file by reading it back through ReadAt in pieces of at most 1 MiB and
 * feeding each piece to a streaming SHA-1.
 */
#include "cinder/cinderui/streaming/manager/StoreRegionDigest.h"

#include <algorithm>
#include <vector>

#include "cinder/cinderui/streaming/StreamingSha1.h"
#include "cinder/cinderui/streaming/WadFile.h"

namespace ZEL {

bool DigestStoreRegion(const WadFile& file, uint64_t offset, uint32_t length, uint8_t digest[20])
{
    StreamingSha1 sha1;
    bool ok = sha1.Start();
    // A zero length gives an empty buffer and no reads, so the digest covers no bytes.
    std::vector<uint8_t> buffer(std::min<uint32_t>(length, 1u << 20));
    uint32_t left = length;
    while (ok && left > 0) {
        const size_t want = std::min<size_t>(left, buffer.size());
        size_t done = 0;
        // A short read counts as a failure and ends the loop. The hash is still finished, but the
        // result is false.
        ok = file.ReadAt(offset, buffer.data(), want, done) && done == want;
        if (ok)
            sha1.Update(buffer.data(), done);
        offset += done;
        left -= static_cast<uint32_t>(done);
    }
    return sha1.Finish(digest) && ok;
}

}  // namespace ZEL
