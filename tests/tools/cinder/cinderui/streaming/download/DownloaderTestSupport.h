#pragma once
// What the streaming downloader tests share: callbacks that record everything they receive, a
// logger that keeps its lines, and polling until a condition holds.
#include "cinder/cinderui/streaming/download/StreamingDownloader.h"
#include "cinder/cinderui/streaming/download/StreamingDownloaderCallbacks.h"
#include "log/Logger.h"

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ZEL::test {

struct RecordingCallbacks : StreamingDownloaderCallbacks {
    struct Event {
        char kind;  // 'd' data, 'c' complete, 'f' failed
        uint32_t id;
        uint64_t offset;
        uint32_t size;
        int32_t code;
        bool hasData;
    };

    std::vector<Event> events;
    std::map<uint32_t, std::string> bytes;  // data placed by offset
    std::map<uint32_t, uint64_t> counted;   // new bytes reported without data (a whole file's)
    std::thread::id pollThread = std::this_thread::get_id();
    bool wrongThread = false;
    std::function<bool(uint32_t)> accept = [](uint32_t) { return true; };

    void OnBytesReceived(uint64_t, uint64_t) override {}
    bool OnData(uint32_t id, uint64_t offset, const void* data, uint32_t size) override
    {
        Check();
        events.push_back({'d', id, offset, size, 0, data != nullptr});
        if (!data)
            counted[id] += size;
        if (data) {
            std::string& b = bytes[id];
            const uint64_t base = BaseOffset(id, offset);
            if (b.size() < base + size)
                b.resize(base + size);
            b.replace(base, size, static_cast<const char*>(data), size);
        }
        return accept(id);
    }
    void OnRequestComplete(uint32_t id) override
    {
        Check();
        events.push_back({'c', id, 0, 0, 0, false});
    }
    void OnRequestFailed(uint32_t id, int32_t code) override
    {
        Check();
        events.push_back({'f', id, 0, 0, code, false});
    }

    // Range tests give the range start, so bytes[id] holds the range itself.
    std::map<uint32_t, uint64_t> rangeStart;
    uint64_t BaseOffset(uint32_t id, uint64_t offset) const
    {
        auto it = rangeStart.find(id);
        return it == rangeStart.end() ? offset : offset - it->second;
    }

    // Forgets every event: a new downloader counts its ids from the start again.
    void Reset()
    {
        events.clear();
        bytes.clear();
        counted.clear();
        rangeStart.clear();
    }

    bool Ended(uint32_t id) const { return Count('c', id) + Count('f', id) > 0; }
    int Count(char kind, uint32_t id) const
    {
        int n = 0;
        for (const Event& e : events)
            n += e.kind == kind && e.id == id;
        return n;
    }
    int32_t FailureCode(uint32_t id) const
    {
        for (const Event& e : events)
            if (e.kind == 'f' && e.id == id)
                return e.code;
        return -1;
    }
    uint64_t DataBytes(uint32_t id) const
    {
        uint64_t n = 0;
        for (const Event& e : events)
            if (e.kind == 'd' && e.id == id)
                n += e.size;
        return n;
    }

private:
    void Check()
    {
        if (std::this_thread::get_id() != pollThread)
            wrongThread = true;
    }
};

// Keeps every line; installed for one test and removed at its end.
class RecordingLogger : public Logger {
public:
    void Write(int32_t level, int32_t code, int32_t, const char* text) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_lines.push_back(std::string(GetLogLevelName(level)) + " " + std::to_string(code) + " " + text);
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_lines;
    }
    int CountContaining(const std::string& text)
    {
        int n = 0;
        for (const std::string& line : Lines())
            n += line.find(text) != std::string::npos;
        return n;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

struct ScopedLogger {
    RecordingLogger* logger = new RecordingLogger;
    ScopedLogger() { SetLogger(logger); }
    ~ScopedLogger() { SetLogger(nullptr); }
};

// Polls (and runs step before each poll) until the condition holds; false after the seconds.
inline bool PollUntil(StreamingDownloader& downloader, const std::function<bool()>& condition, double seconds = 60,
                      const std::function<void()>& step = {})
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (step)
            step();
        const bool polled = downloader.Poll();
        if (condition())
            return true;
        if (!polled || std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace ZEL::test
