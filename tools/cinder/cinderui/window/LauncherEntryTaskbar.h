#pragma once
// The taskbar button of the desktop entry "morva-vesk.desktop": the desktop's LauncherEntry
// signal on the user's session bus carries the progress and the urgent flag to docks and
// panels that show them.
#include <QString>
#include <QVariant>

#include <memory>

#include "cinder/cinderui/window/TaskbarProgress.h"

namespace ZEL {

class LauncherEntryTaskbar : public TaskbarProgress {
public:
    // Null without a session bus.
    static std::unique_ptr<TaskbarProgress> Create();

    void SetProgress(int percent) override;
    void SetUrgent(bool urgent) override;

private:
    LauncherEntryTaskbar() = default;
    void Send(const QString& key, const QVariant& value, const QString& secondKey, const QVariant& secondValue);
};

}  // namespace ZEL
