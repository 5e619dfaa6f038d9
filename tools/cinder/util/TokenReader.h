#pragma once

#include "zelstl/string.h"
#include "zelstl/vector.h"

#include <cstdint>
#include <string>

namespace ZEL {

// Splits one line of text into tokens at delimiter characters and hands them out in order,
// as text or converted to a number. Like a stream, the reader turns bad (IsGood() false) when a
// token is asked for and none is left, or a token does not convert completely.
class TokenReader {
public:
    static constexpr const char* kDefaultDelimiters = " \t\r\n";

    TokenReader();
    explicit TokenReader(const char* text);
    explicit TokenReader(const zel::string& text);
    TokenReader(const TokenReader&) = delete;
    TokenReader& operator=(const TokenReader&) = delete;

    void Reset(const char* text);
    void Reset(const zel::string& text);
    // Splits the reader's own text again, so that delimiters set after construction apply.
    void Resplit();
    // The set is used by the next split only; the reader does not own it.
    void SetDelimiters(const char* delimiters) { m_delimiters = delimiters; }

    // The next token, or null (and the reader turns bad) when none is left.
    const char* NextToken();
    bool IsGood() const { return m_good; }
    uint32_t TokensRead() const { return m_tokensRead; }
    uint32_t TokenCount() const { return m_tokens.size(); }

    TokenReader& operator>>(uint64_t& value);
    TokenReader& operator>>(int32_t& value);
    TokenReader& operator>>(float& value);
    TokenReader& operator>>(zel::string& value);
    TokenReader& operator>>(std::string& value);
    // Takes the next token without converting it.
    TokenReader& Skip();

private:
    void Split();

    bool m_good = true;
    uint32_t m_tokensRead = 0;
    uint32_t m_nextToken = 0;
    const char* m_delimiters = kDefaultDelimiters;
    zel::string m_source;
    zel::string m_working;
    zel::vector<const char*> m_tokens;
};

}  // namespace ZEL
