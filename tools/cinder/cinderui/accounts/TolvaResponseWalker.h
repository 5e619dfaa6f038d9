#pragma once
// Walks the Tolva service's "authResponse" document and collects what a sign-in needs: the
// account id (`user_id`), the numeric result (`result`), its text (`result_str`) and the
// ticket's expiry (`expiration_date`, ISO 8601, UTC). Elements are found by name anywhere in
// the document; when one occurs more than once the last wins. The walk always goes on.
#include <tinyxml.h>

#include <cstdint>
#include <string>

#include "cinder/cinderui/accounts/GameAuthResult.h"

namespace ZEL::Tolva_Internal {

class TolvaResponseWalker : public TiXmlVisitor {
public:
    static constexpr int64_t kNoResult = -100;

    explicit TolvaResponseWalker(GameAuthResult::ResponseData& response) : m_response(response) {}
    ~TolvaResponseWalker() override;

    bool VisitEnter(const TiXmlElement& element, const TiXmlAttribute* firstAttribute) override;

    // The result code of the service's result (kNoResult when the reply had none).
    int MapResult() const;

    int64_t Result() const { return m_result; }
    const std::string& ResultText() const { return m_resultText; }

private:
    GameAuthResult::ResponseData& m_response;
    int64_t m_result = kNoResult;
    std::string m_resultText;
};

}  // namespace ZEL::Tolva_Internal
