// The director's callback adapters: exact line texts, progress records and cancel handling.
#include <cstring>

#include <gtest/gtest.h>

#include "cinder/director/FirstVersionListener.h"
#include "cinder/director/LogCallbackAdapter.h"
#include "cinder/director/MoveFilesUpdater.h"
#include "cinder/director/PatcherCallbacksUpdater.h"
#include "cinder/director/VerifyUpdater.h"
#include "cinder/director/VersionCallbackProxy.h"
#include "tools/cinder/director/RecordingCallbacks.h"

namespace ZEL::test {
namespace {

// Three lines arrive and only the first, "2.0" and "v2", is kept; IsEmpty turns false with the
// first call and the later calls leave the stored fields as they were.
TEST(VersionAdapterTest, FirstListenerKeepsOnlyTheFirstLine)
{
    FirstVersionListener listener;
    EXPECT_TRUE(listener.IsEmpty());
    listener.OnVersion("2.0", "v2", "a", "b");
    listener.OnVersion("1.0", "v1", "c", "d");
    listener.OnVersion("0.9", "v0", "e", "f");
    EXPECT_FALSE(listener.IsEmpty());
    // GetFirst and GetSecond return the first two fields of that first line; its third and fourth
    // fields are not checked here.
    EXPECT_STREQ("2.0", listener.GetFirst());
    EXPECT_STREQ("v2", listener.GetSecond());
}

TEST(VersionAdapterTest, ProxyForwardsEveryLine)
{
    RecordingCallbacks receiver;
    VersionCallbackProxy proxy(&receiver);
    proxy.OnVersion("1", "2", "3", "4");
    proxy.OnVersion("5", "6", "7", "8");
    // Each OnVersion call adds one entry of four strings in call order, so index 1 holds the
    // second call.
    ASSERT_EQ(2u, receiver.versions.size());
    EXPECT_EQ((std::vector<std::string>{"5", "6", "7", "8"}), receiver.versions[1]);
    VersionCallbackProxy silent(nullptr);
    silent.OnVersion("1", "2", "3", "4");  // no receiver: nothing happens
}

TEST(VerifyUpdaterTest, LinesOfAVerification)
{
    RecordingCallbacks receiver;
    VerifyUpdater updater(&receiver);
    updater.FileVerified("a.bin");
    updater.FileVerified("data\\b.bin");
    updater.FileMissing("c.bin");
    updater.BadData("d.bin", 100, 42);
    updater.BadData("f.bin", 280756, 280756);  // same size: the content differs
    updater.ExtraFile("e.bin");
    updater.ListingFailure("listing failed");
    updater.LogLine("log");
    updater.ErrorLine("error");
    // Verified files, extra files, listing failures and plain log text go to the log list; missing
    // files, bad data and error text go to the error list, each in call order, with a tab before
    // the per-file lines.
    EXPECT_EQ((std::vector<std::string>{"\tVerified 'a.bin'", "\tVerified 'data\\b.bin'", "\tExtra file 'e.bin'",
                                        "listing failed", "log"}),
              receiver.logs);
    // The two bad-data lines differ only when the sizes match: 280756 equals 280756, so f.bin gets
    // a second line with two tabs, while d.bin (100 against 42) gets only one line.
    EXPECT_EQ((std::vector<std::string>{
                  "\tMissing file 'c.bin'", "\tBad Data in file 'd.bin' expectedSize = 100, actualSize = 42",
                  "\tBad Data in file 'f.bin' expectedSize = 280756, actualSize = 280756",
                  "\t\tThe size is right but the content differs (its digest does not match)", "error"}),
              receiver.errors);
}

TEST(VerifyUpdaterTest, ProgressRecordAndCancel)
{
    RecordingCallbacks receiver;
    VerifyUpdater updater(&receiver);
    bool cancel = true;
    // 250 of 1000 bytes gives 250 / 1000 * 100 = 25 percent. The cancel flag is overwritten with
    // the receiver's answer, so the true it held before the call is not kept.
    updater.Progress(250, 1000, cancel);
    EXPECT_FALSE(cancel);
    ASSERT_EQ(1u, receiver.progress.size());
    EXPECT_DOUBLE_EQ(25.0, receiver.progress[0].percent);
    EXPECT_EQ(250u, receiver.progress[0].bytesDone);
    EXPECT_EQ(1000u, receiver.progress[0].bytesTotal);
    EXPECT_FALSE(receiver.progress[0].cancel);

    // The receiver now marks its progress record as cancelled, and Progress hands that answer back
    // through the flag.
    receiver.cancelProgress = true;
    updater.Progress(500, 1000, cancel);
    EXPECT_TRUE(cancel);
}

TEST(PatcherCallbacksUpdaterTest, ProgressCountsBytesBeforeTheCurrentFile)
{
    RecordingCallbacks receiver;
    PatcherCallbacksUpdater updater(&receiver);
    // Begin sends one progress record at once, with the total set and nothing done yet.
    updater.Begin(1000);
    ASSERT_EQ(1u, receiver.progress.size());
    EXPECT_EQ(1000u, receiver.progress[0].bytesTotal);
    EXPECT_EQ(0u, receiver.progress[0].bytesDone);
    EXPECT_DOUBLE_EQ(0.0, receiver.progress[0].percent);

    bool cancel = true;
    // The file's 400 bytes count as done as soon as File is called: 400 / 1000 gives 40 percent,
    // and the file is also logged.
    updater.File("a", 400, cancel);
    EXPECT_FALSE(cancel);
    EXPECT_TRUE(receiver.HasLog("\tFile 'a'"));
    EXPECT_DOUBLE_EQ(40.0, receiver.progress.back().percent);

    // Bytes adds its first argument to the count, 400 + 100 = 500 of 1000, which is 50 percent;
    // the second argument, 12345, does not enter the figure.
    updater.Bytes(100, 12345, cancel);
    EXPECT_DOUBLE_EQ(50.0, receiver.progress.back().percent);
    EXPECT_EQ(500u, receiver.progress.back().bytesDone);
    EXPECT_FALSE(updater.IsCancelled());

    // The flag follows the receiver's answer on each call, while IsCancelled keeps the first
    // cancel for good.
    receiver.cancelProgress = true;
    updater.Bytes(200, 0, cancel);
    EXPECT_TRUE(cancel);
    receiver.cancelProgress = false;
    updater.Bytes(300, 0, cancel);
    EXPECT_FALSE(cancel);
    EXPECT_TRUE(updater.IsCancelled());  // a cancel once asked for stays
}

TEST(AdapterTest, LogAndMoveLines)
{
    RecordingCallbacks receiver;
    LogCallbackAdapter log(&receiver);
    // LogCallbackAdapter passes its text on unchanged, Log to the log list and Error to the error
    // list.
    log.Log("\tDeleting inconsistent file x");
    log.Error("\tFailed to delete inconsistent file x");
    MoveFilesUpdater moves(&receiver);
    // Moved becomes a log line, while MoveFailed and Message both go to the error list, and
    // Message goes there without any added text.
    moves.Moved("/a/x", "/b/x");
    moves.MoveFailed("/a/y", "/b/y");
    moves.Message("Move failed. Rolling back");
    EXPECT_EQ((std::vector<std::string>{"\tDeleting inconsistent file x", "\tSuccessfully moved '/a/x' to '/b/x'"}),
              receiver.logs);
    EXPECT_EQ((std::vector<std::string>{"\tFailed to delete inconsistent file x", "\tFailed to move '/a/y' to '/b/y'",
                                        "Move failed. Rolling back"}),
              receiver.errors);
}

TEST(AdapterTest, LongLinesAreCutAt1023Characters)
{
    RecordingCallbacks receiver;
    MoveFilesUpdater moves(&receiver);
    // The formatted line would be over 3000 characters long; it reaches the receiver holding
    // exactly 1023.
    std::string path(3000, 'p');
    moves.Moved(path.c_str(), "b");
    ASSERT_EQ(1u, receiver.logs.size());
    EXPECT_EQ(1023u, receiver.logs[0].size());
}

TEST(AdapterTest, WithoutReceiverEveryAdapterIsSilentAndNeverCancels)
{
    // With a null receiver, every call returns without reporting, each cancel flag comes back
    // false, and the updater does not count itself cancelled.
    VerifyUpdater verify(nullptr);
    PatcherCallbacksUpdater patch(nullptr);
    LogCallbackAdapter log(nullptr);
    MoveFilesUpdater moves(nullptr);
    bool cancel = true;
    verify.Progress(1, 2, cancel);
    EXPECT_FALSE(cancel);
    verify.FileMissing("x");
    patch.Begin(10);
    cancel = true;
    patch.File("x", 1, cancel);
    EXPECT_FALSE(cancel);
    cancel = true;
    patch.Bytes(1, 1, cancel);
    EXPECT_FALSE(cancel);
    EXPECT_FALSE(patch.IsCancelled());
    log.Log("x");
    log.Error("x");
    moves.Moved("a", "b");
    moves.MoveFailed("a", "b");
    moves.Message("m");
}

}  // namespace
}  // namespace ZEL::test
