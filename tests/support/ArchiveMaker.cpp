/*
 * Builds 7z archives for tests in two ways. Run7z hands a folder to the 7zz program and reports
 * failure as that program's combined output, so an empty string means success. WriteArchive drives
 * libarchive's writer directly: one header per entry, followed by the bytes of each non-empty
 * file. A single ok flag is carried through every step, so the first refusal stops further entries
 * but the archive is still closed and freed.
 */
#include "support/ArchiveMaker.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "support/ChildProcess.h"

namespace ZEL::test {

std::string Run7z(const std::string& archive, const std::string& folder, const std::vector<std::string>& options)
{
    std::vector<std::string> arguments = {"7zz", "a", "-t7z", "-bd", "-y"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(archive);
    arguments.push_back(folder + "/*");
    // The 7zip package installs the program as 7zz.
    arguments[0] = "/usr/bin/7zz";
    const ProgramRun run = RunProgram(arguments, 600);
    return run.exitCode == 0 ? std::string() : run.out + run.err;
}

bool WriteArchive(const std::string& path, const std::vector<ArchiveEntry>& entries)
{
    struct archive* writer = archive_write_new();
    // Setting the format, choosing LZMA2 and opening the file must all succeed before any entry is
    // written; if one fails, ok is false and the loop adds nothing.
    bool ok = archive_write_set_format_7zip(writer) == ARCHIVE_OK &&
              archive_write_set_format_option(writer, "7zip", "compression", "lzma2") == ARCHIVE_OK &&
              archive_write_open_filename(writer, path.c_str()) == ARCHIVE_OK;
    for (const ArchiveEntry& item : entries) {
        if (!ok) {
            break;
        }
        struct archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.path.c_str());
        switch (item.kind) {
        case ArchiveEntry::kFile:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, static_cast<la_int64_t>(item.content.size()));
            break;
        case ArchiveEntry::kFolder: archive_entry_set_filetype(entry, AE_IFDIR); break;
        case ArchiveEntry::kLink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, item.content.c_str());
            break;
        case ArchiveEntry::kDevice:
            archive_entry_set_filetype(entry, AE_IFCHR);
            archive_entry_set_rdev(entry, makedev(1, 3));
            break;
        }
        archive_entry_set_perm(entry, item.mode);
        ok = archive_write_header(writer, entry) == ARCHIVE_OK;
        // The header's size was set from content, so exactly that many bytes must be written; an
        // empty file gets a header only.
        if (ok && item.kind == ArchiveEntry::kFile && !item.content.empty()) {
            ok = archive_write_data(writer, item.content.data(), item.content.size()) ==
                 static_cast<la_ssize_t>(item.content.size());
        }
        archive_entry_free(entry);
    }
    // The close comes first in the expression so it runs even after an earlier failure; the result
    // is true only when the close and every step before it succeeded.
    ok = archive_write_close(writer) == ARCHIVE_OK && ok;
    archive_write_free(writer);
    return ok;
}

}  // namespace ZEL::test
