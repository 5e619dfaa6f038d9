/*
 * Creates the one QApplication that the shell tests share, on first use, and sets environment
 * variables that ScopedEnvironment restores when it is destroyed.
 */
#include "ShellTestApplication.h"

#include <cstdlib>

namespace ZEL::test {

QApplication& ShellApplication()
{
    // Static, because QApplication keeps argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "cinderui_shell_tests";
    static char* argv[] = {name, nullptr};
    // Never deleted, so it outlives every test in the process.
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

ScopedEnvironment::~ScopedEnvironment()
{
    // Undone in reverse, so a name set twice gets its value from before the first Set.
    for (auto saved = m_saved.rbegin(); saved != m_saved.rend(); ++saved) {
        if (saved->had)
            ::setenv(saved->name.c_str(), saved->value.c_str(), 1);
        else
            ::unsetenv(saved->name.c_str());
    }
}

void ScopedEnvironment::Set(const char* name, const std::string& value)
{
    const char* old = std::getenv(name);
    // Whether the variable existed is kept, so restoring can unset it instead of leaving it empty.
    m_saved.push_back(Saved{name, old != nullptr, old ? old : ""});
    ::setenv(name, value.c_str(), 1);
}

}  // namespace ZEL::test
