#pragma once
// One request of the sign-in code over the engine's HTTP client, as the launcher's settings
// say: 10 s total and connect time-outs, certificate verification from "Patcher/VerifySslCert"
// (default on) and the extra trusted CA of "Patcher/TrustedCaFile". Nothing is logged: bodies
// carry passwords and replies carry tickets.
#include <cstdint>
#include <string>
#include <vector>

namespace ZEL {

struct AuthHttpRequest {
    std::string proxy;
    std::string noProxy;
    std::string url;
    const std::string* body = nullptr;                        // non-null: a POST with this body
    const std::vector<std::string>* hostOverrides = nullptr;  // "host:port:address"
};

struct AuthHttpOutcome {
    bool succeeded = false;   // transfer done with a 2xx status
    int32_t errorKind = 100;  // the client's transfer error kind (100 none ... 108)
    int32_t httpStatus = 0;   // non-2xx status, else 0
    int32_t transferError = 0;
    std::string transferErrorText;
    std::string serverAddress;
};

// `headers` goes out as request header lines and comes back as the reply's (no line ends).
AuthHttpOutcome PerformAuthRequest(const AuthHttpRequest& request, std::string& reply,
                                   std::vector<std::string>& headers);

}  // namespace ZEL
