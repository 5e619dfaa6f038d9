#pragma once
// The launcher's own server addresses and digests, which the installation's configuration
// document may set in one table, "Config/Settings/Services": one child element per key, its
// text the value. Keys missing there keep their defaults.
//
//   <Config><Settings><Services>
//     <DirectXSetupUrl>https://update.example/patcher/dxwebsetup.exe</DirectXSetupUrl>
//     <DirectXSetupSha256>64 hexadecimal digits</DirectXSetupSha256>
//   </Services></Settings></Config>
#include <map>
#include <string>

namespace ZEL {

class LauncherServices {
public:
    // The graphics runtime's web setup: where it is downloaded from, and the SHA-256 (hex) it
    // must have to be run (empty: never run).
    static constexpr const char* kDirectXSetupUrl = "DirectXSetupUrl";
    static constexpr const char* kDirectXSetupSha256 = "DirectXSetupSha256";
    // The libraries the game client draws with, comma-separated; all must load.
    static constexpr const char* kGraphicsLibraries = "GraphicsLibraries";
    // The page that explains how to install the C++ runtime the game needs.
    static constexpr const char* kCRuntimeDownloadUrl = "CRuntimeDownloadUrl";
    // The maker's account server (https, without a trailing "/"); its "/time" gives the server
    // clock the launcher checks sign-in expiry against.
    static constexpr const char* kAuthServerUrl = "AuthServerUrl";

    // The signing constants agreed with the KPX (25 characters) and Tolva (9 characters)
    // account services, used only inside request signatures and never logged. Empty by
    // default: a build for such an edition names them in its configuration.
    static constexpr const char* kKpxSigningConstant = "KpxSigningConstant";
    static constexpr const char* kTolvaSigningConstant = "TolvaSigningConstant";

    // The 8 characters mixed into the check tag of an uploaded log archive's name, shared with
    // the log server. No secret (every launcher carries it): it only lets the log server drop
    // names no launcher made.
    static constexpr const char* kLogArchiveTagConstant = "LogArchiveTagConstant";

    LauncherServices();

    // Takes the values of the document's table; false (and the defaults kept) when the text
    // does not parse. A document without the table is fine.
    bool LoadFromText(const std::string& xml);

    std::string Value(const std::string& key) const;
    void SetValue(const std::string& key, const std::string& value);

    // The process's table, as the launcher loaded it with its configuration.
    static const LauncherServices& Current();
    static void SetCurrent(const LauncherServices& services);

private:
    std::map<std::string, std::string> m_values;
};

}  // namespace ZEL
