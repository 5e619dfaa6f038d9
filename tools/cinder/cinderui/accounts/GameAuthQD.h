#pragma once
// The QD edition's sign-in (scheme "qd"): the publisher portal starts the launcher with its key
// on the command line (an argument beginning with "LPKEY") and leaves the sign-in data on the
// clipboard under "Lumenport_ClipFormat", encrypted with that key (PortalToken). No request goes
// out: the data is read once, cleared from the clipboard, split into the selection servers, the
// account name and the token, and kept for 15 minutes so that a repeated sign-in in the same
// process does not need the single-use data again.
#include <QDateTime>

#include "cinder/cinderui/accounts/GameAuth.h"

namespace ZEL {

class PortalClipboard;

class GameAuthQD : public GameAuth {
public:
    static constexpr const char* kClipboardFormat = "Lumenport_ClipFormat";
    static constexpr const char* kKeyPrefix = "LPKEY";
    static constexpr int kCacheSeconds = 900;
    static constexpr int kTicketSeconds = 28800;
    static constexpr int kCookieSeconds = 2147483647;
    static constexpr size_t kTokenBufferSize = 20480;

    // Reads the desktop's clipboard (SystemClipboard).
    GameAuthQD();

    int Authenticate() override;
    // Makes no request: empties the response and returns its previous result.
    int Touch(const std::string& body) override;

    // Finds the portal key among the launcher's command-line arguments; false when none.
    bool ReadPortalKey();
    // Reads the portal's data from the clipboard and decodes it under `key` into `out` (with a
    // terminating zero; it must be shorter than `capacity`). With `clearAfterRead` decoded data
    // is taken off the clipboard. False when there is no data, it does not decode or it does
    // not fit.
    bool ReadPortalToken(char* out, size_t capacity, const char* key, bool clearAfterRead);
    // Every host with every port, "host:port" joined by ";", into the response's selection
    // servers; false (and logged) when either list is empty.
    bool BuildSelectionServers(const std::string& hosts, const std::string& ports);

    // The process's last portal result may still be used: it has a token and its time is not up.
    static bool IsPortalCacheValid();

    const std::string& CryptKey() const { return m_cryptKey; }
    // Another clipboard in place of the desktop's (tests).
    void SetClipboard(PortalClipboard* clipboard) { m_clipboard = clipboard; }
    // Forgets the process's portal result, and makes the clock `now` (null: the system's UTC
    // time) (tests).
    static void ResetPortalCache();
    static void SetClock(QDateTime (*now)());

private:
    static QDateTime Now();

    std::string m_cryptKey;
    PortalClipboard* m_clipboard;
};

}  // namespace ZEL
