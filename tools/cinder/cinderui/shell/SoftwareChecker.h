#pragma once
// Before the game starts: are the runtime parts the game client needs there? Its graphics
// libraries must load, and the C++ runtime must come from the system rather than from a copy
// beside the launcher. Missing graphics are repaired by downloading and running the graphics
// runtime's web setup (checked against its configured SHA-256 first) under a progress dialog.
#include <QCoreApplication>

#include <string>

class QWidget;

namespace ZEL {

class SoftwareChecker {
    Q_DECLARE_TR_FUNCTIONS(SoftwareChecker)

public:
    // True when the game may start: everything is there, or the player chose to go on.
    static bool Check(QWidget* parent);
    // Every library of the "GraphicsLibraries" service list loads.
    static bool HasDirectX9();
    // The C++ runtime is loaded from a folder other than the launcher's own.
    static bool HasCRuntime();
    // Downloads and runs the web setup; false when cancelled or when it could not be fetched or
    // checked (4001). A setup that fails to start (4002) still returns true, as its wait ends
    // at once. The setup's folder is gone afterwards; one that a launcher killed meanwhile left
    // goes at the next launcher start (RemoveAbandonedSetups), once its setup has ended too.
    static bool InstallDirectX(QWidget* parent);
    // Removes the setup folders that killed launchers left in the temporary folder.
    static void RemoveAbandonedSetups();
};

}  // namespace ZEL
