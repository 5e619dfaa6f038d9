/*
 * VisitEnter writes the account id and expiry straight into the shared ResponseData. It keeps the
 * numeric result and its text for MapResult, which the caller invokes after the walk. Malformed
 * numbers or dates never stop the walk.
 */
#include "cinder/cinderui/accounts/TolvaResponseWalker.h"

#include <QString>

#include <cstring>

#include "log/Logger.h"

namespace ZEL::Tolva_Internal {
namespace {

constexpr int kFrameworkErrorCode = 2027;

// A signed decimal number at the start of the text (blanks and a sign before it); false when
// no digit is read. Values beyond 64 bits saturate.
bool ReadDecimal(const char* text, int64_t& value)
{
    // Skips C-locale white space: space, tab, newline, vertical tab, form feed and carriage
    // return.
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    if (*text < '0' || *text > '9')
        return false;
    uint64_t magnitude = 0;
    const uint64_t limit = negative ? static_cast<uint64_t>(INT64_MAX) + 1 : static_cast<uint64_t>(INT64_MAX);
    for (; *text >= '0' && *text <= '9'; ++text) {
        const unsigned digit = static_cast<unsigned>(*text - '0');
        // Saturates at the limit and stays there. "-9223372036854775808" reaches 2^63, which the
        // negation below makes INT64_MIN.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

// An ISO 8601 date-time as UTC: a text without a zone is taken as UTC, one with a zone is
// converted.
QDateTime ReadUtcDateTime(const char* text)
{
    QDateTime when = QDateTime::fromString(QString::fromUtf8(text), Qt::ISODate);
    if (!when.isValid())
        return when;
    if (when.timeSpec() == Qt::LocalTime) {
        // Qt returns a zoneless text as local time. setTimeSpec keeps the clock fields and
        // relabels them UTC, whereas toUTC would shift them. With "+09:00", 09:00 becomes 00:00
        // UTC below.
        when.setTimeSpec(Qt::UTC);
        return when;
    }
    return when.toUTC();
}

}  // namespace

TolvaResponseWalker::~TolvaResponseWalker() = default;

bool TolvaResponseWalker::VisitEnter(const TiXmlElement& element, const TiXmlAttribute*)
{
    const char* name = element.Value();
    const char* text = element.GetText();
    // An empty element reads as "": it clears the account name, logs a non-number result, or
    // stores an invalid expiry.
    if (text == nullptr)
        text = "";
    if (std::strcmp(name, "user_id") == 0) {
        m_response.accountName = text;
    } else if (std::strcmp(name, "result") == 0) {
        int64_t value = 0;
        if (ReadDecimal(text, value))
            m_result = value;
        else
            GetLogger()->Log(LogLevelError, kFrameworkErrorCode, 0, "Tolva Auth: result not number.");
    } else if (std::strcmp(name, "result_str") == 0) {
        m_resultText = text;
    } else if (std::strcmp(name, "expiration_date") == 0) {
        m_response.ticketExpiry = ReadUtcDateTime(text);
    }
    return true;
}

int TolvaResponseWalker::MapResult() const
{
    switch (m_result) {
    case 0: return GameAuthResult::Success;
    case -2:
    case -3:
    case -4:
    case -5:
    case -17: return GameAuthResult::LoginFailed;
    case -6:
    case -7: return GameAuthResult::AccountBanned;
    case -10:
    case -13: return GameAuthResult::AccessDenied;
    case -1:
    // A reply with no result element (kNoResult) counts as a framework error, like -1. Any number
    // missing from this table, saturated ones included, gives None after a log.
    case kNoResult: return GameAuthResult::FrameworkError;
    default:
        GetLogger()->Log(LogLevelError, kFrameworkErrorCode, 0, "Tolva Auth: mysterious result code {0}: {1}",
                         static_cast<long long>(m_result), m_resultText);
        return GameAuthResult::None;
    }
}

}  // namespace ZEL::Tolva_Internal
