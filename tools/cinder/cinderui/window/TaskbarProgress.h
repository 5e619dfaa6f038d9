#pragma once
// The progress and attention state of the launcher's taskbar button.
namespace ZEL {

class TaskbarProgress {
public:
    virtual ~TaskbarProgress() = default;
    // 0 to 100; a negative value takes the progress off the button.
    virtual void SetProgress(int percent) = 0;
    // The error state: the button asks for the player's attention.
    virtual void SetUrgent(bool urgent) = 0;
};

}  // namespace ZEL
