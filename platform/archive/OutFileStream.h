#pragma once
// An output stream into a file created (or emptied) for writing. A symbolic link at the path is
// refused, never followed.
#include <cstdint>
#include <string>

#include "archive/OutStream.h"
#include "os/OwnedHandle.h"

namespace ZEL::archive {

class OutFileStream : public OutStream {
public:
    OutFileStream() = default;
    ~OutFileStream() override;
    OutFileStream(const OutFileStream&) = delete;
    OutFileStream& operator=(const OutFileStream&) = delete;

    // CREATE_ALWAYS: 0 or the system error number (ETXTBSY for a program that is running,
    // ELOOP for a link).
    [[nodiscard]] int Open(const std::string& path);
    Result Write(const void* data, uint32_t size, uint32_t* processed) override;

private:
    os::OwnedHandle m_file;
};

}  // namespace ZEL::archive
