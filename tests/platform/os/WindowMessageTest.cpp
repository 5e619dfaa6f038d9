#include "os/WindowMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "os/Wait.h"
#include "support/HoldingProcess.h"
#include "support/TempFolder.h"

namespace ZEL::os {
namespace {

TEST(WindowMessageRecords, RequestAndAnswerBytes)
{
    uint8_t request[kWindowRequestSize];
    EncodeWindowRequest(WindowMessage{0x8001, 0x0102030405060708ull, -2}, request);
    // clang-format off
    const uint8_t expected[kWindowRequestSize] = {
        0x01, 0x80, 0, 0,  0, 0, 0, 0,
        0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,
        0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    };
    // clang-format on
    EXPECT_EQ(0, std::memcmp(expected, request, sizeof(request)));
    WindowMessage decoded;
    ASSERT_TRUE(DecodeWindowRequest(expected, sizeof(expected), decoded));
    EXPECT_EQ(0x8001u, decoded.message);
    EXPECT_EQ(0x0102030405060708ull, decoded.wParam);
    EXPECT_EQ(-2, decoded.lParam);
    EXPECT_FALSE(DecodeWindowRequest(expected, sizeof(expected) - 1, decoded));
    uint8_t reserved[kWindowRequestSize];
    std::memcpy(reserved, expected, sizeof(reserved));
    reserved[5] = 1;
    EXPECT_FALSE(DecodeWindowRequest(reserved, sizeof(reserved), decoded));

    uint8_t answer[kWindowAnswerSize];
    EncodeWindowAnswer(-5, answer);
    const uint8_t expectedAnswer[kWindowAnswerSize] = {0xfb, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    EXPECT_EQ(0, std::memcmp(expectedAnswer, answer, sizeof(answer)));
    int64_t result = 0;
    ASSERT_TRUE(DecodeWindowAnswer(answer, sizeof(answer), result));
    EXPECT_EQ(-5, result);
    EXPECT_FALSE(DecodeWindowAnswer(answer, 7, result));
}

TEST(WindowMessageRecords, HandlesCarryTheProcessAndAreNeverNull)
{
    const uint64_t first = NewWindowHandle();
    const uint64_t second = NewWindowHandle();
    EXPECT_NE(first, second);
    EXPECT_NE(0u, first & 0xffffffffu);
    EXPECT_EQ(static_cast<uint64_t>(::getpid()), first >> 32);
}

class WindowSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        m_hadRuntime = old != nullptr;
        if (old) {
            m_oldRuntime = old;
        }
        ::setenv("XDG_RUNTIME_DIR", m_folder.Path().c_str(), 1);
    }
    void TearDown() override
    {
        if (m_hadRuntime) {
            ::setenv("XDG_RUNTIME_DIR", m_oldRuntime.c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
    }

    // Serves `count` messages of the socket on a thread, answering each with message + lParam.
    std::thread Serve(WindowSocket& socket, int count, std::vector<WindowMessage>& seen)
    {
        return std::thread([&socket, count, &seen] {
            for (int served = 0; served < count;) {
                Handle handle = socket.Descriptor();
                if (WaitForAny(&handle, 1, 10.0) != 0) {
                    return;
                }
                int error = socket.ServeOne(
                    [&seen](const WindowMessage& message) {
                        seen.push_back(message);
                        return static_cast<int64_t>(message.message) + message.lParam;
                    },
                    5.0);
                if (error != EAGAIN) {
                    ++served;
                }
            }
        });
    }

    test::TempFolder m_folder;
    bool m_hadRuntime = false;
    std::string m_oldRuntime;
};

TEST_F(WindowSocketTest, AMessageReachesItsWindowAndTheAnswerComesBack)
{
    WindowSocket socket;
    const uint64_t window = NewWindowHandle();
    ASSERT_EQ(0, socket.Open(window));
    const std::string folder = m_folder / "vesk/windows";
    struct stat st;
    ASSERT_EQ(0, ::stat(folder.c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777);
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + std::to_string(window)));

    std::vector<WindowMessage> seen;
    std::thread server = Serve(socket, 2, seen);
    int64_t result = 0;
    EXPECT_EQ(0, SendWindowMessage(window, 100, 7, 23, 10.0, result));
    EXPECT_EQ(123, result);
    EXPECT_EQ(0, SendWindowMessage(window, 1, 0, -11, 10.0, result));
    EXPECT_EQ(-10, result);
    server.join();
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(7u, seen[0].wParam);

    socket.Close();
    EXPECT_FALSE(std::filesystem::exists(folder + "/" + std::to_string(window)));
}

TEST_F(WindowSocketTest, NoWindowAndAnUnansweredWindowAreTold)
{
    int64_t result = 1;
    EXPECT_EQ(ESRCH, SendWindowMessage(NewWindowHandle(), 1, 0, 0, 1.0, result));
    EXPECT_EQ(ESRCH, SendWindowMessage(0, 1, 0, 0, 1.0, result));
    EXPECT_EQ(0, result);

    // A window that takes the connection but never answers: the sender's wait ends.
    WindowSocket socket;
    const uint64_t window = NewWindowHandle();
    ASSERT_EQ(0, socket.Open(window));
    EXPECT_EQ(ETIMEDOUT, SendWindowMessage(window, 1, 0, 0, 0.05, result));
    // Served afterwards, its answer finds the sender gone.
    EXPECT_EQ(EPIPE, socket.ServeOne([](const WindowMessage&) { return 0; }, 1.0));
    EXPECT_EQ(EAGAIN, socket.ServeOne([](const WindowMessage&) { return 0; }, 0.0));
}

TEST_F(WindowSocketTest, ALeftoverSocketOfTheSameNameIsReplaced)
{
    const uint64_t window = NewWindowHandle();
    m_folder.Write("vesk/windows/" + std::to_string(window), "stale");
    ::chmod((m_folder / "vesk/windows").c_str(), 0700);
    WindowSocket socket;
    ASSERT_EQ(0, socket.Open(window));
    std::vector<WindowMessage> seen;
    std::thread server = Serve(socket, 1, seen);
    int64_t result = 0;
    EXPECT_EQ(0, SendWindowMessage(window, 5, 0, 0, 10.0, result));
    server.join();
    EXPECT_EQ(5, result);
}

// The socket of a program that was killed with its window open goes when the next window opens;
// a running program's stays.
TEST_F(WindowSocketTest, SocketsOfKilledProgramsGoWhenAWindowOpens)
{
    const auto opener = [] { return (new WindowSocket)->Open(NewWindowHandle()) == 0; };
    test::HoldingProcess killed(opener);
    test::HoldingProcess living(opener);
    ASSERT_TRUE(killed.Holds());
    ASSERT_TRUE(living.Holds());
    killed.Kill();
    ASSERT_EQ(2u, ListWindows().size());
    WindowSocket socket;
    ASSERT_EQ(0, socket.Open(NewWindowHandle()));
    const std::vector<uint64_t> windows = ListWindows();
    ASSERT_EQ(2u, windows.size());
    EXPECT_EQ(1u, std::count(windows.begin(), windows.end(), socket.Window()));
    living.Release();
}

}  // namespace
}  // namespace ZEL::os
