#pragma once
// One prepared page of the task dialog: its configuration, the texts loaded and the pictures
// drawn, the fonts and the layout. TaskDialog prepares it; TaskDialogWindow shows it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <QFont>
#include <QImage>

#include "VeskErrorHandler/dialog/TaskDialogConfig.h"
#include "VeskErrorHandler/dialog/TaskDialogLayout.h"

namespace ZEL {

struct TaskDialogPage {
    TaskDialogConfig config;
    uint16_t language = 0;

    std::u16string windowTitle;
    std::u16string mainInstruction;
    std::u16string content;
    std::u16string expandedInformation;
    std::u16string expandedControlText;
    std::u16string collapsedControlText;
    std::u16string verificationText;
    std::u16string footer;
    std::array<std::u16string, 6> commonButtonTexts;
    std::vector<TaskDialogLayoutButton> buttons;
    std::vector<TaskDialogLayoutButton> radioButtons;

    QFont normalFont;
    QFont largeFont;
    // The reporter's pictures 10001 to 10006 at 16 pixels, and those with a 32-pixel form
    // (shield, error, warning, information; null for the arrows).
    std::array<QImage, 6> icons16;
    std::array<QImage, 6> icons32;
    QImage mainIcon;    // 32 pixels; null without one
    QImage footerIcon;  // 16 pixels; null without one

    TaskDialogLayout layout;

    const QImage& Picture(uint16_t id, int size) const;
    bool Has(uint32_t flag) const { return (config.flags & flag) != 0; }
};

}  // namespace ZEL
