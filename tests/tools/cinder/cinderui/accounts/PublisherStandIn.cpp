// A stand-in for the Vantel publisher's launcher and its unload tool: copied under their file
// names below a test's game folder, it appends one line to the file named by
// ZEL_PUBLISHER_RECORD: its own file name, then each argument after argv[0], tab-separated.
// The line is written with one append, so lines of two stand-ins running at once stay whole.
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    const char* record = std::getenv("ZEL_PUBLISHER_RECORD");
    if (record == nullptr)
        return 2;
    char self[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string line = length > 0 ? std::string(self, static_cast<size_t>(length)) : std::string("?");
    line.erase(0, line.rfind('/') + 1);
    for (int i = 1; i < argc; ++i)
        line += std::string("\t") + argv[i];
    line += '\n';
    const int file = open(record, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (file < 0)
        return 3;
    const bool written = write(file, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    close(file);
    return written ? 0 : 4;
}
