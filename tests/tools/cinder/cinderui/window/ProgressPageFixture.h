#pragma once
// What the tests of the patch screen's progress pages share: the page on a dark backdrop styled
// as the window's patch screen lays it out, and lookups of the page's widgets by name.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <string>

#include "WindowTestSupport.h"

namespace ZEL::test {

template <typename Page>
class ProgressPageFixture : public ::testing::Test {
protected:
    // Makes the page at `geometry` on a backdrop of `size`, whose style sheet is `extraStyle`
    // followed by the bottom row's buttons, and shows it.
    void ShowPage(QSize size, QRect geometry, const QString& extraStyle = QString())
    {
        backdrop.resize(size);
        QPalette dark = backdrop.palette();
        dark.setColor(QPalette::Window, QColor(24, 22, 28));
        backdrop.setPalette(dark);
        backdrop.setAutoFillBackground(true);
        backdrop.setStyleSheet(
            extraStyle +
            QStringLiteral("QPushButton { background: transparent; border: none; color: white; font-size: 9pt;"
                           " background-image: url(:/veskpatchui/Resources/Button_BottomRow_(up).png); }\n"
                           "QPushButton:disabled { color: #888888; background-image:"
                           " url(:/veskpatchui/Resources/Button_BottomRow_(disabled).png); }"));
        page = new Page(&backdrop);
        page->setGeometry(geometry);
        page->SetPatchControl(&control);
        backdrop.show();
    }
    template <typename T>
    T* Child(const char* name)
    {
        T* child = page->template findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(nullptr, child) << name;
        return child;
    }
    QPushButton* Button(const char* name) { return Child<QPushButton>(name); }
    QLabel* Label(const char* name) { return Child<QLabel>(name); }
    QProgressBar* Bar() { return Child<QProgressBar>("progressBar"); }
    // "shown" or "hidden", then "+on" or "+off" for enabled, for one readable comparison.
    std::string State(QWidget* widget)
    {
        return std::string(widget->isHidden() ? "hidden" : "shown") + (widget->isEnabled() ? "+on" : "+off");
    }
    std::string State(const char* name) { return State(Child<QWidget>(name)); }
    // Lays the labels out again as the event loop would, then saves the picture.
    void Screenshot(const char* name)
    {
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(SaveScreenshot(backdrop, name));
    }

    WindowEnvironment environment;
    QWidget backdrop;
    Page* page = nullptr;
    RecordingControl control;
};

}  // namespace ZEL::test
