#pragma once
// The reporter's own icon pictures that the task dialog uses: the command-link arrow and its
// hot form, the shield, and the error, warning and information signs, at 16 and 32 pixels.
#include <cstdint>

#include <QImage>

namespace ZEL {

constexpr uint16_t kIconArrow = 10001;
constexpr uint16_t kIconShield = 10002;
constexpr uint16_t kIconArrowHot = 10003;
constexpr uint16_t kIconError = 10004;
constexpr uint16_t kIconWarning = 10005;
constexpr uint16_t kIconInformation = 10006;

class TaskDialogIcons {
public:
    // The picture of one of the ids above at size x size pixels; a null image for another id.
    static QImage Draw(uint16_t id, int size);
    // The resource id behind a standard icon id (TD_*_ICON), 0 for any other id.
    static uint16_t FromStandardId(uint16_t standardId);
};

}  // namespace ZEL
