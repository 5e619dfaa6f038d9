#pragma once
// The maker's own account server (scheme "morva", and every unknown scheme name): a form
// posted to "/auth", an `authInfo` reply with the ticket, the patch cookie in a reply header,
// errors as a status and an error header. Also the guest sign-in (an account made at the
// commerce server) and the choice between a depot's guest and account variants.
#include "cinder/cinderui/accounts/GameAuth.h"

namespace ZEL {

class GameAuthMorva : public GameAuth {
public:
    GameAuthMorva();

    bool AuthenticateDelayed(const std::string& anonymousId, const std::string& commerceUrl,
                             const std::string& countryCode, const std::string& languageTag) override;
    bool SupportsDelayedAuth() override { return true; }
    bool UseAlternateDepot(const PatchDepotConfig& depot) override;
    void BuildRequestBody(std::string& body, const std::string& user, const std::string& password,
                          const std::string& token) override;
    int HandleHttpError(const std::vector<std::string>& headers, int httpStatus, int transferErrorKind) override;
    int ParseResponse(const std::string& reply, const std::vector<std::string>& headers) override;

    // The account-creation request of a guest (contents XML-escaped).
    static std::string BuildAccountCreateRequest(const std::string& email, const std::string& password,
                                                 const std::string& countryCode, const std::string& languageTag,
                                                 const std::string& affiliateId);
    // The second-factor flags of a successful sign-in's ticket (its auth token is the reply).
    struct TicketFlags {
        bool mobileKeyAvailable = false;
        bool authenticatedWithMobileKey = false;
    };
    // False (flags untouched) when the token holds no readable ticket.
    static bool ReadTicketFlags(const std::string& authToken, TicketFlags& flags);
    // The guest's e-mail address for an anonymous id.
    static std::string GuestEmail(const std::string& anonymousId);
    // Makes the guest account at the commerce server; true when it exists afterwards.
    bool CreateAnonymousAccount(const std::string& email, const std::string& password, const std::string& commerceUrl,
                                const std::string& countryCode, const std::string& languageTag);
    // "Patcher/Login" is set.
    static bool HasStoredLogin();
    // Copies the persistent store's "AnonymousUpgrade" into "Patcher/Login"; false without one.
    static bool ImportAnonymousUpgrade();
};

}  // namespace ZEL
