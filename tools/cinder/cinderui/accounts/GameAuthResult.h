#pragma once
// The result of one sign-in: what the account server, portal or publisher launcher gave back,
// and the result code the window reacts to. A value type that crosses from the sign-in thread
// to the GUI thread inside a queued signal, registered with Qt under the name
// "GameAuthResult::ResponseData".
#include <QDateTime>
#include <QMetaType>

#include <cstdint>
#include <string>

namespace ZEL {
namespace GameAuthResult {

// Result codes of a sign-in (ResponseData::result and the back ends' return values).
enum AuthResultCode : int32_t {
    None = 0,  // not set; a Tolva result outside its table
    Success = 1,
    ServerUnavailable = 2,
    LoginFailed = 3,
    InvalidResponse = 4,  // the reply could not be read
    AccountBanned = 5,
    TicketCorrupt = 6,
    TicketExpired = 7,
    TicketLifetimeExceeded = 8,
    PasswordChanged = 9,
    AccessDenied = 10,
    ClientError = 11,
    ServerError = 12,
    RateLimited = 13,
    HostNotResolved = 14,       // transfer error kind 101
    ConnectionFailed = 15,      // kind 102
    ReceiveFailed = 16,         // kind 107
    TimedOut = 17,              // kind 108
    BadRequest = 18,            // HTTP 400, any other transfer failure, portal failures
    Unauthorized = 19,          // HTTP 401
    Forbidden = 20,             // HTTP 403
    SecondFactorRequired = 21,  // also: the publisher launcher took over and the patcher quits
    FrameworkError = 22,
};

struct ResponseData {
    std::string accountName;        // the account as the server or portal knows it
    std::string authToken;          // handed to the worker and the game; back-end specific
    std::string patchCookie;        // cookie of patch downloads
    QDateTime ticketExpiry;         // UTC; null when unknown
    QDateTime cookieExpiry;         // UTC; null when unknown
    int32_t transferError = 0;      // transfer library's result code of a failed request
    std::string transferErrorText;  // and its text
    int32_t httpStatus = 0;         // non-2xx status of a failed request, else 0
    std::string serverAddress;      // address the failed request reached
    std::string selectionServers;   // "host:port;host:port" when the sign-in names them
    int32_t result = None;

    // Empties the token, cookie, address and selection servers, nulls both expiries and the
    // transfer numbers; keeps accountName, transferErrorText and result.
    void Reset();
};

// Registers ResponseData with Qt's meta-type system (once; any thread).
void RegisterResponseDataMetaType();

}  // namespace GameAuthResult
}  // namespace ZEL

Q_DECLARE_METATYPE(ZEL::GameAuthResult::ResponseData)
