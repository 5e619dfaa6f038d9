#pragma once
// The style of the window's push buttons: captions with a soft black shadow (2 pixels right and
// down, blurred over 5 pixels); every other text as the application style draws it. The
// caption is drawn into an off-screen image that is kept and only ever grows, so repaints
// allocate nothing once the largest caption was drawn.
#include <QImage>
#include <QProxyStyle>

#include <vector>

class LabelDropShadowStyle : public QProxyStyle {
    Q_OBJECT

public:
    LabelDropShadowStyle();

    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;

    static constexpr int kBlurRadius = 5;
    static constexpr int kOffset = 2;

private:
    // Blurs the alpha of the area (width x height) of m_shadow; three box passes each way
    // approach a Gaussian of the radius.
    void BlurShadow(int width, int height) const;

    mutable QImage m_caption;
    mutable QImage m_shadow;
    mutable std::vector<int> m_line;
};
