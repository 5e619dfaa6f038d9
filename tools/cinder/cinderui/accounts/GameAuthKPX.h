#pragma once
// The KPX publisher's account service (scheme "kpx"): a signed form posted to "/api" (the
// password as its MD5 digest, a SHA-256 signature over the raw fields and the service's
// signing constant), answered by an `authResponse` document with a numeric code.
#include "cinder/cinderui/accounts/GameAuth.h"

namespace ZEL {

class GameAuthKPX : public GameAuth {
public:
    // `signingConstant`: the 25 characters agreed with the service (empty: none configured).
    explicit GameAuthKPX(std::string signingConstant = "");

    // The base pipeline; refused (FrameworkError) without a 25-character signing constant.
    int Authenticate() override;

    // The stored texts as typed: the body encodes them itself.
    std::string GetUsername() override { return m_username; }
    std::string GetPassword() override { return m_password; }
    std::string GetToken() override { return m_token; }
    void BuildRequestBody(std::string& body, const std::string& user, const std::string& password,
                          const std::string& token) override;
    int HandleHttpError(const std::vector<std::string>& headers, int httpStatus, int transferErrorKind) override;
    int ParseResponse(const std::string& reply, const std::vector<std::string>& headers) override;

    // The body for given address and date (BuildRequestBody looks both up); empty when the
    // signing constant is missing.
    static std::string BuildBody(const std::string& user, const std::string& password, const std::string& address,
                                 const std::string& date, const std::string& constant);
    // The first address of a lookup of this machine's own host name; empty when none.
    static std::string LocalAddress();
    // The first address a lookup of the name gives; empty when none.
    static std::string FirstAddressOf(const std::string& hostName);
    // Makes LocalAddress look this name up instead of the machine's own (empty: the machine's
    // own again), for tests that must not depend on how the machine's name resolves.
    static void SetLocalHostName(const std::string& hostName);

private:
    std::string m_signingConstant;
};

}  // namespace ZEL
