// The balloons: shown once per key, one at a time in queue order, promoted and dismissed, placed
// against their anchor, and a screenshot of one.
#include "cinder/cinderui/window/VeskTooltip.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include "WindowTestSupport.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "cinder/cinderui/window/VeskTooltipLabel.h"
#include "cinder/net/SettingsPaths.h"

namespace ZEL {
namespace {

class VeskTooltipTest : public testing::Test {
protected:
    void SetUp() override
    {
        InitWindowResources();
        m_window.resize(800, 600);
        m_first.setParent(&m_window);
        m_first.setGeometry(300, 400, 120, 30);
        m_second.setParent(&m_window);
        m_second.setGeometry(600, 200, 100, 40);
        m_window.show();
    }
    VeskTooltip* Tips() { return VeskTooltip::Instance(); }
    static void DeliverDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    test::WindowEnvironment m_environment;
    QWidget m_window;
    QPushButton m_first{QStringLiteral("first")};
    QPushButton m_second{QStringLiteral("second")};
};

TEST_F(VeskTooltipTest, NothingBeforeLoadAndAKeyOnlyOnce)
{
    EXPECT_EQ(0, Tips()->Show(QString(), QStringLiteral("early"), &m_first, 5, 1));
    QSettings(PatcherConfigPath(), QSettings::IniFormat).setValue("Tooltips/RegionSelectionTip", true);
    Tips()->Load(&m_window);
    EXPECT_EQ(0, Tips()->Show(QStringLiteral("RegionSelectionTip"), QStringLiteral("region"), &m_first, 5, 1));
    const int id = Tips()->Show(QStringLiteral("StreamingPlayTip"), QStringLiteral("play"), &m_first, 5, 1);
    EXPECT_GT(id, 0);
    // Written as soon as it is on screen.
    EXPECT_TRUE(QSettings(PatcherConfigPath(), QSettings::IniFormat).value("Tooltips/StreamingPlayTip").toBool());
    EXPECT_EQ(0, Tips()->Show(QStringLiteral("StreamingPlayTip"), QStringLiteral("play"), &m_first, 5, 1));
    // Balloons without a key come any number of times and are never written.
    EXPECT_GT(Tips()->Show(QString(), QStringLiteral("error"), &m_first, 5, 1), id);
    EXPECT_GT(Tips()->Show(QString(), QStringLiteral("error"), &m_first, 5, 1), id);
    QSettings settings(PatcherConfigPath(), QSettings::IniFormat);
    settings.beginGroup("Tooltips");
    EXPECT_EQ(QStringList({"RegionSelectionTip", "StreamingPlayTip"}), settings.childKeys());
}

TEST_F(VeskTooltipTest, OneAtATimeInQueueOrder)
{
    Tips()->Load(&m_window);
    const int a = Tips()->Show(QString(), QStringLiteral("a"), &m_first, 5, 1);
    const int b = Tips()->Show(QString(), QStringLiteral("b"), &m_second, 3, 7);
    ASSERT_EQ(2, Tips()->Queue().size());
    VeskTooltipLabel* first = Tips()->Queue()[0];
    VeskTooltipLabel* second = Tips()->Queue()[1];
    EXPECT_EQ(a, first->Id());
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->isVisible());

    QTest::mouseClick(first, Qt::LeftButton);  // clicked away: the next comes up
    ASSERT_EQ(1, Tips()->Queue().size());
    EXPECT_EQ(b, Tips()->Queue()[0]->Id());
    EXPECT_TRUE(second->isVisible());
    DeliverDeferredDeletes();

