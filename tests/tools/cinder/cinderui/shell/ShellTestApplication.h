#pragma once
// One offscreen application object for every test of the program that includes this, made on
// first use and kept to the end (Qt allows one per process), and the environment a launcher test
// runs in: its own settings, runtime and temporary folders.
#include <QApplication>

#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace ZEL::test {

QApplication& ShellApplication();

// Sets environment variables for the life of the object and restores them afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    void Set(const char* name, const std::string& value);

private:
    struct Saved {
        std::string name;
        bool had;
        std::string value;
    };
    std::vector<Saved> m_saved;
};

}  // namespace ZEL::test
