// Finding and opening the game's archives (files in the source folder, split volumes, the
// resources of a bootstrapper program) and waiting for numbered discs.
#include <QString>

#include <algorithm>
#include <cerrno>

#include "VeskInstaller/engine/ArchiveInfo.h"
#include "VeskInstaller/engine/InstallerPaths.h"
#include "VeskInstaller/engine/MultiInStream.h"
#include "VeskInstaller/engine/QtText.h"
#include "VeskInstaller/engine/VeskInstallTask.h"
#include "archive/BufInStream.h"
#include "archive/FileInStream.h"
#include "config/ConfigFile.h"
#include "config/log/LoggerNames.h"
#include "os/Drives.h"
#include "os/FileByteSource.h"
#include "os/FileSystem.h"
#include "os/ProgramResources.h"
#include "os/SharedFile.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

constexpr int32_t kBootstrapperLoadFailed = 5122;
constexpr int32_t kBootstrapperResourceFailed = 5123;
constexpr int32_t kBootstrapperResourceEmpty = 5125;
constexpr int32_t kNoBootstrapperArchives = 5126;
constexpr int32_t kArchiveOpenFailed = 5128;
constexpr int32_t kNoDiskArchives = 5171;
constexpr int32_t kVolumeMissing = 5172;
constexpr int32_t kArchiveFileFailed = 5174;

// ERROR_BAD_EXE_FORMAT: what loading a file that is no program gives.
constexpr int kBadExeFormat = 193;
// ERROR_FILE_NOT_FOUND: what opening a missing volume gives.
constexpr int kFileNotFound = 2;

std::string LowerAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Archive names are matched as the system that made them did: without regard to case.
bool ContainsNoCase(const std::u16string& text, const std::string& part)
{
    return LowerAscii(ToUtf8(text)).find(part) != std::string::npos;
}

// The first volume of the set a later volume belongs to: "data.7z.003" gives "data.7z.001".
// Empty when the name's last extension is not a volume number (three digits or more), as in
// "data.7z.bak".
std::u16string FirstVolumeOf(const std::u16string& name)
{
    const size_t dot = name.rfind(u'.');
    const std::u16string number = name.substr(dot + 1);
    if (number.size() < 3 ||
        !std::all_of(number.begin(), number.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
        return std::u16string();
    }
    return name.substr(0, dot) + u".001";
}

}  // namespace

bool VeskInstallTask::OpenArchives()
{
    Log(LogLevelInfo, "Opening archives...");
    m_archives.clear();
    const bool result = m_bootstrapperResourceId != 0 ? OpenBootstrapperArchives() : OpenDiskArchives();
    if (IsMultiDiscInstall()) {
        m_totalBytes = m_config.GetUInt64(u"Installer", u"InstallSize", m_totalBytes);
    }
    return result;
}

size_t VeskInstallTask::GetOpenArchiveCount() const
{
    return m_archives.size();
}

bool VeskInstallTask::OpenBootstrapperArchives()
{
    const std::string path = ToUtf8(m_bootstrapperFile);
    // The program is read as data, never loaded: its resources are ranges of the file, RT_RCDATA
    // resources of a Windows program or ".vesk.rsrc.<id>" sections of a Linux one.
    os::FileByteSource file;
    os::ProgramResources resources;
    int error = file.Open(path);
    if (error == 0 && !resources.Read(file)) {
        error = kBadExeFormat;
    }
    if (error != 0) {
        RecordError(kBootstrapperLoadFailed, error);
        LogFormat(LogLevelError, "Error loading bootstrapper module {0}. LoadLibraryEx returned {1}.",
                  m_bootstrapperFile, error);
        return false;
    }
    const uint32_t first = static_cast<uint32_t>(m_bootstrapperResourceId);
    size_t opened = 0;
    for (uint32_t id = first;; ++id) {
        os::ResourceLocation location;
        const os::ResourceError found = resources.Find(file, id, location);
        if (found == os::ResourceError::kNotFound) {
            break;
        }
        if (found != os::ResourceError::kNone) {
            RecordError(kBootstrapperResourceFailed, kBadExeFormat);
            LogFormat(LogLevelError, "Error loading bootstrapper module resource {0}. LoadResource returned {1}.", id,
                      kBadExeFormat);
            return false;
        }
        if (location.size == 0) {
            RecordError(kBootstrapperResourceEmpty, 0);
            LogFormat(LogLevelError, "Error loading bootstrapper module resource {0}. SizeofResource returned {1}.", id,
                      0);
            return false;
        }
        auto stream = std::make_shared<archive::FileInStream>();
        error = stream->Open(path, location.offset, location.size);
        if (error != 0) {
            RecordError(kBootstrapperResourceFailed, error);
            LogFormat(LogLevelError, "Error loading bootstrapper module resource {0}. LoadResource returned {1}.", id,
                      error);
            return false;
        }
        ArchiveInfo* archive = OpenArchive(stream);
        if (archive == nullptr) {
            return false;
        }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
// GCC 12 takes the inlined copy of a string literal into a basic_string for an overlapping
// copy at -O2 and above (-Wrestrict; GCC bug 105329): nothing here overlaps.
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
        archive->name = u"#" + ToWide(std::to_string(id));
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
        if (!AcceptArchiveEntries(*archive)) {
            return false;
        }
        LogFormat(LogLevelInfo, "Opened archive {0}.", archive->name);
        ++opened;
        if (id == 0xFFFF) {
            break;
        }
    }
    if (opened == 0) {
        RecordError(kNoBootstrapperArchives, 0);
        LogFormat(LogLevelError,
                  "Error loading bootstrapper module resources. No archives were found starting at resource ID {0}.",
                  first);
        return false;
    }
    return true;
}

