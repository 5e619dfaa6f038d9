#pragma once
// The thread base of the launcher window's long tasks (sign-in, self-version check, patch run):
// a QThread whose run() the task provides, numbered in the order the tasks were made.
#include <QThread>

#include <cstdint>

namespace ZEL {

class PatcherTask : public QThread {
    Q_OBJECT

public:
    PatcherTask();
    ~PatcherTask() override;

    // 1, 2, 3, ... over the process, in the order of construction.
    uint32_t GetSequenceNumber() const { return m_sequenceNumber; }

protected:
    void run() override = 0;

private:
    uint32_t m_sequenceNumber;
};

}  // namespace ZEL
