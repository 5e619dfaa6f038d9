/*
 * Keeps its own copy of the text and a second working copy in which every delimiter byte is
 * overwritten with a terminator, so each token is a pointer into that working copy. The operators
 * take tokens in order through NextToken and convert them. Every Reset rebuilds both copies and
 * the pointer list, so pointers handed out before a Reset no longer hold. SetDelimiters takes
 * effect only at the next Reset or Resplit.
 */
#include "cinder/util/TokenReader.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace ZEL {

TokenReader::TokenReader()
{
    m_tokens.reserve(16);
}

TokenReader::TokenReader(const char* text) : TokenReader()
{
    Reset(text);
}

TokenReader::TokenReader(const zel::string& text) : TokenReader()
{
    Reset(text);
}

void TokenReader::Reset(const char* text)
{
    m_good = true;
    m_tokensRead = 0;
    m_nextToken = 0;
    // A null text is read as the empty string and gives no tokens.
    m_source.assign(text ? text : "", text ? static_cast<uint32_t>(std::strlen(text)) : 0);
    Split();
}

void TokenReader::Reset(const zel::string& text)
{
    // Resetting from the reader's own text would assign m_source from a pointer into itself, so
    // that case goes through Resplit's copy instead.
    if (&text == &m_source) {
        Resplit();
        return;
    }
    Reset(text.c_str());
}

void TokenReader::Resplit()
{
    zel::string copy(m_source);
    Reset(copy.c_str());
}

void TokenReader::Split()
{
    // Tokens point into m_working, not m_source, so the source stays whole for a later Resplit.
    // Example with the default set: "a  b" gives m_working "a\0\0b" and two pointers, at offsets 0
    // and 3.
    m_working = m_source;
    m_tokens.clear();
    const char* delimiters = m_delimiters ? m_delimiters : "";
    bool inGap = true;
    for (uint32_t i = 0; i < m_source.size(); ++i) {
        char c = m_source.c_str()[i];
        // An embedded zero byte is never a delimiter, because strchr would match the set's own
        // terminator.
        if (c != '\0' && std::strchr(delimiters, c) != nullptr) {
            m_working[i] = '\0';
            inGap = true;
        } else if (inGap) {
            m_tokens.push_back(&m_working[i]);
            inGap = false;
        }
    }
}

const char* TokenReader::NextToken()
{
    if (m_nextToken >= m_tokens.size()) {
        m_good = false;
        return nullptr;
    }
    ++m_tokensRead;
    return m_tokens[m_nextToken++];
}

TokenReader& TokenReader::operator>>(uint64_t& value)
{
    const char* token = NextToken();
    if (!token)
        return *this;
    char* end = nullptr;
    value = std::strtoull(token, &end, 10);
    if (*end != '\0')
        m_good = false;
    return *this;
}

TokenReader& TokenReader::operator>>(int32_t& value)
{
    const char* token = NextToken();
    if (!token)
        return *this;
    char* end = nullptr;
    long v = std::strtol(token, &end, 10);
    // The conversion saturates at the limits of a 32-bit number, whatever the width of long.
    if (v > INT32_MAX)
        v = INT32_MAX;
    if (v < INT32_MIN)
        v = INT32_MIN;
    value = static_cast<int32_t>(v);
    if (*end != '\0')
        m_good = false;
    return *this;
}

TokenReader& TokenReader::operator>>(float& value)
{
    const char* token = NextToken();
    if (!token)
        return *this;
    char* end = nullptr;
    value = static_cast<float>(std::strtod(token, &end));
    if (*end != '\0')
        m_good = false;
    return *this;
}

TokenReader& TokenReader::operator>>(zel::string& value)
{
    const char* token = NextToken();
    if (token)
        value.assign(token, static_cast<uint32_t>(std::strlen(token)));
    return *this;
}

TokenReader& TokenReader::operator>>(std::string& value)
{
    const char* token = NextToken();
    if (token)
        value.assign(token);
    return *this;
}

TokenReader& TokenReader::Skip()
{
    NextToken();
    return *this;
}

}  // namespace ZEL
