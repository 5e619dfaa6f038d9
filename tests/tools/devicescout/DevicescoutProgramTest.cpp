#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/CodeSigning.h"
#include "support/TempFolder.h"

namespace ZEL {
namespace {

// The real program on this machine (no graphics hardware): it writes its keys with GPU time
// FLT_MAX and preset 0, prints nothing and ends with 0.
TEST(DevicescoutProgram, WritesItsKeysSilently)
{
    test::TempFolder config;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    std::string output;
    const int code = test::RunProgram({ZEL_DEVICESCOUT_PROGRAM}, &output);
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(0, code);
    EXPECT_EQ("", output);

    const std::string text = test::TempFolder::Read(config / "VESK/vesk.cfg");
    const std::string head = "[Client]\r\nCPUBenchmarkTime = ";
    ASSERT_EQ(0u, text.rfind(head, 0)) << text;
    const size_t end = text.find("\r\n", head.size());
    const double cpu = std::strtod(text.substr(head.size(), end - head.size()).c_str(), nullptr);
    EXPECT_GT(cpu, 0.0);
    EXPECT_EQ(
        "\r\nDefaultVideoPreset = 0\r\n"
        "GPUBenchmarkTime = 340282346638528859811704183484516925440.000000\r\n\r\n",
        text.substr(end));
}

}  // namespace
}  // namespace ZEL
