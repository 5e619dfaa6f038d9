#pragma once
// Programs of the suite announce that they are running, and find each other, through the
// current user's volatile key store: one key "SOFTWARE\Morva\Instances\<name>" per running
// program, holding "ProcessName" (its executable's file name, UTF-16 with its NUL),
// "ProcessId" (u32) and, once its window exists, "MainWindow" (u64, sign-extended).
#include <cstdint>

#include "os/KeyRecord.h"
#include "zelstl/string.h"

namespace ZEL {

struct InstanceInfo {
    zel::wstring processName;
    zel::wstring secondName;  // not filled by the lookup
    uint32_t processId = 0;
    uint64_t mainWindow = 0;  // 0 when the program has no window yet
};

class InstanceRegistry {
public:
    // The process-wide registry, made on first use and destroyed at process exit.
    static InstanceRegistry& Instance();

    InstanceRegistry(const InstanceRegistry&) = delete;
    InstanceRegistry& operator=(const InstanceRegistry&) = delete;
    ~InstanceRegistry();

    // Registers this process under name, first removing the records that killed programs left
    // (their process has ended, or its id runs another executable now); false when the key
    // could not be written.
    bool Register(const char16_t* name);
    // Records the main window; true without doing anything when nothing is registered.
    bool SetMainWindow(int64_t window);
    // Removes this process's key; nothing when nothing is registered.
    void Unregister();

    // True when a live process of that registration exists: the process of the registered id
    // runs an executable of exactly the registered file name (so a key left by an ended
    // program whose id was reused does not count).
    bool FindRunning(const char16_t* name, InstanceInfo& info);

private:
    InstanceRegistry() = default;

    zel::wstring m_name;
    bool m_registered = false;
    os::KeyRecord m_key;  // the values as written
};

}  // namespace ZEL
