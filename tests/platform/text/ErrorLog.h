/*
 * Installs a hook that records each formatter diagnostic in a thread-local list while the object
 * lives, and puts back the hook it replaced when it is destroyed.
 */
#pragma once

#include <string>
#include <vector>

#include "text/FormatTextDetails.h"

// Collects the formatter's diagnostics on the calling thread while it lives.
class ErrorLog {
public:
    // The list is shared by every ErrorLog on this thread, so it is cleared here to drop messages
    // left by an earlier log.
    ErrorLog() : m_previous(ZEL::FormatTextDetails::SetErrorHook(&Record)) { Messages().clear(); }
    ~ErrorLog() { ZEL::FormatTextDetails::SetErrorHook(m_previous); }
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;

    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(Messages());
        return taken;
    }

private:
    static std::vector<std::string>& Messages()
    {
        thread_local std::vector<std::string> messages;
        return messages;
    }
    static void Record(const char* message) { Messages().emplace_back(message); }

    ZEL::FormatTextDetails::ErrorHook m_previous;
};
