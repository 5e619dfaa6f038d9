/*
 * Signs in from data the portal leaves behind, not through a request. Authenticate first reuses
 * the process-wide cached response while its window is open. Otherwise ReadPortalKey finds the key
 * argument, ReadPortalToken decodes the clipboard data and clears it, and the comma-separated
 * fields fill in the selection servers, the account name and the token. A good result is copied to
 * the cache for kCacheSeconds. A clipboard failure after an earlier result is reported as an
 * expired ticket. The cache and the clock are file-level statics shared by every instance, with
 * setters for tests.
 */
#include "cinder/cinderui/accounts/GameAuthQD.h"

#include <cstring>
#include <vector>

#include "cinder/cinderui/accounts/SystemClipboard.h"
#include "cinder/cinderui/accounts/codec/PortalToken.h"
#include "log/Logger.h"
#include "text/CommandLine.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

constexpr int kPortalFailure = 2027;
constexpr int kPortalDataExpired = 2011;

// The last result built from portal data, and until when it may be used again.
GameAuthResult::ResponseData s_cachedResponse;
// Separate from the ticket's own expiry: the cached response is given out only while the current
// time is before this value.
QDateTime s_cacheExpiry;
// Null means the system's UTC time; tests set a function through SetClock.
QDateTime (*s_now)() = nullptr;

}  // namespace

GameAuthQD::GameAuthQD() : m_clipboard(&SystemClipboard::Instance())
{
}

QDateTime GameAuthQD::Now()
{
    return s_now != nullptr ? s_now() : QDateTime::currentDateTimeUtc();
}

void GameAuthQD::SetClock(QDateTime (*now)())
{
    s_now = now;
}

void GameAuthQD::ResetPortalCache()
{
    s_cachedResponse = GameAuthResult::ResponseData();
    s_cacheExpiry = QDateTime();
}

bool GameAuthQD::IsPortalCacheValid()
{
    // A cached result without a token, or with no expiry set yet, is never reused, so right after
    // ResetPortalCache the clipboard is read again.
    return !s_cachedResponse.authToken.empty() && s_cacheExpiry.isValid() && Now() < s_cacheExpiry;
}

bool GameAuthQD::ReadPortalKey()
{
    for (const std::u16string& argument : SplitCommandLine(m_launcherCommandLine)) {
        // The first argument that starts with the prefix wins, and the whole argument, prefix
        // included, is kept as the key.
        if (argument.compare(0, std::strlen(kKeyPrefix), ToWide(kKeyPrefix)) == 0) {
            m_cryptKey = ToUtf8(argument);
            return true;
        }
    }
    return false;
}

bool GameAuthQD::ReadPortalToken(char* out, size_t capacity, const char* key, bool clearAfterRead)
{
    if (out == nullptr || capacity == 0 || m_clipboard == nullptr)
        return false;
    // The callback's return value is Take's result: false when the data does not decode or its
    // decoded text plus the terminator would not fit. Whether the clipboard is then cleared is up
    // to Take.
    return m_clipboard->Take(kClipboardFormat, clearAfterRead, [&](std::string_view data) {
        // The data is text: it ends at its first zero byte.
        const std::string_view text = data.substr(0, data.find('\0'));
        std::string decoded;
        // With a capacity of 10, decoded text of up to 9 characters fits, and 10 is refused so
        // that the terminating zero always has room.
        if (!PortalToken::Decode(text, key, decoded) || decoded.size() >= capacity)
            return false;
        std::memcpy(out, decoded.c_str(), decoded.size() + 1);
        return true;
    });
}

bool GameAuthQD::BuildSelectionServers(const std::string& hosts, const std::string& ports)
{
    if (hosts.empty() || ports.empty()) {
        GetLogger()->Log(LogLevelError, kPortalFailure, 0, "QD Auth: Selection server host or port list is empty.");
        return false;
    }
    std::vector<std::string> hostList, portList;
    Split(hosts.c_str(), ";", hostList);
    Split(ports.c_str(), ";", portList);
    for (const std::string& host : hostList) {
        for (const std::string& port : portList) {
            // Every host is paired with every port. Hosts "a;b" and ports "1;2" give
            // "a:1;a:2;b:1;b:2".
            if (!m_response.selectionServers.empty())
                m_response.selectionServers += ';';
            m_response.selectionServers += host + ":" + port;
        }
    }
    return true;
}

