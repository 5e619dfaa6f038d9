// Optional precondition checks of the containers.
//
// A translation unit compiled with ZEL_CHECKED defined to a non-zero value tests the containers'
// preconditions (index in range, iterator not at the end, ...) and reports a failed check to the
// installed handler with the source file, the function, the line and the condition text. Without a
// handler a failed check does nothing and the operation proceeds. Without ZEL_CHECKED no check is
// compiled at all.
#pragma once

namespace zel {

using check_handler = void (*)(const char* file, const char* function, int line, const char* condition);

// Installs handler (null removes it); returns the one installed before.
check_handler set_check_handler(check_handler handler) noexcept;
void report_failed_check(const char* file, const char* function, int line, const char* condition) noexcept;

}  // namespace zel

#if defined(ZEL_CHECKED) && ZEL_CHECKED
#define ZEL_CHECK(condition)                                                                 \
    do {                                                                                     \
        if (!(condition))                                                                    \
            ::zel::report_failed_check(__FILE__, __PRETTY_FUNCTION__, __LINE__, #condition); \
    } while (0)
#else
#define ZEL_CHECK(condition) ((void)0)
#endif
