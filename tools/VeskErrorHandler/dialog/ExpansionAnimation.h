#pragma once
// The motion of an animated expansion or collapse: every tick moves the window's bottom edge
// by a tenth of the distance (at least one pixel) until the whole distance is covered. The
// window thus changes by a whole number of steps, which may pass the distance by less than
// one step; expanding and collapsing take the same steps.
namespace ZEL {

class ExpansionAnimation {
public:
    void Start(int distance, bool expanding);
    // Advances one tick and returns the change of the window's height (positive while
    // expanding, negative while collapsing); the last tick ends the animation.
    int Tick();

    bool IsRunning() const { return m_running; }
    bool IsExpanding() const { return m_expanding; }
    int GetDistance() const { return m_distance; }
    int GetProgress() const { return m_progress; }
    int GetStep() const { return m_distance / 10 > 1 ? m_distance / 10 : 1; }

private:
    int m_distance = 0;
    int m_progress = 0;
    bool m_expanding = true;
    bool m_running = false;
};

}  // namespace ZEL
