#pragma once
// The task-dialog interface: the configuration record of one page, its flags, common buttons,
// icons, notifications and result codes. The report flow describes each page with one
// TaskDialogConfig and runs it with TaskDialogIndirect (TaskDialog.h).
#include <cstdint>
#include <string>
#include <vector>

#include <QIcon>

class QWidget;

namespace ZEL {

class TaskDialogResources;
class TaskDialogWindow;

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
constexpr bool Failed(HRESULT result)
{
    return result < 0;
}
// A system error as a result code (0x80070000 plus the error).
constexpr HRESULT HresultFromError(uint32_t error)
{
    return error == 0 ? S_OK : static_cast<HRESULT>(0x80070000u | (error & 0xFFFFu));
}
constexpr uint32_t kErrorResourceNameNotFound = 1814;

// Flags of a page.
constexpr uint32_t TDF_ENABLE_HYPERLINKS = 0x0001;
constexpr uint32_t TDF_USE_HICON_MAIN = 0x0002;
constexpr uint32_t TDF_USE_HICON_FOOTER = 0x0004;
constexpr uint32_t TDF_ALLOW_DIALOG_CANCELLATION = 0x0008;
constexpr uint32_t TDF_USE_COMMAND_LINKS = 0x0010;
constexpr uint32_t TDF_USE_COMMAND_LINKS_NO_ICON = 0x0020;
constexpr uint32_t TDF_EXPAND_FOOTER_AREA = 0x0040;
constexpr uint32_t TDF_EXPANDED_BY_DEFAULT = 0x0080;
constexpr uint32_t TDF_VERIFICATION_FLAG_CHECKED = 0x0100;
constexpr uint32_t TDF_SHOW_PROGRESS_BAR = 0x0200;
constexpr uint32_t TDF_SHOW_MARQUEE_PROGRESS_BAR = 0x0400;
constexpr uint32_t TDF_CALLBACK_TIMER = 0x0800;
constexpr uint32_t TDF_POSITION_RELATIVE_TO_WINDOW = 0x1000;
constexpr uint32_t TDF_RTL_LAYOUT = 0x2000;
constexpr uint32_t TDF_NO_DEFAULT_RADIO_BUTTON = 0x4000;
constexpr uint32_t TDF_CAN_BE_MINIMIZED = 0x8000;

// Common buttons.
constexpr uint32_t TDCBF_OK_BUTTON = 0x0001;
constexpr uint32_t TDCBF_YES_BUTTON = 0x0002;
constexpr uint32_t TDCBF_NO_BUTTON = 0x0004;
constexpr uint32_t TDCBF_CANCEL_BUTTON = 0x0008;
constexpr uint32_t TDCBF_RETRY_BUTTON = 0x0010;
constexpr uint32_t TDCBF_CLOSE_BUTTON = 0x0020;

// Command ids of the common buttons.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDRETRY = 4;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDCLOSE = 8;

// Standard icons.
constexpr uint16_t TD_WARNING_ICON = 0xFFFF;
constexpr uint16_t TD_ERROR_ICON = 0xFFFE;
constexpr uint16_t TD_INFORMATION_ICON = 0xFFFD;
constexpr uint16_t TD_SHIELD_ICON = 0xFFFC;

// Notifications to the callback (window, code, wParam, lParam, callback data).
constexpr uint32_t TDN_CREATED = 0;
constexpr uint32_t TDN_NAVIGATED = 1;
constexpr uint32_t TDN_BUTTON_CLICKED = 2;     // wParam: command id; S_FALSE keeps the dialog
constexpr uint32_t TDN_HYPERLINK_CLICKED = 3;  // lParam: the link's address (const char16_t*)
constexpr uint32_t TDN_TIMER = 4;              // wParam: ms since creation or restart; S_FALSE restarts
constexpr uint32_t TDN_DESTROYED = 5;
constexpr uint32_t TDN_RADIO_BUTTON_CLICKED = 6;  // wParam: radio button id
constexpr uint32_t TDN_DIALOG_CONSTRUCTED = 7;
constexpr uint32_t TDN_VERIFICATION_CLICKED = 8;  // wParam: checked
constexpr uint32_t TDN_HELP = 9;
constexpr uint32_t TDN_EXPANDO_BUTTON_CLICKED = 10;  // wParam: expanded

// Elements of SetElementText.
constexpr int TDE_CONTENT = 0;
constexpr int TDE_EXPANDED_INFORMATION = 1;
constexpr int TDE_FOOTER = 2;
constexpr int TDE_MAIN_INSTRUCTION = 3;

// Icons of UpdateIcon.
constexpr int TDIE_ICON_MAIN = 0;
constexpr int TDIE_ICON_FOOTER = 1;

// Progress bar states.
constexpr int PBST_NORMAL = 1;
constexpr int PBST_ERROR = 2;
constexpr int PBST_PAUSED = 3;

// A text field: a string, or the id of a string of the configuration's resources.
class TaskDialogText {
public:
    TaskDialogText() = default;
    TaskDialogText(const char16_t* text) : m_text(text != nullptr ? text : u"") {}
    TaskDialogText(std::u16string text) : m_text(std::move(text)) {}
    static TaskDialogText FromId(uint16_t id)
    {
        TaskDialogText text;
        text.m_id = id;
        return text;
    }

    bool IsId() const { return m_id != 0; }
    uint16_t GetId() const { return m_id; }
    const std::u16string& GetString() const { return m_text; }
    bool IsEmpty() const { return m_id == 0 && m_text.empty(); }

private:
    std::u16string m_text;
    uint16_t m_id = 0;
};

// An icon field: a standard id (TD_*_ICON), an icon id of the configuration's resources, or,
// with TDF_USE_HICON_MAIN / TDF_USE_HICON_FOOTER, an icon of the caller.
struct TaskDialogIcon {
    uint16_t id = 0;
    QIcon handle;

    static TaskDialogIcon FromId(uint16_t id) { return TaskDialogIcon{id, QIcon()}; }
    static TaskDialogIcon FromHandle(const QIcon& icon) { return TaskDialogIcon{0, icon}; }
};

struct TaskDialogButton {
    int id = 0;
    TaskDialogText text;
};

// The callback of a page. window is the page's window (a new one with every page); the result
// is S_OK unless a notification says what S_FALSE does.
using TaskDialogCallback = HRESULT (*)(TaskDialogWindow* window, uint32_t notification, uintptr_t wParam,
                                       intptr_t lParam, void* data);

struct TaskDialogConfig {
    QWidget* parent = nullptr;                      // owner window
    const TaskDialogResources* instance = nullptr;  // texts and icons by id; null: the reporter's
    uint32_t flags = 0;
    uint32_t commonButtons = 0;
    TaskDialogText windowTitle;
    TaskDialogIcon mainIcon;
    TaskDialogText mainInstruction;
    TaskDialogText content;
    std::vector<TaskDialogButton> buttons;
    int defaultButton = 0;
    std::vector<TaskDialogButton> radioButtons;
    int defaultRadioButton = 0;
    TaskDialogText verificationText;
    TaskDialogText expandedInformation;
    TaskDialogText expandedControlText;
    TaskDialogText collapsedControlText;
    TaskDialogIcon footerIcon;
    TaskDialogText footer;
    TaskDialogCallback callback = nullptr;
    void* callbackData = nullptr;
    uint32_t width = 0;  // in dialog units; 0 = from the monitor's width
};

}  // namespace ZEL
