#pragma once
// The installer's one window: frameless, with a translucent background, dragged with the left
// mouse button. It owns the form "VeskInstallWidget", which holds every control: the page
// stack (licence page, progress page), title, logo and version, the close and minimise
// buttons, and the message box with its dark overlay. The pages and the message box keep a
// pointer to this form and work on its controls.
#include <QPoint>
#include <QWidget>

#include <memory>

namespace Ui {
class VeskInstallWidget;
}

namespace ZEL {

class VeskInstallWidget : public QWidget {
    Q_OBJECT

public:
    // The form is created empty; Initialize builds the controls.
    explicit VeskInstallWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~VeskInstallWidget() override;

    // Fonts, the form, the language's font rule, the version text, the frameless translucent
    // window, then the licence page, the progress page and the message box; false when one of
    // them fails.
    bool Initialize();
    // The licence page first (a message box it opens is in place when the window appears),
    // then the window: shown, activated, raised.
    void ShowInstaller();
    // Null before Initialize.
    Ui::VeskInstallWidget* GetForm() { return m_ui.get(); }

    // The family the installer's texts are set in.
    static constexpr const char* kFontFamily = "Flareserif821 BT";

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    void on_closeButton_clicked();
    void on_minimizeButton_clicked();

private:
    void RegisterFonts();

    std::unique_ptr<Ui::VeskInstallWidget> m_ui;
    // True while the left button that began a drag is held.
    bool m_dragging = false;
    // The pointer's position relative to the frame's top-left corner when the drag began.
    QPoint m_dragOffset;
    // Set once Initialize has built the form: only then do the pages need their clean-up.
    bool m_formBuilt = false;
};

// Gives the widget a translucent background and a drop shadow that it owns (blur 5, black,
// offset 2, 2).
void AddDropShadow(QWidget* widget);

}  // namespace ZEL