int GameAuthQD::Authenticate()
{
    if (IsPortalCacheValid()) {
        m_response = s_cachedResponse;
        const QDateTime now = Now();
        // A cache hit reopens the window for another kCacheSeconds only when the ticket outlives
        // it; a ticket close to expiry lets the cache lapse at its old time.
        if (m_response.ticketExpiry > now.addSecs(kCacheSeconds))
            s_cacheExpiry = now.addSecs(kCacheSeconds);
        return GameAuthResult::Success;
    }

    m_response.Reset();
    m_response.result = GameAuthResult::Success;
    std::vector<char> buffer(kTokenBufferSize);
    if (ReadPortalKey()) {
        // One byte less than the buffer is passed as capacity, so the buffer's last byte stays
        // zero for Split.
        if (!ReadPortalToken(buffer.data(), buffer.size() - 1, m_cryptKey.c_str(), true)) {
            // With no earlier result, the data was never there. With one, the single-use data has
            // already been taken, so the sign-in is reported as expired.
            if (s_cachedResponse.authToken.empty()) {
                m_response.result = GameAuthResult::BadRequest;
                GetLogger()->Log(LogLevelError, kPortalFailure, 0,
                                 "QD Auth: the sign-in data of Lumenport could not be read from the clipboard.");
            } else {
                m_response.result = GameAuthResult::TicketExpired;
                GetLogger()->Log(LogLevelError, kPortalDataExpired, 0, "QD Auth: authentication data expired.");
            }
        }
    } else {
        m_response.result = GameAuthResult::BadRequest;
        GetLogger()->Log(LogLevelError, kPortalFailure, 0,
                         "QD Auth: the Lumenport key (LPKEY) is missing from the command line.");
    }

    std::vector<std::string> fields;
    if (m_response.result == GameAuthResult::Success) {
        Split(buffer.data(), ",", fields);
        // The fields are the host list, the port list, two token parts and a cookie; any fields
        // after the fifth are ignored.
        if (fields.size() < 5) {
            m_response.result = GameAuthResult::FrameworkError;
            GetLogger()->Log(LogLevelError, kPortalFailure, 0, "QD Auth: invalid auth data received from Lumenport.");
        }
    }
    if (m_response.result == GameAuthResult::Success && !BuildSelectionServers(fields[0], fields[1]))
        m_response.result = GameAuthResult::FrameworkError;
    if (m_response.result == GameAuthResult::Success) {
        std::vector<std::string> cookie;
        Split(fields[4].c_str(), "&", cookie);
        // A cookie that does not split into exactly 8 parts only logs a warning, and the sign-in
        // still succeeds without an account name.
        if (cookie.size() == 8)
            m_response.accountName = cookie[6];
        else
            GetLogger()->Log(LogLevelWarning, 0, 0, "QD Auth: invalid CPCookie data received from Lumenport.");
        // The token is the last three fields joined again with commas, in their original order.
        m_response.authToken = fields[2] + "," + fields[3] + "," + fields[4];
        const QDateTime now = Now();
        m_response.ticketExpiry = now.addSecs(kTicketSeconds);
        m_response.cookieExpiry = now.addSecs(kCookieSeconds);
        if (!m_response.ticketExpiry.isValid() || !m_response.cookieExpiry.isValid()) {
            m_response.result = GameAuthResult::TicketCorrupt;
            GetLogger()->Log(LogLevelError, kPortalFailure, 0, "QD Auth: invalid date format received from Lumenport.");
        } else {
            // Only a result that passed every check goes into the cache. Failures leave the
            // earlier cached result in place.
            s_cachedResponse = m_response;
            s_cacheExpiry = now.addSecs(kCacheSeconds);
        }
    }
    // Wipes the decoded portal data from memory on every path, success or failure.
    std::memset(buffer.data(), 0, buffer.size());
    return m_response.result;
}

int GameAuthQD::Touch(const std::string&)
{
    m_response.Reset();
    return m_response.result;
}

}  // namespace ZEL
