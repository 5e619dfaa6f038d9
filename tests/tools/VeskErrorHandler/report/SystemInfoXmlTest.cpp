#include "VeskErrorHandler/report/SystemInfoXml.h"

#include <gtest/gtest.h>

#include "VeskErrorHandler/core/PropertyMap.h"

namespace ZEL {
namespace {

SystemFacts FixedFacts()
{
    SystemFacts facts;
    facts.hasMachineName = true;
    facts.machineName = u"host-1";
    facts.processorArchitecture = 9;
    facts.processorCount = 4;
    facts.year = 2024;
    facts.month = 2;
    facts.day = 29;
    facts.hour = 13;
    facts.minute = 5;
    facts.second = 9;
    facts.environment = {u"LANG=de_DE.UTF-8"};
    facts.networkCards = {{{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}, u"eth0"}};
    return facts;
}

TEST(SystemInfoXmlTest, NoPropertiesGiveTheseBytes)
{
    const std::u16string expected =
        u"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\"?>\n"
        u"<CrashCollector xmlns=\"urn:morva-studios:crash-collector:1\">\n"
        u"\n"
        u"  <IncludedFiles>\n"
        u"    <Item>ZEL_crash.dmp</Item>\n"
        u"    <Item>dxdiag.xml</Item>\n"
        u"  </IncludedFiles>\n"
        u"\n"
        u"  <Process>\n"
        u"    <PageFaultCount>0</PageFaultCount>\n"
        u"    <WorkingSetSize>0</WorkingSetSize>\n"
        u"    <PeakWorkingSetSize>0</PeakWorkingSetSize>\n"
        u"    <PagefileUsage>0</PagefileUsage>\n"
        u"    <PeakPagefileUsage>0</PeakPagefileUsage>\n"
        u"    <PrivateUsage>0</PrivateUsage>\n"
        u"    <VirtualMemoryAvailable>0</VirtualMemoryAvailable>\n"
        u"    <VirtualMemoryUsage>0</VirtualMemoryUsage>\n"
        u"  </Process>\n"
        u"\n"
        u"  <Environment>\n"
        u"    <Variables>\n"
        u"      <Item>LANG=de_DE.UTF-8</Item>\n"
        u"    </Variables>\n"
        u"  </Environment>\n"
        u"\n"
        u"  <System>\n"
        u"    <MachineName>host-1</MachineName>\n"
        u"    <ProcessorArchitecture>9</ProcessorArchitecture>\n"
        u"    <NumberOfProcessors>4</NumberOfProcessors>\n"
        u"    <TotalMemory>0</TotalMemory>\n"
        u"    <UsedMemory>0</UsedMemory>\n"
        u"    <Time>02/29/2024 13:05:09</Time>\n"
        u"    <Application></Application>\n"
        u"    <BuildType></BuildType>\n"
        u"    <BuildVersion></BuildVersion>\n"
        u"    <BuildNum></BuildNum>\n"
        u"    <Channel></Channel>\n"
        u"    <UserID></UserID>\n"
        u"    <ProcessName>vesk</ProcessName>\n"
        u"    <CorrelationID></CorrelationID>\n"
        u"    <NetworkCards>\n"
        u"      <Card>\n"
        u"        <Address>001a2b3c4d5e</Address>\n"
        u"        <Description>eth0</Description>\n"
        u"      </Card>\n"
        u"    </NetworkCards>\n"
        u"  </System>\n"
        u"\n"
        u"  <UserKeyValue>\n"
        u"  </UserKeyValue>\n"
        u"\n"
        u"</CrashCollector>\n";
    PropertyMap map;
    const std::u16string text = SystemInfoXml::Compose(map, u"vesk", FixedFacts());
    EXPECT_EQ(text, expected);

    const std::string bytes = SystemInfoXml::Encode(text);
    ASSERT_EQ(bytes.size(), 2 + 2 * expected.size());
    EXPECT_EQ(bytes.substr(0, 8), std::string("\xFF\xFE<\0?\0x\0", 8));
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string(">\0\n\0", 4));
}

TEST(SystemInfoXmlTest, PropertiesAreEscapedAndSorted)
{
    PropertyMap map;
    map.Set(u"Tab", u"x\ty");
    map.Set(u"Note", u"a<b");
    map.Set(u"Name", u"caf\u00e9");
    map.Set(u"MemoryWorkingSetSize", u"123456");
    map.Set(u"ApplicationName", u"Vesk_Client");
    SystemFacts facts = FixedFacts();
    facts.hasMachineName = false;
    facts.environment.clear();
    facts.networkCards.clear();
    const std::u16string text = SystemInfoXml::Compose(map, u"a&b", facts);
    EXPECT_NE(text.find(u"    <WorkingSetSize>123456</WorkingSetSize>\n"), std::u16string::npos);
    EXPECT_NE(text.find(u"    <Application>Vesk_Client</Application>\n"), std::u16string::npos);
    EXPECT_NE(text.find(u"    <ProcessName>a&amp;b</ProcessName>\n"), std::u16string::npos);
    EXPECT_EQ(text.find(u"MachineName"), std::u16string::npos);
    EXPECT_NE(text.find(u"    <Variables>\n    </Variables>\n"), std::u16string::npos);
    EXPECT_NE(text.find(u"    <NetworkCards>\n    </NetworkCards>\n"), std::u16string::npos);
    const std::u16string pairs =
        u"  <UserKeyValue>\n"
        u"    <Pair>\n      <Key>ApplicationName</Key>\n      <Value>Vesk_Client</Value>\n    </Pair>\n"
        u"    <Pair>\n      <Key>MemoryWorkingSetSize</Key>\n      <Value>123456</Value>\n    </Pair>\n"
        u"    <Pair>\n      <Key>Name</Key>\n      <Value>caf&#xe9;</Value>\n    </Pair>\n"
        u"    <Pair>\n      <Key>Note</Key>\n      <Value>a&lt;b</Value>\n    </Pair>\n"
        u"    <Pair>\n      <Key>Tab</Key>\n      <Value>x&#x9;y</Value>\n    </Pair>\n"
        u"  </UserKeyValue>\n";
    EXPECT_NE(text.find(pairs), std::u16string::npos) << std::string(text.begin(), text.end());
}

// The machine as the system describes it; the environment carries only the few variables a
// report may hold, never tokens or proxy passwords.
TEST(SystemInfoXmlTest, GatheredEnvironmentHoldsOnlyTheLocaleAndDisplay)
{
    ::setenv("https_proxy", "http://user:secret@proxy:3128", 1);
    ::setenv("LC_ALL", "fr_FR.UTF-8", 1);
    const SystemFacts facts = SystemInfoXml::Gather();
    ::unsetenv("https_proxy");
    ::unsetenv("LC_ALL");
    EXPECT_GE(facts.processorCount, 1u);
    EXPECT_GE(facts.year, 2024);
    EXPECT_NE(std::find(facts.environment.begin(), facts.environment.end(), u"LC_ALL=fr_FR.UTF-8"),
              facts.environment.end());
    for (const std::u16string& entry : facts.environment) {
        const std::u16string name = entry.substr(0, entry.find(u'='));
        EXPECT_TRUE(name == u"LANG" || name == u"LC_ALL" || name == u"LC_MESSAGES" || name == u"XDG_CURRENT_DESKTOP" ||
                    name == u"DISPLAY" || name == u"WAYLAND_DISPLAY")
            << std::string(name.begin(), name.end());
    }
    for (const SystemFacts::Card& card : facts.networkCards) {
        EXPECT_FALSE(card.address.empty());
        EXPECT_NE(card.description, u"lo");
    }
}

}  // namespace
}  // namespace ZEL
