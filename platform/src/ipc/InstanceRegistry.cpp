/*
 * Records in the key store from CurrentUserVolatile that a named program instance is running, so
 * another process can find it. Register first drops this object's earlier record and other stale
 * records. It then writes ProcessName (the executable's file name as UTF-16 little-endian bytes
 * with a NUL) and ProcessId. SetMainWindow adds MainWindow and rewrites the whole record from
 * m_key. Unregister, which the singleton's destructor also runs, deletes the record. FindRunning
 * accepts a record only when the executable now running under its id has the registered file name.
 */
#include "ipc/InstanceRegistry.h"

#include <string>

#include "os/KeyStore.h"
#include "os/Process.h"
#include "text/FormatText.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

constexpr size_t kMaxProcessNameBytes = 65536;

std::string KeyPath(const char16_t* name)
{
    zel::wstring path;
    FormatText(path, u"SOFTWARE\\Morva\\Instances\\{0}", name);
    return ToUtf8(path.c_str());
}

std::string FileNamePart(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The registered executable's file name of a record; false when the record has none.
bool ReadProcessName(const os::KeyRecord& key, zel::wstring& name)
{
    const os::KeyRecord::Value* processName = key.Find("ProcessName");
    if (processName == nullptr || processName->type != os::KeyRecord::kText ||
        processName->data.size() > kMaxProcessNameBytes) {
        return false;
    }
    name.clear();
    // Byte pairs form little-endian units. An odd trailing byte is dropped, and the name ends at
    // the first NUL, so the bytes 61 00 00 00 give "a".
    for (size_t i = 0; i + 1 < processName->data.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>(processName->data[i] | processName->data[i + 1] << 8);
        if (unit == 0) {
            break;
        }
        name.push_back(unit);
    }
    return true;
}

// A record left by a program that was killed before it could remove it: its process has
// ended, or its id now runs another executable. A record whose process cannot be looked at
// (another user's) stays, and so does one that cannot be read (a writer may be replacing it).
bool IsStale(const os::KeyStore& store, const std::string& path)
{
    os::KeyRecord key;
    uint32_t pid = 0;
    if (!store.ReadKey(path, key) || !key.GetU32("ProcessId", pid)) {
        return false;
    }
    if (!os::IsProcessRunning(pid)) {
        return true;
    }
    zel::wstring name;
    std::string executable;
    // When the name or the executable path cannot be read, the record counts as not stale, so only
    // a clear mismatch removes it.
    return ReadProcessName(key, name) && os::GetProcessExecutablePath(pid, executable) &&
           ToWide(FileNamePart(executable)) != name.view();
}

void RemoveStaleRecords(const os::KeyStore& store, const std::string& except)
{
    const std::string folder = "SOFTWARE\\Morva\\Instances";
    for (const std::string& name : store.ListSubKeys(folder)) {
        const std::string path = folder + "\\" + name;
        // The caller's own path is skipped, because Register writes it right after.
        if (path != except && IsStale(store, path)) {
            store.DeleteKey(path);
        }
    }
}

}  // namespace

InstanceRegistry& InstanceRegistry::Instance()
{
    static InstanceRegistry registry;
    return registry;
}

InstanceRegistry::~InstanceRegistry()
{
    Unregister();
}

bool InstanceRegistry::Register(const char16_t* name)
{
    Unregister();
    m_name = name;
    m_key = os::KeyRecord();
    const os::KeyStore store = os::KeyStore::CurrentUserVolatile();
    const std::string path = KeyPath(name);
    RemoveStaleRecords(store, path);
    std::u16string processName = ToWide(FileNamePart(os::GetOwnExecutablePath()));
    // The terminating NUL is written as two zero bytes too, and ReadProcessName stops at it.
    processName.push_back(u'\0');
    std::string bytes;
    for (char16_t unit : processName) {
        bytes.push_back(static_cast<char>(unit & 0xff));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    m_key.Set("ProcessName", os::KeyRecord::kText, bytes.data(), bytes.size());
    m_key.SetU32("ProcessId", os::GetCurrentProcessId());
    if (!store.WriteKey(path, m_key)) {
        return false;
    }
    m_registered = true;
    return true;
}

bool InstanceRegistry::SetMainWindow(int64_t window)
{
    if (!m_registered) {
        // Without a registration there is no record to update, and the call reports success.
        return true;
    }
    m_key.SetU64("MainWindow", static_cast<uint64_t>(window));
    return os::KeyStore::CurrentUserVolatile().WriteKey(KeyPath(m_name.c_str()), m_key);
}

void InstanceRegistry::Unregister()
{
    if (!m_registered) {
        return;
    }
    m_registered = false;
    os::KeyStore::CurrentUserVolatile().DeleteKey(KeyPath(m_name.c_str()));
}

bool InstanceRegistry::FindRunning(const char16_t* name, InstanceInfo& info)
{
    os::KeyRecord key;
    if (!os::KeyStore::CurrentUserVolatile().ReadKey(KeyPath(name), key)) {
        return false;
    }
    if (!ReadProcessName(key, info.processName)) {
        return false;
    }
    if (!key.GetU32("ProcessId", info.processId)) {
        return false;
    }
    info.mainWindow = 0;
    // MainWindow is optional and 0 when absent, but a present value that cannot be read rejects
    // the record.
    if (key.Find("MainWindow") != nullptr && !key.GetU64("MainWindow", info.mainWindow)) {
        return false;
    }
    std::string executable;
    if (!os::GetProcessExecutablePath(info.processId, executable)) {
        return false;
    }
    // The record counts only when the running executable's file name equals the registered one,
    // which rules out a process id that now belongs to another program.
    return ToWide(FileNamePart(executable)) == info.processName.view();
}

}  // namespace ZEL
