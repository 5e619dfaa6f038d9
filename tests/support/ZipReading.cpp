/*
 * Reads ZIP archives back with libarchive and checks them with the unzip program. ReadZipEntries
 * decodes an archive held in memory into name, data and folder entries, and ReadZipFile loads a
 * file's bytes and passes them to it. UnzipTest runs `unzip -tq` as a child process with its
 * standard output discarded and returns its exit code.
 */
#include "support/ZipReading.h"

#include <archive.h>
#include <archive_entry.h>

#include <spawn.h>

#include "support/ChildProcess.h"
#include "support/TempFolder.h"

// posix_spawnp passes this to the child, so unzip inherits the test's environment.
extern char** environ;

namespace ZEL::test {

bool ReadZipEntries(const std::string& bytes, std::vector<ZipEntryRead>& entries, std::string* error)
{
    archive* reader = archive_read_new();
    archive_read_support_format_zip_seekable(reader);
    // If opening fails, the loop never runs and the reader's message is reported.
    bool ok = archive_read_open_memory(reader, bytes.data(), bytes.size()) == ARCHIVE_OK;
    archive_entry* entry = nullptr;
    while (ok) {
        const int rc = archive_read_next_header(reader, &entry);
        if (rc == ARCHIVE_EOF) {
            break;
        }
        if (rc != ARCHIVE_OK) {
            ok = false;
            break;
        }
        // Entries are appended to the caller's vector, which is never cleared; after a failure,
        // the entries read so far remain.
        ZipEntryRead read;
        read.name = archive_entry_pathname(entry);
        read.isFolder = archive_entry_filetype(entry) == AE_IFDIR;
        char buffer[65536];
        for (;;) {
            // Each entry's data is gathered in 64 KiB chunks until a read returns 0.
            const la_ssize_t n = archive_read_data(reader, buffer, sizeof(buffer));
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0) {
                break;
            }
            read.data.append(buffer, static_cast<size_t>(n));
        }
        entries.push_back(std::move(read));
    }
    if (!ok && error) {
        const char* message = archive_error_string(reader);
        *error = message ? message : "unknown libarchive error";
    }
    archive_read_free(reader);
    return ok;
}

bool ReadZipFile(const std::string& path, std::vector<ZipEntryRead>& entries, std::string* error)
{
    return ReadZipEntries(TempFolder::Read(path), entries, error);
}

int UnzipTest(const std::string& path)
{
    std::vector<std::string> args = {"unzip", "-tq", path};
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 01, 0);  // O_WRONLY
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "unzip", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // -1 is returned only when unzip could not be started.
        return -1;
    }
    return WaitForExit(static_cast<uint32_t>(pid), 60);
}

}  // namespace ZEL::test
