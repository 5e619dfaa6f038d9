/*
 * Implements each director notification by appending its arguments to a public vector or bumping a
 * counter, so a test can run a director and then inspect, in order, what arrived. Download data
 * and request outcomes are accepted and not kept. The query helpers search only the recorded log
 * and error lines.
 */
#pragma once
// A director receiver that records everything it is told, for assertions. The base may be any
// interface derived from PatchingDirectorCallbacks (the patch runner's adds its own operations).
#include <cstdint>
#include <string>
#include <vector>

#include "cinder/director/PatchingDirectorCallbacks.h"
#include "cinder/types/PatchResultInfo.h"
#include "cinder/types/ProgressInfo.h"

namespace ZEL::test {

template <class Base = PatchingDirectorCallbacks>
class RecordingCallbacksOf : public Base {
public:
    void OnLog(const char* text) override { logs.emplace_back(text); }
    void OnError(const char* text) override { errors.emplace_back(text); }
    // The copy is stored before cancel is written, so recorded entries hold the values as they
    // were sent. Setting cancelProgress makes every later report ask for cancellation.
    void OnProgress(ProgressInfo& info) override
    {
        progress.push_back(info);
        info.cancel = cancelProgress;
    }
    // Accepts every data chunk by returning true and keeps none of the bytes.
    bool OnData(const DownloadListEntry&, uint64_t, const void*, size_t) override { return true; }
    void OnRequestSucceeded(const DownloadListEntry&) override {}
    void OnRequestFailed(const DownloadListEntry&) override {}
    void OnLowDiskSpace(uint64_t required, uint64_t available) override
    {
        lowDiskSpace.push_back({required, available});
    }
    void OnPhase(int32_t phase) override { phases.push_back(phase); }
    // finished counts the calls while finishedCode keeps only the last result, so a test can check
    // that exactly one result was reported.
    void OnPatchFinished(PatchResultInfo& result) override
    {
        ++finished;
        finishedCode = result.resultCode;
    }
    void OnVersionsBegin() override { ++versionsBegin; }
    void OnVersion(const char* a, const char* b, const char* c, const char* d) override
    {
        versions.push_back({a, b, c, d});
    }
    void OnVersionsEnd(int32_t result) override { versionsEnd.push_back(result); }

    bool HasLog(const std::string& text) const
    {
        for (const auto& line : logs)
            if (line == text)
                return true;
        return false;
    }
    bool HasError(const std::string& text) const
    {
        for (const auto& line : errors)
            if (line == text)
                return true;
        return false;
    }
    // Matches a substring anywhere in an error line, while HasError needs the whole line to be
    // equal.
    bool ErrorContains(const std::string& text) const
    {
        for (const auto& line : errors)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::vector<std::string> logs;
    std::vector<std::string> errors;
    std::vector<ProgressInfo> progress;
    std::vector<std::pair<uint64_t, uint64_t>> lowDiskSpace;
    std::vector<int32_t> phases;
    std::vector<std::vector<std::string>> versions;
    std::vector<int32_t> versionsEnd;
    int versionsBegin = 0;
    int finished = 0;
    // Stays -1 until OnPatchFinished is first called.
    int32_t finishedCode = -1;
    bool cancelProgress = false;
};

using RecordingCallbacks = RecordingCallbacksOf<>;

}  // namespace ZEL::test
