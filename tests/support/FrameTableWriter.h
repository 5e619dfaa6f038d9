#pragma once
// Builds frame-table resources ("ZEDI" header and gzip contents) as bytes for the reporter's
// tests and the fuzz seeds.
#include <cstdint>
#include <string>

namespace ZEL::test {

// The bytes compressed as `members` gzip members in a row (the contents split evenly).
std::string Gzip(const std::string& bytes, int members = 1);

// "ZEDI", version 1, the unpacked size, the two counts, then the gzip stream of `contents`
// (the records, the program offsets and the pool, as the caller laid them out).
std::string MakeFrameTable(const std::string& contents, uint32_t recordCount, uint32_t programCount, int members = 1);

}  // namespace ZEL::test
