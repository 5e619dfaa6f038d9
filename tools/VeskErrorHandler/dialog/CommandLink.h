#pragma once
// A command link: a custom button of a page with TDF_USE_COMMAND_LINKS, drawn by the toolkit.
// A white face with a rounded outline (grey while the mouse is over it, light blue while it has
// the focus), an arrow that lights up under the mouse (a shield stays a shield), a title in the
// large font and, after a line feed in its text, a note in the normal font.
#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QImage>

namespace ZEL {

class CommandLink : public QAbstractButton {
public:
    enum class Image { None, Arrow, HotArrow, Shield };

    // The three pictures: arrow, hot arrow and shield (16 pixels).
    struct Pictures {
        QImage arrow;
        QImage hotArrow;
        QImage shield;
    };

    CommandLink(QWidget* parent, int id, const QFont& large, const QFont& normal, const Pictures& pictures);

    int GetId() const { return m_id; }
    void SetImage(Image image);
    Image GetImage() const { return m_image; }
    bool IsHovered() const { return m_hover; }

    static constexpr QRgb kFocusPen = 0xFFB2F0FF;
    static constexpr QRgb kIdlePen = 0xFFFFFFFF;
    static constexpr QRgb kHoverPen = 0xFFC6C6C6;
    static constexpr QRgb kPressedFill = 0xFFF0F0F0;
    static constexpr QRgb kText = 0xFF003399;
    static constexpr QRgb kHoverText = 0xFF074AE5;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    const QImage* CurrentPicture() const;
    // The height of one line of text in the large font, as the layout measured it.
    int LineHeight(const QString& text) const;

    int m_id;
    QFont m_large;
    QFont m_normal;
    Pictures m_pictures;
    Image m_image = Image::None;
    bool m_hover = false;
    bool m_keyboardCues = false;  // focus and access keys shown once the keyboard was used
};

}  // namespace ZEL
