#pragma once
// What a progress page's buttons ask of the window. The window implements it; the pages call
// it from their button slots and, for the taskbar, at the end of each progress update.
#include <QtGlobal>

namespace ZEL {

class PatchControl {
public:
    virtual ~PatchControl() = default;
    virtual void Play() = 0;
    // Fetch the version list, patch, then start the game.
    virtual void PatchAndPlay() = 0;
    virtual void Update() = 0;
    // Asks the player whether to cancel the running run.
    virtual void Cancel() = 0;
    virtual void Throttle() = 0;
    virtual void SetPaused(bool paused) = 0;
    // Gives up the sign-in and returns to the start page.
    virtual void Back() = 0;
    // The page's bar value and maximum (0..10000).
    virtual void SetTaskbarProgress(quint64 done, quint64 total) = 0;
};

}  // namespace ZEL
