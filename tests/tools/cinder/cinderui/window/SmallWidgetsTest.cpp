// The placeholder edit's hint, the pulsing glow's animation and its place on a button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPropertyAnimation>
#include <QPushButton>

#include "ShellTestApplication.h"
#include "cinder/cinderui/window/PlaceholderEdit.h"
#include "cinder/cinderui/window/PulsingLabel.h"
#include "cinder/cinderui/window/VeskPatchUI.h"

namespace ZEL {
namespace {

// Renders the widget offscreen so the tests compare pixels rather than paint state; two pictures
// are equal only if every pixel matches.
QImage Picture(QWidget& widget)
{
    return widget.grab().toImage();
}

TEST(PlaceholderEdit, TheHintShowsOnlyWhileEmpty)
{
    test::ShellApplication();
    PlaceholderEdit edit;
    edit.resize(200, 30);
    // The hintless render is the baseline that setting a hint must change.
    const QImage empty = Picture(edit);
    edit.SetPlaceholderText(QStringLiteral("name@example.com"));
    EXPECT_EQ("name@example.com", edit.PlaceholderText());
    const QImage hinted = Picture(edit);
    EXPECT_NE(empty, hinted);

    edit.setText(QStringLiteral("a"));
    const QImage typed = Picture(edit);
    edit.SetPlaceholderText(QString());
    // Once the edit holds text, removing the hint must not alter a single pixel.
    EXPECT_EQ(Picture(edit), typed);  // with text the hint plays no part

    // The hint is restored before clearing so the cleared edit can be matched against the earlier
    // hinted picture.
    edit.SetPlaceholderText(QStringLiteral("name@example.com"));
    edit.clear();
    EXPECT_EQ(hinted, Picture(edit));  // deleting the text brings the hint back
}

TEST(PlaceholderEdit, AFocusedEditShowsNoHint)
{
    test::ShellApplication();
    PlaceholderEdit edit;
    edit.resize(200, 30);
    // The edit must be shown and its window active for setFocus to take; the assert stops the
    // focus checks from passing vacuously.
    edit.show();
    QApplication::setActiveWindow(&edit);
    edit.setFocus();
    ASSERT_TRUE(edit.hasFocus());
    const QImage plain = Picture(edit);
    edit.SetPlaceholderText(QStringLiteral("name@example.com"));
    EXPECT_EQ(plain, Picture(edit));  // focused and empty: no hint
    edit.clearFocus();
    EXPECT_NE(plain, Picture(edit));  // focus left: the hint is back
}

TEST(PlaceholderEdit, ALongHintIsCutAtTheRight)
{
    test::ShellApplication();
    PlaceholderEdit edit;
    edit.resize(60, 30);
    edit.SetPlaceholderText(QStringLiteral("a very long hint that does not fit"));
    PlaceholderEdit reference;
    reference.resize(60, 30);
    // The reference hint lacks only the last word. At 60 px both are elided long before that
    // point, so equal pictures show the cut falls at the right end.
    reference.SetPlaceholderText(QStringLiteral("a very long hint that does not"));
    // Both are cut to the same first letters and an ellipsis.
    EXPECT_EQ(Picture(reference), Picture(edit));
}

TEST(PulsingLabel, PulsesAndFreezesWhileItsWindowIsInactive)
{
    test::ShellApplication();
    PulsingLabel label;
    QPropertyAnimation* animation = label.Animation();
    EXPECT_EQ(QAbstractAnimation::Running, animation->state());
    EXPECT_EQ(2000, animation->duration());
    // The 2000 ms cycle starts at opacity 0.5, passes 0.8 at 0.3 of the way and peaks at 1.0
    // halfway.
    EXPECT_FLOAT_EQ(0.5f, animation->startValue().toFloat());
    EXPECT_FLOAT_EQ(1.0f, animation->keyValueAt(0.5).toFloat());
    EXPECT_FLOAT_EQ(0.8f, animation->keyValueAt(0.3f).toFloat());
    EXPECT_EQ("pulseOpacity", animation->propertyName());

    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&label, &deactivate);
    EXPECT_EQ(QAbstractAnimation::Stopped, animation->state());
    const float frozen = label.PulseOpacity();
    // Pending events are processed so that a merely paused timer would get a chance to move the
    // opacity; equality shows it is frozen.
    QCoreApplication::processEvents();
    EXPECT_EQ(frozen, label.PulseOpacity());
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&label, &activate);
    EXPECT_EQ(QAbstractAnimation::Running, animation->state());
    // A finished pulse starts the next.
    animation->setCurrentTime(animation->duration());
    EXPECT_EQ(QAbstractAnimation::Running, animation->state());
}

TEST(PulsingLabel, TheGlowIsCentredOnItsTarget)
{
    test::ShellApplication();
    InitWindowResources();
    const struct {
        QSize glow;
        QPoint at;
    } rows[] = {{QSize(245, 57), QPoint(0, 0)}, {QSize(249, 61), QPoint(-2, -2)}, {QSize(100, 20), QPoint(73, 19)}};
    for (const auto& row : rows) {
        QPushButton button;
        button.resize(245, 57);
        QPixmap pixmap(row.glow);
        pixmap.fill(Qt::yellow);
        PulsingLabel* glow = AddPulsingGlow(&button, pixmap);
        EXPECT_EQ(&button, glow->parent());
        EXPECT_EQ(QRect(row.at, row.glow), glow->geometry());
    }
    QPushButton button;
    button.resize(245, 57);
    // With no pixmap given, the glow covers exactly the button's own rectangle.
    PulsingLabel* glow = AddPulsingGlow(&button);  // the big button's own glow
    EXPECT_EQ(QRect(0, 0, 245, 57), glow->geometry());
}

}  // namespace
}  // namespace ZEL
