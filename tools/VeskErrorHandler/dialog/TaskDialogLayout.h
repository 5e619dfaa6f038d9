#pragma once
// The layout of one task-dialog page, in pixels, computed from the page's texts and flags and
// a text measurer alone: the client size, the separator lines and the list of controls with
// their rectangles and ids. The window places its widgets from it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "VeskErrorHandler/dialog/TextMeasurer.h"

namespace ZEL {

struct TaskDialogRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const TaskDialogRect&) const = default;
};

// The kind of control an item becomes.
enum class TaskDialogItemKind { PushButton, CommandLink, Text, LinkText, CheckBox, ProgressBar, RadioButton };

// What the item is on the page.
enum class TaskDialogItemRole {
    MainIcon,
    MainInstruction,
    Content,
    ExpandedInformation,
    ProgressBar,
    RadioButton,
    CommandLink,
    CustomButton,
    CommonButton,
    ExpandoButton,
    Verification,
    FooterIcon,
    Footer,
};

struct TaskDialogLayoutItem {
    TaskDialogItemKind kind = TaskDialogItemKind::Text;
    TaskDialogItemRole role = TaskDialogItemRole::Content;
    TaskDialogRect rect;
    int id = -1;
    std::u16string text;
    bool visible = true;
    bool group = false;  // starts a group (the first radio button, each common button)
};

struct TaskDialogLayoutButton {
    int id = 0;
    std::u16string text;
};

// What the layout needs of a page. Texts are the loaded texts; the measuring copies are those
// without link markup when links are enabled (TaskDialog::ParseLinkMarkup).
struct TaskDialogLayoutInput {
    uint32_t flags = 0;
    uint32_t commonButtons = 0;
    // Texts of the six common buttons in table order: OK, Yes, No, Retry, Cancel, Close.
    std::array<std::u16string, 6> commonButtonTexts;
    std::vector<TaskDialogLayoutButton> buttons;
    std::vector<TaskDialogLayoutButton> radioButtons;
    int defaultButton = 0;
    std::u16string mainInstruction;
    std::u16string content;
    std::u16string contentMeasure;
    std::u16string expandedInformation;
    std::u16string expandedInformationMeasure;
    std::u16string expandedControlText;
    std::u16string collapsedControlText;
    std::u16string verificationText;
    std::u16string footer;
    std::u16string footerMeasure;
    bool hasMainIcon = false;
    bool hasFooterIcon = false;
    uint32_t width = 0;    // the configuration's width in dialog units, 0 = from the monitor
    int monitorWidth = 0;  // width of the monitor nearest to the owner
    int baseWidth = 8;     // dialog base units
    int baseHeight = 16;
};

// The common-button table: flag, command id, default text.
struct TaskDialogCommonButton {
    uint32_t flag;
    int id;
    const char16_t* text;
};
extern const std::array<TaskDialogCommonButton, 6> kTaskDialogCommonButtons;

struct TaskDialogLayout {
    static TaskDialogLayout Compute(const TaskDialogLayoutInput& input, const TextMeasurer& measurer);

    // The items in the order they were added (top to bottom, the bottom row left to right).
    std::vector<TaskDialogLayoutItem> items;
    // Separator lines (y in pixels, -1 = none).
    std::array<int, 3> separators = {-1, -1, -1};

    // Control ids (-1 when absent).
    int mainIconId = -1;
    int mainInstructionId = -1;
    int contentId = -1;
    int expandedInformationId = -1;
    int progressBarId = -1;
    int expandoButtonId = -1;
    int verificationId = -1;
    int footerIconId = -1;
    int footerId = -1;
    int defaultButtonId = -1;
    int firstFreeId = 1;

    // Figures of the computation.
    int startWidth = 0;  // w: the text width the page starts from
    int buttonWidth = 0;
    int buttonHeight = 0;
    int buttonsWidth = 0;  // b: the bottom row
    int bottomRowCount = 0;
    int expandoWidth = 0;
    int textWidth = 0;  // t
    int clientWidth = 0;
    int clientHeight = 0;
    int dialogUnitsWidth = 0;
    int dialogUnitsHeight = 0;
    bool okButtonAdded = false;

    const TaskDialogLayoutItem* FindItem(int id) const;
    const TaskDialogLayoutItem* FindRole(TaskDialogItemRole role) const;
};

}  // namespace ZEL
