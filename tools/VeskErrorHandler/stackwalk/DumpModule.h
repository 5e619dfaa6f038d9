#pragma once
// A module the minidump lists, as the stack text names it: its full path lower-cased (at most
// 260 UTF-16 units), base and size.
#include <cstdint>
#include <string>

namespace ZEL {

struct DumpModule {
    static constexpr size_t kMaxPath = 260;

    std::u16string path;
    uint64_t base = 0;
    uint64_t size = 0;

    // The path's last part (the whole path when it holds no "/").
    std::u16string FileName() const;
    // A module record from a path as the system gives it: lower-cased (A-Z), cut to kMaxPath.
    static DumpModule FromPath(const std::u16string& path, uint64_t base, uint64_t size);
};

}  // namespace ZEL