bool VeskInstallTask::OpenDiskArchives()
{
    std::vector<os::FolderEntry> entries;
    os::ListFolder(ToUtf8(m_sourcePath).c_str(), entries);  // in name order
    // "*.7z*": the archives, their first volumes, and whatever else carries ".7z" in its name; a
    // later volume belongs to its first one.
    std::vector<std::u16string> archives;
    std::vector<std::u16string> orphans;  // first volumes missing beside their later volumes
    for (const os::FolderEntry& entry : entries) {
        const std::u16string name = ToWide(entry.name);
        if (!entry.isFile || !ContainsNoCase(name, ".7z")) {
            continue;
        }
        if (!ContainsNoCase(name, ".7z.") || ContainsNoCase(name, ".7z.001")) {
            archives.push_back(name);
            continue;
        }
        const std::u16string firstVolume = FirstVolumeOf(name);
        const bool present = std::any_of(entries.begin(), entries.end(), [&](const os::FolderEntry& other) {
            return other.isFile && other.name == ToUtf8(firstVolume);
        });
        if (!firstVolume.empty() && !present &&
            std::find(orphans.begin(), orphans.end(), firstVolume) == orphans.end()) {
            orphans.push_back(firstVolume);
        }
    }
    // Volumes without their first cannot be read; passing them over would install the game
    // without what they hold, so the source folder is refused as incomplete.
    for (const std::u16string& firstVolume : orphans) {
        const std::u16string volume = m_sourcePath + u"/" + firstVolume;
        const std::u16string base = volume.substr(0, volume.rfind(u'.'));
        if (archives.empty()) {
            LogFormat(LogLevelWarning, "Volume {0} of archive {1} is missing; its later volumes are passed over.",
                      volume, base);
            continue;
        }
        RecordError(kVolumeMissing, kFileNotFound);
        LogFormat(LogLevelError, "Error finding volume {0} for archive {1}. CreateFile returned {2}.", volume, base,
                  kFileNotFound);
        return false;
    }
    for (const std::u16string& name : archives) {
        ArchiveInfo* archive = OpenArchiveFromFile(m_sourcePath + u"/" + name);
        if (archive == nullptr) {
            return false;
        }
        archive->name = name.substr(0, name.find(u'.'));
        if (!AcceptArchiveEntries(*archive)) {
            return false;
        }
        LogFormat(LogLevelInfo, "Opened archive {0}.", archive->name);
    }
    if (archives.empty()) {
        RecordError(kNoDiskArchives, 0);
        Log(LogLevelError, "Error loading archives from disk. No archives were found.");
        return false;
    }
    return true;
}

bool VeskInstallTask::AcceptArchiveEntries(const ArchiveInfo& archive)
{
    // A link is not installed, so whatever the archive puts behind it would land in plain
    // folders and the game would not be installed as it was archived (and following a link while
    // writing could reach anywhere, the copy may run as root): such an archive is refused whole,
    // before anything of it is written.
    const uint32_t count = archive.archive->GetNumberOfItems();
    for (uint32_t index = 0; index < count; ++index) {
        archive::Property attributes;
        archive::Property path;
        if (archive.archive->GetProperty(index, archive::PropertyId::kAttributes, attributes) != archive::kOk ||
            !std::holds_alternative<uint32_t>(attributes) ||
            (std::get<uint32_t>(attributes) & archive::kAttributeReparsePoint) == 0) {
            continue;
        }
        std::u16string item;
        if (archive.archive->GetProperty(index, archive::PropertyId::kPath, path) == archive::kOk &&
            std::holds_alternative<std::u16string>(path)) {
            item = std::get<std::u16string>(path);
        }
        RecordError(kArchiveOpenFailed, 0);
        LogFormat(LogLevelError,
                  "Error opening archive {0}. It holds the link {1}; links are not installed, so the archive cannot be "
                  "installed as it was made.",
                  archive.name, item);
        return false;
    }
    return true;
}

