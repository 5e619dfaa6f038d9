/*
 * Keeps one process-wide table from key to text for the launcher's service settings. The
 * constructor fills in the defaults, LoadFromText overwrites any key the configuration document
 * names, and SetCurrent copies a finished table into the shared instance that Current returns.
 * Value gives an empty string for a key that was never set.
 */
#include "cinder/cinderui/shell/LauncherServices.h"

#include <tinyxml.h>

#include <mutex>

namespace ZEL {
namespace {

// Serialises Current and SetCurrent. The reference that Current returns is still used after the
// guard is released, so the lock only covers fetching it.
std::mutex g_lock;

LauncherServices& CurrentServices()
{
    // A function-local static built with the defaults on first use, so Current already answers
    // before any SetCurrent.
    static LauncherServices services;
    return services;
}

}  // namespace

LauncherServices::LauncherServices()
    : m_values{
          {kDirectXSetupUrl, "https://update.vesk.example/patcher/dxwebsetup.exe"},
          {kDirectXSetupSha256, ""},
          {kGraphicsLibraries, "libGL.so.1"},
          {kCRuntimeDownloadUrl, "https://support.vesk.example/runtime"},
          {kAuthServerUrl, "https://account.vesk.example"},
          {kKpxSigningConstant, ""},
          {kTolvaSigningConstant, ""},
          {kLogArchiveTagConstant, "Lq4vX9rT"},
      }
{
}

bool LauncherServices::LoadFromText(const std::string& xml)
{
    TiXmlDocument document;
    document.Parse(xml.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error())
        return false;
    const TiXmlElement* root = document.RootElement();
    // A document with another root element, or with none, keeps the defaults and still counts as
    // loaded.
    if (root == nullptr || root->ValueStr() != "Config")
        return true;
    const TiXmlElement* settings = root->FirstChildElement("Settings");
    const TiXmlElement* services = settings ? settings->FirstChildElement("Services") : nullptr;
    if (services == nullptr)
        return true;
    for (const TiXmlElement* entry = services->FirstChildElement(); entry; entry = entry->NextSiblingElement()) {
        const char* text = entry->GetText();
        // Every child element becomes a key, whether the class names it or not. An empty element
        // sets its key to an empty string, and when an element repeats, the last one's text wins.
        m_values[entry->ValueStr()] = text ? text : "";
    }
    return true;
}

std::string LauncherServices::Value(const std::string& key) const
{
    const auto found = m_values.find(key);
    return found == m_values.end() ? std::string() : found->second;
}

void LauncherServices::SetValue(const std::string& key, const std::string& value)
{
    m_values[key] = value;
}

const LauncherServices& LauncherServices::Current()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return CurrentServices();
}

void LauncherServices::SetCurrent(const LauncherServices& services)
{
    std::lock_guard<std::mutex> guard(g_lock);
    CurrentServices() = services;
}

}  // namespace ZEL
