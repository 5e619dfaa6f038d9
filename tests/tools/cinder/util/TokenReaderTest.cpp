/*
 * Checks TokenReader, which splits text at delimiter characters and hands out tokens one at a time
 * or converts them with >>. IsGood turns false once a read goes past the last token or a
 * conversion leaves characters unused. SetDelimiters, Resplit and Reset change what is split and
 * restore the state.
 */
#include "cinder/util/TokenReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drains the reader: NextToken returns null once no tokens remain, which also leaves IsGood false.
std::vector<std::string> AllTokens(ZEL::TokenReader& reader)
{
    std::vector<std::string> tokens;
    while (const char* t = reader.NextToken())
        tokens.emplace_back(t);
    return tokens;
}

// The default delimiters include space, tab, CR and LF. Runs of them produce no empty tokens.
TEST(TokenReaderTest, SplitsAtDefaultDelimiters)
{
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"", {}},         {" \t\r\n", {}}, {"  a \t b\r\n", {"a", "b"}}, {"version 1.2.3", {"version", "1.2.3"}},
        {"one", {"one"}},
    };
    for (const Case& c : cases) {
        ZEL::TokenReader reader(c.text);
        EXPECT_EQ(AllTokens(reader), c.tokens) << c.text;
        EXPECT_FALSE(reader.IsGood()) << c.text;
    }
}

TEST(TokenReaderTest, ExtractionOnEmptyTextLeavesDestinationAndClearsGood)
{
    ZEL::TokenReader reader("   ");
    uint64_t value = 77;
    zel::string text("keep");
    reader >> value >> text;
    EXPECT_FALSE(reader.IsGood());
    EXPECT_EQ(value, 77u);
    EXPECT_STREQ(text.c_str(), "keep");
}

// Skip counts as a read, so the five extractions plus one Skip give 6. Reading past the last token
// clears good.
TEST(TokenReaderTest, TypedExtraction)
{
    ZEL::TokenReader reader("18446744073709551615 -42 2.5 word plain skipped");
    uint64_t big = 0;
    int32_t negative = 0;
    float f = 0;
    zel::string word;
    std::string plain;
    reader >> big >> negative >> f >> word >> plain;
    reader.Skip();
    EXPECT_TRUE(reader.IsGood());
    EXPECT_EQ(big, UINT64_MAX);
    EXPECT_EQ(negative, -42);
    EXPECT_FLOAT_EQ(f, 2.5f);
    EXPECT_STREQ(word.c_str(), "word");
    EXPECT_EQ(plain, "plain");
    EXPECT_EQ(reader.TokensRead(), 6u);
    reader.Skip();
    EXPECT_FALSE(reader.IsGood());
}

// "12x" stores 12, yet the unused "x" clears good.
TEST(TokenReaderTest, IncompleteConversionStoresValueAndClearsGood)
{
    ZEL::TokenReader reader("12x 7");
    int32_t value = 0;
    reader >> value;
    EXPECT_EQ(value, 12);
    EXPECT_FALSE(reader.IsGood());
}

// Out-of-range values are clamped to INT32_MAX or INT32_MIN and stay good. "-0x10" stops after
// "-0", storing 0 and clearing good.
TEST(TokenReaderTest, SignedConversionSaturatesAtThe32BitLimits)
{
    struct Case {
        const char* token;
        int32_t value;
        bool good;
    } cases[] = {
        {"2147483647", INT32_MAX, true},
        {"2147483648", INT32_MAX, true},
        {"3000000000", INT32_MAX, true},
        {"-2147483648", INT32_MIN, true},
        {"-3000000000", INT32_MIN, true},
        {"99999999999999999999999", INT32_MAX, true},
        {"+17", 17, true},
        {"-0x10", 0, false},
    };
    for (const Case& c : cases) {
        ZEL::TokenReader reader(c.token);
        int32_t value = 5;
        reader >> value;
        EXPECT_EQ(value, c.value) << c.token;
        EXPECT_EQ(reader.IsGood(), c.good) << c.token;
    }
}

// SetDelimiters leaves the current split in place. Resplit applies ";" as the only delimiter, so
// the space no longer splits, and it restores good.
TEST(TokenReaderTest, DelimitersApplyFromTheNextSplit)
{
    ZEL::TokenReader reader("a;b c");
    reader.SetDelimiters(";");
    EXPECT_EQ(AllTokens(reader), (std::vector<std::string>{"a;b", "c"}));
    reader.Resplit();
    EXPECT_TRUE(reader.IsGood());
    EXPECT_EQ(AllTokens(reader), (std::vector<std::string>{"a", "b c"}));
}

// Reset takes new text, as a C string or a zel::string. It clears the token count and restores
// good after reads past the end.
TEST(TokenReaderTest, ResetRestoresState)
{
    ZEL::TokenReader reader("x");
    reader.Skip().Skip();
    EXPECT_FALSE(reader.IsGood());
    reader.Reset("p q");
    EXPECT_TRUE(reader.IsGood());
    EXPECT_EQ(reader.TokensRead(), 0u);
    EXPECT_STREQ(reader.NextToken(), "p");
    zel::string source("m n o");
    reader.Reset(source);
    EXPECT_EQ(AllTokens(reader), (std::vector<std::string>{"m", "n", "o"}));
}

}  // namespace
