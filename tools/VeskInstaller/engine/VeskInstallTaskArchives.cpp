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
#include "config/LoggerNames.h"
#include "os/Drives.h"
#include "os/FileByteSource.h"
#include "os/FileSystem.h"
#include "os/PeImage.h"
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
constexpr int32_t kArchiveFileFailed = 5174;

// ERROR_BAD_EXE_FORMAT: what loading a file that is no PE program gives.
constexpr int kBadExeFormat = 193;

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
    // The program is read as data, never loaded: its resources are ranges of the file.
    os::FileByteSource file;
    os::PeImage image;
    int error = file.Open(path);
    if (error == 0 && image.Read(file) != os::PeError::kNone) {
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
        os::PeResourceData data;
        const os::PeResourceResult found =
            image.FindResource(file, os::PeImage::kRcDataType, static_cast<uint16_t>(id & 0xFFFF), data);
        if (found == os::PeResourceResult::kNotFound) {
            break;
        }
        if (found == os::PeResourceResult::kMalformed) {
            RecordError(kBootstrapperResourceFailed, kBadExeFormat);
            LogFormat(LogLevelError, "Error loading bootstrapper module resource {0}. LoadResource returned {1}.", id,
                      kBadExeFormat);
            return false;
        }
        if (data.size == 0) {
            RecordError(kBootstrapperResourceEmpty, 0);
            LogFormat(LogLevelError, "Error loading bootstrapper module resource {0}. SizeofResource returned {1}.", id,
                      0);
            return false;
        }
        auto stream = std::make_shared<archive::FileInStream>();
        error = stream->Open(path, data.offset, data.size);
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
        archive->name = u"#" + ToWide(std::to_string(id));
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
    size_t opened = 0;
    for (const os::FolderEntry& entry : entries) {
        const std::u16string name = ToWide(entry.name);
        // "*.7z*": the archives, their first volumes, and whatever else carries ".7z" in its
        // name; a later volume belongs to its first one.
        if (!entry.isFile || !ContainsNoCase(name, ".7z") ||
            (ContainsNoCase(name, ".7z.") && !ContainsNoCase(name, ".7z.001"))) {
            continue;
        }
        ArchiveInfo* archive = OpenArchiveFromFile(m_sourcePath + u"/" + name);
        if (archive == nullptr) {
            return false;
        }
        archive->name = name.substr(0, name.find(u'.'));
        LogFormat(LogLevelInfo, "Opened archive {0}.", archive->name);
        ++opened;
    }
    if (opened == 0) {
        RecordError(kNoDiskArchives, 0);
        Log(LogLevelError, "Error loading archives from disk. No archives were found.");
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
