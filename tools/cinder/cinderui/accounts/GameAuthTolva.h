#pragma once
// The Tolva publisher's account service (scheme "tolva"): a signed form with the password as
// its MD5 digest, the current UTC date and a second-factor code, posted to the account server
// address exactly as configured; the reply's "authResponse" document gives the account id,
// the result and the ticket's expiry.
//
// Each value is form-encoded in the body and the signature covers the raw values, so that a
// user name holding "&" or "=" cannot add fields to the request. The signing constant agreed
// with the service is handed in by the launcher (from its configuration) and appears only
// inside the signature; a build for the edition names it in its configuration.
#include "cinder/cinderui/accounts/GameAuth.h"

#include <string>
#include <utility>

namespace ZEL {

class GameAuthTolva : public GameAuth {
public:
    // A success whose reply names no valid expiry holds for this long (as the other signed
    // services' tickets do), so that Play is not refused for an expired ticket at once.
    static constexpr int kDefaultTicketSeconds = 8 * 60 * 60;

    static constexpr size_t kSigningConstantSize = 9;

    // `signingConstant`: the 9 characters agreed with the service (empty: none configured).
    explicit GameAuthTolva(std::string signingConstant = "") : m_signingConstant(std::move(signingConstant)) {}

    // Without the signing constant (9 characters) the service would refuse every request:
    // nothing is sent and the result is 22.
    int Authenticate() override;
    std::string GetUsername() override;
    std::string GetPassword() override;
    std::string GetToken() override;
    void BuildRequestBody(std::string& body, const std::string& user, const std::string& password,
                          const std::string& code) override;
    int HandleHttpError(const std::vector<std::string>& headers, int httpStatus, int transferErrorKind) override;
    int ParseResponse(const std::string& reply, const std::vector<std::string>& headers) override;

    // The request's date field: "YYYY-MM-DDTHH:MM:SS" of the given UTC time.
    static std::string FormatRequestDate(const QDateTime& utc);
    // The signature: SHA-256 (lower-case hex) of user name, password digest, constant and date.
    static std::string Signature(const std::string& user, const std::string& passwordDigest,
                                 const std::string& constant, const std::string& date);

private:
    std::string m_signingConstant;
};

}  // namespace ZEL
