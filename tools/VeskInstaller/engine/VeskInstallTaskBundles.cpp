// Bundles: which archive items the installation installs.
#include <QFile>
#include <QString>
#include <QTextStream>

#include <cerrno>

#include "VeskInstaller/engine/BundleInfo.h"
#include "VeskInstaller/engine/InstallerPaths.h"
#include "VeskInstaller/engine/QtText.h"
#include "VeskInstaller/engine/VeskInstallTask.h"
#include "VeskInstaller/engine/WildcardToRegex.h"
#include "config/ConfigFile.h"
#include "config/log/LoggerNames.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

// Recorded by ReadBundleFileList when a bundle names no list file or its list file cannot be
// opened.
constexpr int32_t kFileListFailed = 5121;

}  // namespace

// Each configuration section whose name contains "Files" (case-sensitive, so "LangFiles" counts
// too) is read as a bundle. Reading stops at the first bundle that fails, and the bundles read
// before it stay in m_bundles.
bool VeskInstallTask::ReadBundles()
{
    Log(LogLevelInfo, "Reading bundle information...");
    std::vector<std::u16string> sections;
    m_config.GetSections(sections);
    for (const std::u16string& section : sections) {
        if (section.find(u"Files") != std::u16string::npos && !ReadBundle(section)) {
            return false;
        }
    }
    return true;
}

bool VeskInstallTask::ReadBundle(const std::u16string& section)
{
    LogFormat(LogLevelInfo, "Reading bundle {0}.", section);
    BundleInfo bundle;
    bundle.name = ToUtf8(section);
    bundle.language = ParseLanguage(m_config.GetValue(section, u"Language", std::string()));
    // The list file's path is kept as configured: its name has a case of its own here.
    bundle.fileList = m_config.GetValue(section, u"Files", std::u16string());
    // A bundle without a language is always selected; the others only when their language is the
    // installer's.
    bundle.selected = IsBundleLanguageSelected(bundle);
    if (!ReadBundleFileList(bundle)) {
        return false;
    }
    // A bundle of the same name read earlier is replaced.
    m_bundles[bundle.name] = std::move(bundle);
    return true;
}

bool VeskInstallTask::IsBundleLanguageSelected(const BundleInfo& bundle) const
{
    return bundle.language == InstallerLanguage::None || bundle.language == m_language;
}

bool VeskInstallTask::ReadBundleFileList(BundleInfo& bundle)
{
    QFile file(ToQString(bundle.fileList));
    if (bundle.fileList.empty() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // With no path there is nothing to open, so ENOENT is recorded; otherwise errno as open
        // left it.
        const int error = bundle.fileList.empty() ? ENOENT : errno;
        RecordError(kFileListFailed, error);
        LogFormat(LogLevelError, "Error reading file list {0} from bundle {1}. QFile::open returned {2}.",
                  bundle.fileList, bundle.name.c_str(), error);
        return false;
    }
    QTextStream stream(&file);
    while (!stream.atEnd()) {
        // Lines are trimmed and lower-cased before NormalizePath, so every entry is stored in one
        // form; lines left empty are skipped.
        std::u16string line = ToU16(stream.readLine().trimmed().toLower());
        NormalizePath(line);
        if (line.empty()) {
            continue;
        }
        if (line.find_first_of(u"?*") != std::u16string::npos) {
            bundle.patterns.push_back(WildcardToRegex(line));
        } else {
            bundle.exactNames.insert(line);
        }
    }
    return true;
}

// OpenArchive calls this for every item, so only the sizes of items that pass are added to
// m_totalBytes.
bool VeskInstallTask::ShouldExtractFile(const std::u16string& path) const
{
    std::u16string normalized = path;
    NormalizePath(normalized);
    bool matched = false;
    // Exact names are checked before patterns, and the first selected bundle that matches ends the
    // search.
    for (const auto& [name, bundle] : m_bundles) {
        if (!bundle.selected) {
            continue;
        }
        if (bundle.exactNames.count(normalized) != 0) {
            matched = true;
        } else {
            for (const boost::wregex& pattern : bundle.patterns) {
                if (MatchesWildcard(pattern, normalized)) {
                    matched = true;
                    break;
                }
            }
        }
        if (matched) {
            break;
        }
    }
    // When repairing or upgrading, the uninstaller is never extracted, even if a bundle lists it.
    if (matched && (m_installMode == kRepairOlderInstallation || m_installMode == kUpgradeOlderInstallation)) {
        // Compared as stored: only an all-lower-case name at the archive's root can match.
        const std::u16string uninstaller =
            m_config.GetValue(u"Installer", u"UninstallerExecutable", std::u16string(u"veskuninstall.exe"));
        if (normalized == uninstaller) {
            return false;
        }
    }
    return matched;
}

}  // namespace ZEL