    // A balloon whose anchor is hidden waits; the next one with a visible anchor is shown.
    m_second.hide();
    EXPECT_FALSE(second->isVisible());
    const int c = Tips()->Show(QString(), QStringLiteral("c"), &m_first, 5, 1);
    EXPECT_EQ(c, Tips()->Queue()[0]->Id());
    EXPECT_TRUE(Tips()->Queue()[0]->isVisible());
    m_second.show();
    Tips()->Dismiss(c);  // the screen stays empty until the next ShowNext
    ASSERT_EQ(1, Tips()->Queue().size());
    EXPECT_FALSE(second->isVisible());
    Tips()->ShowNextIfLoaded();
    EXPECT_TRUE(second->isVisible());
    DeliverDeferredDeletes();
}

TEST_F(VeskTooltipTest, PromoteBringsAQueuedBalloonToTheFront)
{
    Tips()->Load(&m_window);
    const int a = Tips()->Show(QString(), QStringLiteral("a"), &m_first, 5, 1);
    const int b = Tips()->Show(QString(), QStringLiteral("b"), &m_second, 5, 1);
    Tips()->Promote(a);     // already in front
    Tips()->Promote(4711);  // not queued
    EXPECT_EQ(a, Tips()->Queue()[0]->Id());
    Tips()->Promote(b);
    ASSERT_EQ(2, Tips()->Queue().size());
    EXPECT_EQ(b, Tips()->Queue()[0]->Id());
    EXPECT_TRUE(Tips()->Queue()[0]->isVisible());
    EXPECT_FALSE(Tips()->Queue()[1]->isVisible());
}

TEST_F(VeskTooltipTest, BalloonsSitAgainstTheirAnchor)
{
    Tips()->Load(&m_window);
    Tips()->Show(QString(), QStringLiteral("Choose your region to find the right servers."), &m_first, 5, 1);
    Tips()->Show(QString(), QStringLiteral("to the left"), &m_second, 3, 7);
    VeskTooltipLabel* above = Tips()->Queue()[0];
    VeskTooltipLabel* left = Tips()->Queue()[1];
    // Position 5, anchor point 1: the bottom edge on the anchor's top edge, centred.
    EXPECT_EQ(m_first.y(), above->geometry().bottom() + 1);
    EXPECT_EQ(m_first.x() + m_first.width() / 2, above->x() + above->width() / 2);
    // Position 3, anchor point 7: the right edge on the anchor's left edge, level with its middle.
    EXPECT_EQ(m_second.x(), left->geometry().right() + 1);
    EXPECT_EQ(m_second.y() + m_second.height() / 2, left->y() + left->height() / 2);

    // The pointer sits at the middle of the frame's bottom border, one pixel up.
    EXPECT_TRUE(test::SaveScreenshot(m_window, "balloon"));
    const QRect frame = above->Frame()->geometry();
    const QRect pointer = above->Pointer()->geometry();
    EXPECT_EQ(QSize(35, 35), pointer.size());
    EXPECT_EQ(frame.x() + frame.width() / 2 - 17, pointer.x());
    EXPECT_EQ(frame.y() + frame.height() - 1 - 17, pointer.y());
}

// A line feed of the text starts a new line in the balloon, in plain and in rich text (the region
// balloon's text is rich: its names are bold), however wide the balloon.
TEST_F(VeskTooltipTest, ALineFeedStartsANewLine)
{
    Tips()->Load(&m_window);
    for (const char* text : {"You are in Europe.\nChange it on the SETTINGS screen.",
                             "You are in <b>Europe</b>.\nChange it on the <b>SETTINGS</b> screen."}) {
        const int id = Tips()->Show(QString(), QString::fromUtf8(text), &m_first, 5, 1, QPoint(0, 0), 700);
        ASSERT_EQ(id, Tips()->Queue()[0]->Id());
        QLabel* label = Tips()->Queue()[0]->Frame()->findChild<QLabel*>();
        ASSERT_NE(nullptr, label);
        EXPECT_EQ(2, label->height() / label->fontMetrics().lineSpacing()) << text;
        Tips()->Dismiss(id);
        DeliverDeferredDeletes();
    }
}

TEST_F(VeskTooltipTest, HidingTheAnchorHidesItsBalloon)
{
    Tips()->Load(&m_window);
    Tips()->Show(QString(), QStringLiteral("a"), &m_first, 5, 1);
    VeskTooltipLabel* balloon = Tips()->Queue()[0];
    ASSERT_TRUE(balloon->isVisible());
    m_first.hide();
    EXPECT_FALSE(balloon->isVisible());
    EXPECT_EQ(1, Tips()->Queue().size());
    m_first.show();
    Tips()->ShowNextIfLoaded();
    EXPECT_TRUE(balloon->isVisible());
}

}  // namespace
}  // namespace ZEL
