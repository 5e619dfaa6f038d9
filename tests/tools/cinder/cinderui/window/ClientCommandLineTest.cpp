// The game client's command line from the depot's template: splitting, each placeholder in its
// first whole-argument place, the handle and channel texts, the realm and character.
#include "cinder/cinderui/window/ClientCommandLine.h"

#include <gtest/gtest.h>

namespace ZEL {
namespace {

// Every case of the table below fills from these values. The channel is empty, so a template
// argument that is exactly {channel} becomes an empty argument rather than disappearing. The
// credentials value has the eight-digit hexadecimal pair shape that HandlePair produces.
ClientPlaceholderValues Values()
{
    ClientPlaceholderValues values;
    values.authDllPath = "/opt/vesk/dlls/morva";
    values.authAreaId = "0";
    values.channel = "";
    values.credentials = "0000000a:0000000b";
    values.expansionLevel = "2";
    values.language = "German";
    values.selectionServers = "a:1;b:2";
    return values;
}

TEST(ClientCommandLine, FillsEachPlaceholderWhereItFirstStandsAsAWholeArgument)
{
    struct Row {
        const char* name;
        const char* argumentTemplate;
        QStringList expected;
    };
    // The rows set the splitting and filling rules. Splitting happens at every single space, so
    // two spaces leave an empty argument between them, and an empty template still gives one empty
    // argument. A placeholder is replaced only where it is the whole argument, and only at its
    // first such place: the second {credentials} stays literal. x{channel}, --lang={language} and
    // the differently cased {Language} are all left as written.
    const Row rows[] = {
        {"no placeholders", "-e 1 -s", {"-e", "1", "-s"}},
        {"two spaces give an empty argument", "a  b", {"a", "", "b"}},
        {"empty template", "", {""}},
        {"every placeholder",
         "{authdllpath} {authareaid} {channel} {credentials} {ep} {language} {selectionservers}",
         {"/opt/vesk/dlls/morva", "0", "", "0000000a:0000000b", "2", "German", "a:1;b:2"}},
        {"the second occurrence stays",
         "-k {credentials} -k {credentials}",
         {"-k", "0000000a:0000000b", "-k", "{credentials}"}},
        {"inside a longer argument stays",
         "-h x{channel} --lang={language}",
         {"-h", "x{channel}", "--lang={language}"}},
        {"case matters", "{Language} {language}", {"{Language}", "German"}},
        {"the shipped template",
         "-e 1 -h {channel} -k {credentials} -l {language} -s 10.0.0.1:20000;10.0.0.2:20000",
         {"-e", "1", "-h", "", "-k", "0000000a:0000000b", "-l", "German", "-s", "10.0.0.1:20000;10.0.0.2:20000"}},
    };
    for (const Row& row : rows) {
        QStringList arguments = ClientCommandLine::SplitTemplate(row.argumentTemplate);
        // FillPlaceholders edits the split list in place, so the list that was filled is the one
        // compared. A fresh Values() per row keeps the rows independent.
        ClientCommandLine::FillPlaceholders(arguments, Values());
        EXPECT_EQ(row.expected, arguments) << row.name;
    }
}

TEST(ClientCommandLine, HandlesAndChannelAreEightLowerCaseHexadecimalDigits)
{
    // Both numbers are padded to eight lower-case hexadecimal digits and joined by a colon: 7 and
    // 12 give 00000007:0000000c.
    EXPECT_EQ("00000007:0000000c", ClientCommandLine::HandlePair(7, 12));
    EXPECT_EQ("ffffffff:00abcdef", ClientCommandLine::HandlePair(0xffffffffu, 0xabcdef));
    // Channel pads only its second number. The first is printed in decimal without padding: 4242
    // stays 4242, and 31 becomes 0000001f.
    EXPECT_EQ("4242:0000001f", ClientCommandLine::Channel(4242, 31));
    // A zero in either position gives an empty text instead of a half-filled pair.
    EXPECT_EQ("", ClientCommandLine::Channel(4242, 0));
    EXPECT_EQ("", ClientCommandLine::Channel(0, 31));
}

TEST(ClientCommandLine, RealmAndCharacterAreAppendedOnlyTogetherAndThenCleared)
{
    struct Row {
        int32_t realm;
        uint64_t character;
        QStringList appended;
        int32_t realmAfter;
        uint64_t characterAfter;
    };
    // The arguments are appended only when both realm and character are nonzero, and then both are
    // reset to zero. With realm 5 and character 0 nothing is appended and both keep their values.
    // The signed realm keeps its minus sign, and the largest 64-bit character is printed in full
    // decimal.
    const Row rows[] = {
        {5, 0, {}, 5, 0},
        {0, 9, {}, 0, 9},
        {-3, 18446744073709551615ull, {"--realm=-3", "--character=18446744073709551615"}, 0, 0},
        {12, 345, {"--realm=12", "--character=345"}, 0, 0},
    };
    for (const Row& row : rows) {
        // The list starts with -s so the check shows the two arguments go after what is already
        // there.
        QStringList arguments{"-s"};
        // Copies are taken because the call receives realm and character by reference and clears
        // them.
        int32_t realm = row.realm;
        uint64_t character = row.character;
        ClientCommandLine::AppendRealmAndCharacter(arguments, realm, character);
        EXPECT_EQ(QStringList{"-s"} + row.appended, arguments) << row.realm;
        EXPECT_EQ(row.realmAfter, realm);
        EXPECT_EQ(row.characterAfter, character);
    }
}

}  // namespace
}  // namespace ZEL
