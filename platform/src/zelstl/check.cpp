/*
 * Keeps one process-wide handler for failed checks, replaced atomically, and passes each report to
 * it; with no handler a report is dropped.
 */
#include "zelstl/check.h"

#include <atomic>

namespace zel {

namespace {
std::atomic<check_handler> g_handler{nullptr};
}

check_handler set_check_handler(check_handler handler) noexcept {
    return g_handler.exchange(handler);
}

void report_failed_check(const char* file, const char* function, int line, const char* condition) noexcept {
    if (check_handler handler = g_handler.load())
        handler(file, function, line, condition);
}

}  // namespace zel
