#pragma once

#include "cinder/codec/IReadStream.h"
#include "cinder/codec/IWriteStream.h"

#include <cstdio>

namespace ZEL {

// Both stream interfaces over one stdio file, which it owns and closes. Without a file, reads
// and writes succeed without effect.
class BinaryReadWrite : public IWriteStream, public IReadStream {
public:
    explicit BinaryReadWrite(FILE* file = nullptr) { SetFile(file); }
    ~BinaryReadWrite() override { SetFile(nullptr); }
    BinaryReadWrite(const BinaryReadWrite&) = delete;
    BinaryReadWrite& operator=(const BinaryReadWrite&) = delete;

    // Closes the current file and takes the given one.
    void SetFile(FILE* file);
    FILE* File() const { return m_file; }
    // True when the previous read ended because the input ended (not because of a damaged value).
    bool AtEnd() const;

    bool Write(const void* data, size_t length) override;
    bool Read(void* buffer, size_t length) override;
    uint64_t Remaining() const override;

private:
    FILE* m_file = nullptr;
    uint64_t m_size = UINT64_MAX;  // size of a seekable input when the file was taken
};

}  // namespace ZEL
