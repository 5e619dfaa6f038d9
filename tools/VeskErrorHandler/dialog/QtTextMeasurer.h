#pragma once
// Measures texts with the metrics of the dialog's two fonts, the way the text controls draw
// them.
#include <QFont>

#include "VeskErrorHandler/dialog/TextMeasurer.h"

namespace ZEL {

class QtTextMeasurer : public TextMeasurer {
public:
    QtTextMeasurer(const QFont& normal, const QFont& large) : m_normal(normal), m_large(large) {}

    TextSize Measure(TaskDialogFont font, const std::u16string& text, int wrapWidth, bool prefix) const override;

    // The Qt text flags that draw a text as Measure measured it.
    static int DrawFlags(bool wrap, bool prefix);

private:
    QFont m_normal;
    QFont m_large;
};

}  // namespace ZEL
