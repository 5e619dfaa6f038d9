#pragma once
// Events that another process of the same user opens by name (the game client's heartbeat and
// shutdown events, the uninstaller's "finished" event).
//
// A named event is a small POSIX shared-memory object "/<name>" holding one 32-bit state word
// (0 not signalled, 1 signalled) and its reset mode. Setting it stores 1 and wakes the waiters
// with a futex; an auto-reset event is taken back to 0 by the one waiter that sees it set, a
// manual-reset event stays set until Reset. The creator removes the name when it closes the
// event, and holds a lock on the object (an open file description lock) while it is open: a
// name that a killed creator left is told apart by a lock nobody holds (RemoveAbandoned), and
// the next Create of that name replaces it as well.
#include <cstdint>
#include <string>

namespace ZEL::os {

class NamedEvent {
public:
    enum class WaitResult { kSignalled, kTimeout, kFailed };

    NamedEvent() = default;
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;
    ~NamedEvent();

    // Creates the event under `name` (replacing an object of the same name left behind),
    // readable and writable by the owner only. False for an empty name, a name holding "/" or
    // longer than kMaxNameLength, or when the object cannot be made.
    bool Create(const std::string& name, bool manualReset, bool initiallySet);
    // Removes the name of an event whose creator has ended without closing it (killed): this
    // user's object of that name that no creator holds. True when it was removed; a name in use
    // stays.
    static bool RemoveAbandoned(const std::string& name);
    // Opens an existing event; false when there is none of that name or the object is not an
    // event of this form.
    bool Open(const std::string& name);
    // Unmaps the event; the creator also removes the name.
    void Close();
    bool IsOpen() const { return m_state != nullptr; }

    bool Set();
    bool Reset();
    // Waits until the event is set, at most `milliseconds` (negative: no limit, 0: test only).
    // An auto-reset event is reset by the wait that returns kSignalled.
    WaitResult Wait(int milliseconds);

    static constexpr size_t kMaxNameLength = 200;

private:
    struct Shared;

    Shared* m_state = nullptr;
    int m_fd = -1;
    std::string m_name;
    bool m_creator = false;
};

}  // namespace ZEL::os
