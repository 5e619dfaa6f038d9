#include "os/AnonymousFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace ZEL::os {

AnonymousFile::~AnonymousFile()
{
    Close();
}

bool AnonymousFile::Create(const char* folder, int* error)
{
    Close();
    int fd = ::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // EISDIR from kernels that do not know the flag, EOPNOTSUPP from file systems without
        // it: a named file whose name goes at once. Only a kill between the two calls leaves it.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            if (error)
                *error = errno;
            return false;
        }
        std::string pattern = std::string(folder) + "/.vesk-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            if (error)
                *error = errno;
            return false;
        }
        ::unlink(name.data());
    }
    m_handle.reset(fd);
    m_path = "/proc/self/fd/" + std::to_string(fd);
    return true;
}

void AnonymousFile::Close()
{
    m_handle.reset();
    m_path.clear();
}

}  // namespace ZEL::os
