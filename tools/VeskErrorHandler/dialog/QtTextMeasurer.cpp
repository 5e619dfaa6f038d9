/*
 * Measures texts with the same Qt flags the text controls draw with, choosing the large or normal
 * font for each request.
 */
#include "VeskErrorHandler/dialog/QtTextMeasurer.h"

#include <QFontMetrics>
#include <QRect>
#include <QString>

namespace ZEL {

int QtTextMeasurer::DrawFlags(bool wrap, bool prefix)
{
    int flags = Qt::AlignLeft | Qt::AlignTop;
    if (wrap)
        flags |= Qt::TextWordWrap;
    else
        flags |= Qt::TextSingleLine;
    if (prefix)
        flags |= Qt::TextShowMnemonic;
    return flags;
}

TextSize QtTextMeasurer::Measure(TaskDialogFont font, const std::u16string& text, int wrapWidth, bool prefix) const
{
    // Empty text measures as zero width and height without consulting the font.
    if (text.empty())
        return TextSize{};
    QFontMetrics metrics(font == TaskDialogFont::Large ? m_large : m_normal);
    const QString string = QString::fromStdU16String(text);
    const bool wrap = wrapWidth > 0;
    // Without wrapping the rectangle only anchors the text; with wrapping its width limits lines
    // and the height grows to fit.
    const QRect area(0, 0, wrap ? wrapWidth : 0, 0);
    const QRect bounds = metrics.boundingRect(area, DrawFlags(wrap, prefix), string);
    return TextSize{bounds.width(), bounds.height()};
}

}  // namespace ZEL
