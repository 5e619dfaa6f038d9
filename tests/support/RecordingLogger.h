#pragma once
// A process logger that keeps every line it is given, installed for one scope, so that a test
// can check the level, code, system error and text that a component logged.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "log/Logger.h"

namespace ZEL::test {

class RecordingLogger : public Logger {
public:
    struct Line {
        int32_t level;
        int32_t code;
        int32_t systemError;
        std::string text;
    };

    // Worker threads of the component may log while the test's thread reads: the copies below
    // take the lock.
    void Write(int32_t level, int32_t code, int32_t systemError, const char* text) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        lines.push_back({level, code, systemError, text});
    }
    std::vector<Line> Lines() const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return lines;
    }
    int Count(const std::function<bool(const Line&)>& match) const
    {
        int count = 0;
        for (const Line& line : Lines())
            count += match(line) ? 1 : 0;
        return count;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        lines.clear();
    }

    // The first line with this code, or null.
    const Line* Find(int32_t code) const
    {
        for (const Line& line : lines)
            if (line.code == code)
                return &line;
        return nullptr;
    }
    // The codes of the lines that carry one, in order.
    std::vector<int32_t> Codes() const
    {
        std::vector<int32_t> codes;
        for (const Line& line : Lines())
            if (line.code != 0)
                codes.push_back(line.code);
        return codes;
    }

    std::vector<Line> lines;

private:
    mutable std::mutex m_lock;
};

// Installs a RecordingLogger (every level) for its lifetime; a fresh default logger follows.
class ScopedRecordingLogger {
public:
    ScopedRecordingLogger() : m_logger(new RecordingLogger)
    {
        m_logger->SetThreshold(LogLevelDebug);
        SetLogger(m_logger);
    }
    ~ScopedRecordingLogger() { SetLogger(nullptr); }
    ScopedRecordingLogger(const ScopedRecordingLogger&) = delete;
    ScopedRecordingLogger& operator=(const ScopedRecordingLogger&) = delete;

    RecordingLogger* operator->() const { return m_logger; }
    RecordingLogger& operator*() const { return *m_logger; }

private:
    RecordingLogger* m_logger;
};

}  // namespace ZEL::test