VeskInstallTask::ArchiveInfo* VeskInstallTask::OpenArchiveFromFile(const std::u16string& path)
{
    if (ContainsNoCase(path, ".7z.001")) {
        auto volumes = std::make_shared<MultiInStream>();
        if (!volumes->Open(path)) {
            return nullptr;
        }
        return OpenArchive(volumes);
    }
    auto file = std::make_shared<archive::FileInStream>();
    const int error = file->Open(ToUtf8(path));
    if (error != 0) {
        RecordError(kArchiveFileFailed, error);
        LogFormat(LogLevelError, "Error opening archive from disk. CInFileStream::Open returned {0:X8}.",
                  static_cast<uint32_t>(archive::ResultFromError(error)));
        return nullptr;
    }
    return OpenArchive(file);
}

VeskInstallTask::ArchiveInfo* VeskInstallTask::OpenArchiveFromMemory(const uint8_t* data, size_t size)
{
    auto buffer = std::make_shared<archive::BufInStream>();
    buffer->Init(data, size);
    return OpenArchive(buffer);
}

VeskInstallTask::ArchiveInfo* VeskInstallTask::OpenArchive(std::shared_ptr<archive::InStream> stream)
{
    auto opened = std::make_unique<archive::InArchive>();
    const archive::Result result = opened->Open(std::move(stream));
    if (result != archive::kOk) {
        RecordError(kArchiveOpenFailed, result);
        LogFormat(LogLevelError, "Error opening archive from memory. IInArchive::Open returned {0:X8}.",
                  static_cast<uint32_t>(result));
        return nullptr;
    }
    const uint32_t count = opened->GetNumberOfItems();
    for (uint32_t index = 0; index < count; ++index) {
        archive::Property path;
        archive::Property size;
        if (opened->GetProperty(index, archive::PropertyId::kPath, path) != archive::kOk ||
            !std::holds_alternative<std::u16string>(path) || !ShouldExtractFile(std::get<std::u16string>(path))) {
            continue;
        }
        if (opened->GetProperty(index, archive::PropertyId::kSize, size) == archive::kOk &&
            std::holds_alternative<uint64_t>(size)) {
            m_totalBytes += std::get<uint64_t>(size);
        }
    }
    auto info = std::make_unique<ArchiveInfo>();
    info->archive = std::move(opened);
    m_archives.push_back(std::move(info));
    return m_archives.back().get();
}

bool VeskInstallTask::IsMultiDiscInstall() const
{
    return m_config.GetInt(u"Installer", u"DiscCount", 1) > 1;
}

void VeskInstallTask::SetDrives(std::shared_ptr<os::Drives> drives)
{
    m_drives = std::move(drives);
}

bool VeskInstallTask::IsSourceOnOpticalDrive() const
{
    return m_drives->GetDriveType(ToUtf8(m_sourcePath)) == os::DriveType::kOptical;
}

bool VeskInstallTask::IsSourceOnRemovableDrive()
{
    const os::DriveType type = m_drives->GetDriveType(ToUtf8(m_sourcePath));
    return type == os::DriveType::kOptical || type == os::DriveType::kRemovable;
}

bool VeskInstallTask::IsDiscInserted(const std::u16string& label) const
{
    std::string volume;
    if (!m_drives->GetVolumeLabel(ToUtf8(m_sourcePath), volume)) {
        return false;
    }
    return QString::fromUtf8(volume.c_str()).toLower() == ToQString(label).toLower();
}

bool VeskInstallTask::WaitForDisc(int disc)
{
    const std::u16string label =
        m_config.GetValue(u"Installer", u"DiscNamePrefix", std::u16string(u"DISC")) + ToWide(std::to_string(disc));
    LogFormat(LogLevelInfo, "Waiting for disc {0} ({1})...", disc, label);
    const std::u16string number = ToWide(std::to_string(disc));
    while (!IsCancelRequested() && !IsDiscInserted(label)) {
        SendDiscPrompt(number);
        ReceiveMessages(1.0f);
    }
    if (!IsCancelRequested()) {
        SendDiscFound();
    }
    LogFormat(LogLevelInfo, "Reading from disc {0}...", disc);
    return true;
}

}  // namespace ZEL
