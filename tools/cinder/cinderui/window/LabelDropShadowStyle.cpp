#include "cinder/cinderui/window/LabelDropShadowStyle.h"

#include <QPainter>

#include <algorithm>

namespace {

// Grows `image` to at least width x height (never shrinks it).
void Reserve(QImage& image, int width, int height)
{
    if (image.width() >= width && image.height() >= height)
        return;
    image =
        QImage(std::max(width, image.width()), std::max(height, image.height()), QImage::Format_ARGB32_Premultiplied);
}

// One box pass of `radius` over `count` alpha values `step` apart, through `line`.
void BoxPass(uchar* alpha, int count, int step, int radius, std::vector<int>& line)
{
    line.resize(static_cast<size_t>(count) + 1);
    line[0] = 0;
    for (int i = 0; i < count; ++i)
        line[static_cast<size_t>(i) + 1] = line[static_cast<size_t>(i)] + alpha[i * step];
    const int width = 2 * radius + 1;
    for (int i = 0; i < count; ++i) {
        const int low = std::max(0, i - radius);
        const int high = std::min(count, i + radius + 1);
        alpha[i * step] =
            static_cast<uchar>((line[static_cast<size_t>(high)] - line[static_cast<size_t>(low)]) / width);
    }
}

}  // namespace

LabelDropShadowStyle::LabelDropShadowStyle() : QProxyStyle()
{
}

void LabelDropShadowStyle::BlurShadow(int width, int height) const
{
    // The shadow is black: only the alpha byte of each pixel counts (little-endian ARGB32: the
    // fourth byte), so the passes run over those bytes with a stride of four.
    constexpr int kPasses = 3;
    const int radius = std::max(1, kBlurRadius / 2);
    const int stride = static_cast<int>(m_shadow.bytesPerLine());
    uchar* bits = m_shadow.bits() + 3;
    for (int pass = 0; pass < kPasses; ++pass) {
        for (int y = 0; y < height; ++y)
            BoxPass(bits + y * stride, width, 4, radius, m_line);
        for (int x = 0; x < width; ++x)
            BoxPass(bits + x * 4, height, stride, radius, m_line);
    }
}

void LabelDropShadowStyle::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette,
                                        bool enabled, const QString& text, QPalette::ColorRole textRole) const
{
    if (textRole != QPalette::ButtonText) {
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
        return;
    }
    if (text.isEmpty() || rect.isEmpty())
        return;

    const QRect area(QPoint(0, 0), rect.size());
    Reserve(m_caption, rect.width(), rect.height());
    m_caption.fill(Qt::transparent);
    {
        QPainter canvas(&m_caption);
        canvas.setPen(painter->pen());
        canvas.setFont(painter->font());
        canvas.setBrush(painter->brush());
        canvas.setRenderHints(painter->renderHints());
        QProxyStyle::drawItemText(&canvas, area, flags, palette, enabled, text, textRole);
    }

    // The shadow: the caption's coverage in black, with room for the blur around it.
    const int margin = kBlurRadius;
    const int width = rect.width() + 2 * margin;
    const int height = rect.height() + 2 * margin;
    Reserve(m_shadow, width, height);
    m_shadow.fill(Qt::transparent);
    {
        QPainter shade(&m_shadow);
        shade.drawImage(QPoint(margin, margin), m_caption, area);
        shade.setCompositionMode(QPainter::CompositionMode_SourceIn);
        shade.fillRect(QRect(0, 0, width, height), Qt::black);
    }
    BlurShadow(width, height);
    // The colour bytes must not exceed the alpha in a premultiplied image: black is 0 anyway.
    painter->drawImage(rect.topLeft() + QPoint(kOffset - margin, kOffset - margin), m_shadow,
                       QRect(0, 0, width, height));
    painter->drawImage(rect.topLeft(), m_caption, area);
}
