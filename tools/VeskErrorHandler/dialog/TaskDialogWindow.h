#pragma once
// The window of one task-dialog page: the controls placed from the page's layout, the painted
// white and grey areas, the command rules, the callback timer, the expansion of the expanded
// information, and the task-dialog messages as calls. The callback receives this window with
// every notification and may call any of the messages on it.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include "VeskErrorHandler/dialog/ExpansionAnimation.h"
#include "VeskErrorHandler/dialog/TaskDialogConfig.h"
#include "VeskErrorHandler/dialog/TaskDialogPage.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace ZEL {

class CommandLink;
class IconControl;

class TaskDialogWindow : public QDialog {
public:
    static constexpr QRgb kWhite = 0xFFFFFFFF;
    static constexpr QRgb kGrey = 0xFFF0F0F0;
    static constexpr QRgb kSeparator = 0xFFE9E9E9;
    static constexpr QRgb kMainInstruction = 0xFF003399;
    static constexpr int kCallbackTimerMs = 200;
    static constexpr int kAnimationTimerMs = 25;
    static constexpr int kMarqueeIntervalMs = 20;

    TaskDialogWindow(TaskDialogPage page, bool navigated, bool animationAllowed);
    ~TaskDialogWindow() override;

    // Initialises the page (notifications up to TDN_CREATED and TDN_NAVIGATED), runs it modally
    // until it ends, then sends TDN_DESTROYED. Returns the command id that ended it (0 for a
    // navigation).
    int Execute();
    // After Execute: true and the next page's configuration when the page ended by navigating.
    bool TakeNavigation(TaskDialogConfig& next);
    int GetPressedButton() const { return m_result; }
    int GetRadioButton() const { return m_radioResult; }
    bool GetVerification() const { return m_verificationResult; }

    // The task-dialog messages.
    int NavigatePage(const TaskDialogConfig& config);
    void ClickButton(int id);
    void SetMarqueeProgressBar(bool on, int interval);
    // Has no effect on this dialog; a bar created with the marquee flag moves from the start.
    void SetProgressBarMarquee(bool on, int interval);
    int SetProgressBarState(int state);
    void SetProgressBarRange(int minimum, int maximum);
    void SetProgressBarPos(int position);
    int SetElementText(int element, const std::u16string& text);
    int UpdateElementText(int element, const std::u16string& text);
    void ClickRadioButton(int id);
    void EnableButton(int id, bool enable);
    void EnableRadioButton(int id, bool enable);
    void ClickVerification(bool checked, bool focus);
    void SetButtonElevationRequiredState(int id, bool required);
    void UpdateIcon(int element, const TaskDialogIcon& icon);

    // What the page shows, for the caller and for tests.
    const TaskDialogPage& GetPage() const { return m_page; }
    const TaskDialogLayout& GetLayout() const { return m_page.layout; }
    QWidget* GetControl(int id) const;
    QProgressBar* GetProgressBar() const { return m_progress; }
    const std::array<int, 3>& GetSeparators() const { return m_separators; }
    bool IsExpanded() const { return m_expanded; }
    bool IsAnimating() const { return m_animation.IsRunning(); }
    int GetProgressBarState() const { return m_progressState; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void CreateControls();
    void AddControl(int id, QWidget* widget);
    QRect ToRect(const TaskDialogRect& rect) const;
    QLabel* MakeText(const TaskDialogLayoutItem& item, const QFont& font, QRgb background, QRgb text);
    void Initialize();
    HRESULT Notify(uint32_t code, uintptr_t wParam = 0, intptr_t lParam = 0);
    void OnCommand(int id);
    void OnButtonCommand(int id);
    void EndDialog(int id);
    void OnCallbackTimer();
    bool CancellationAllowed() const;
    bool IsRadioButton(int id) const;
    void ApplyProgress();
    QImage IconImage(const TaskDialogIcon& icon, bool main) const;

    void ToggleExpansion();
    void OnAnimationTick();
    void MoveDown(const std::vector<QWidget*>& widgets, int dy);
    void GrowBottom(int dy);
    std::vector<QWidget*> ControlsBelowInformation() const;  // hidden while animating
    std::vector<QWidget*> MovedAtOnce() const;               // links, radio buttons, progress bar

    TaskDialogPage m_page;
    bool m_navigated;
    bool m_animationAllowed;

    bool m_ended = false;
    int m_result = 0;
    int m_radioResult = -1;
    bool m_verificationResult = false;
    bool m_navigationPending = false;
    TaskDialogConfig m_next;

    std::map<int, QWidget*> m_controls;
    IconControl* m_mainIcon = nullptr;
    IconControl* m_footerIcon = nullptr;
    QLabel* m_mainInstruction = nullptr;
    QLabel* m_content = nullptr;
    QLabel* m_expandedInformation = nullptr;
    QLabel* m_footer = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_expando = nullptr;
    QCheckBox* m_verification = nullptr;
    std::vector<CommandLink*> m_commandLinks;
    std::vector<QPushButton*> m_customButtons;
    std::vector<QPushButton*> m_commonButtons;
    std::vector<QRadioButton*> m_radioButtons;

    std::array<int, 3> m_separators = {-1, -1, -1};
    std::array<int, 3> m_savedSeparators = {-1, -1, -1};
    bool m_expanded = false;
    ExpansionAnimation m_animation;
    QTimer m_animationTimer;
    QTimer m_callbackTimer;
    QElapsedTimer m_timerStart;

    bool m_marquee = false;
    int m_rangeMinimum = 0;
    int m_rangeMaximum = 100;
    int m_position = 0;
    int m_progressState = PBST_NORMAL;
};

}  // namespace ZEL
