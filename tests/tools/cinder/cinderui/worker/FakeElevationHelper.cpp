// A stand-in for the elevation helper (pkexec): it writes its arguments, one per line, to the
// file named by ZEL_FAKE_HELPER_LOG (when set), then either starts the program with its
// arguments in its own place, as the real helper does once the user agreed, or, built with
// ZEL_HELPER_REFUSES, ends with the helper's "not authorised" code as when the user declined.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (const char* log = std::getenv("ZEL_FAKE_HELPER_LOG")) {
        if (FILE* file = std::fopen(log, "w")) {
            for (int i = 0; i < argc; ++i)
                std::fprintf(file, "%s\n", argv[i]);
            std::fclose(file);
        }
    }
#if ZEL_HELPER_REFUSES
    return 126;
#else
    if (argc < 2)
        return 127;
    execv(argv[1], argv + 1);
    return 127;
#endif
}
