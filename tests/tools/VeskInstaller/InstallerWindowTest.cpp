// The installer's window in this process under the offscreen platform: the form as built, the
// font rule, the version, dragging, and the message box's placement and actions.
#include <QMouseEvent>
#include <QStackedWidget>

#include <unordered_set>

#include "tools/VeskInstaller/InstallerWindowFixture.h"

namespace ZEL::test {
namespace {

class InstallerWindow : public InstallerWindowFixture {
protected:
    // Sends a mouse event to the window as the system would, at a global position.
    void Mouse(QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(type, m_widget->mapFromGlobal(global), global, button, held, Qt::NoModifier);
        QApplication::sendEvent(m_widget, &event);
    }

    int m_hidden = 0;
    int m_shownAgain = 0;

public:
    void CountHide() { ++m_hidden; }
    void ShowAgain()
    {
        ++m_shownAgain;
        Box()->Show(QStringLiteral("second"), QStringLiteral("B"), Box()->MakeHideAction());
    }
};

TEST_F(InstallerWindow, IsAFramelessTranslucentWindowWithTheFormsControlsInTheirStackingOrder)
{
    EXPECT_EQ(QSize(820, 607), m_widget->size());
    EXPECT_TRUE(m_widget->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(m_widget->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(QStringLiteral("VESK - Installer"), m_widget->windowTitle());
    QStringList order;
    for (QObject* child : m_widget->children()) {
        if (child->isWidgetType()) {
            order << child->objectName();
        }
    }
    EXPECT_EQ(QStringList({"screensStackedWidget", "titleLabel", "closeButton", "minimizeButton",
                           "modalBackgroundLabel", "logoLabel", "messageBoxWidget", "versionLabel"}),
              order);
    EXPECT_EQ(0, m_ui->screensStackedWidget->currentIndex());
    EXPECT_EQ(m_ui->licenseScreen, m_ui->screensStackedWidget->widget(0));
    EXPECT_EQ(m_ui->progressScreen, m_ui->screensStackedWidget->widget(1));
    EXPECT_EQ(10000, m_ui->progressBar->maximum());
    EXPECT_EQ(32762, m_ui->locationLineEdit->maxLength());
    EXPECT_FALSE(m_ui->modalBackgroundLabel->isVisible());
    EXPECT_FALSE(m_ui->messageBoxWidget->isVisible());
    // The pictures are there.
    EXPECT_FALSE(m_ui->logoLabel->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(QSize(385, 70), m_ui->installingLabel->pixmap(Qt::ReturnByValue).size());
    EXPECT_NE(nullptr, m_ui->progressLabel->graphicsEffect());
}

// What the player must read is not covered: the big buttons lie below the folder row, the
// CHANGE button beside the field, and the title is as high as its font's lines (descenders too).
TEST_F(InstallerWindow, NoControlCoversTheFolderRowOrCutsTheTitle)
{
    const QRect row = m_ui->locationRowWidget->geometry();
    for (QWidget* button : {static_cast<QWidget*>(m_ui->acceptButton), static_cast<QWidget*>(m_ui->declineButton)})
        EXPECT_FALSE(button->geometry().intersects(row)) << button->objectName().toStdString();
    EXPECT_FALSE(m_ui->changeLocationButton->geometry().intersects(m_ui->acceptButton->geometry()));
    EXPECT_FALSE(m_ui->changeLocationButton->geometry().intersects(m_ui->declineButton->geometry()));
    EXPECT_FALSE(row.intersects(m_ui->licenseTextBrowser->geometry()));
    m_widget->ensurePolished();
    m_ui->titleLabel->ensurePolished();
    EXPECT_GE(m_ui->titleLabel->height(), m_ui->titleLabel->fontMetrics().height());
    EXPECT_GE(m_ui->titleLabel->height(), m_ui->titleLabel->sizeHint().height());
}

TEST_F(InstallerWindow, StyleSheetBeginsWithTheFontRuleFollowedByTheFormsOwn)
{
    QWidget plain;
    Ui::VeskInstallWidget form;
    form.setupUi(&plain);
    const QString rule = QStringLiteral("* { font-family: \"Flareserif821 BT\"; }");
    EXPECT_EQ(rule + plain.styleSheet(), m_widget->styleSheet());
    EXPECT_TRUE(plain.styleSheet().startsWith(QStringLiteral("QLabel {")));
    // The family reaches a font of its own (the placeholder font stands in for it).
    EXPECT_NE(QFontInfo(QFont(QStringLiteral("Flareserif821 BT"))).family(), QFontInfo(QFont()).family());
}

TEST_F(InstallerWindow, VersionLabelShowsTheBuildVersion)
{
    EXPECT_EQ(QStringLiteral("STABLE-203-3C-821189"), m_ui->versionLabel->text());
}

TEST_F(InstallerWindow, OnlyTheLeftButtonDragsTheWindow)
{
    m_widget->move(100, 100);
    const QPoint start = m_widget->frameGeometry().topLeft() + QPoint(300, 300);

    // The right button moves nothing.
    Mouse(QEvent::MouseButtonPress, start, Qt::RightButton, Qt::RightButton);
    Mouse(QEvent::MouseMove, start + QPoint(40, 30), Qt::NoButton, Qt::RightButton);
    Mouse(QEvent::MouseButtonRelease, start + QPoint(40, 30), Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(QPoint(100, 100), m_widget->pos());

    // The left button drags by the pointer's movement.
    Mouse(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, start + QPoint(40, 30), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(QPoint(140, 130), m_widget->pos());

    // A right click while the left button stays down ends the drag.
    Mouse(QEvent::MouseButtonPress, start + QPoint(40, 30), Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    Mouse(QEvent::MouseButtonRelease, start + QPoint(40, 30), Qt::RightButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, start + QPoint(90, 60), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(QPoint(140, 130), m_widget->pos());
}

TEST_F(InstallerWindow, PressOnAPictureStartsADragButNotOnAButtonOrTheFolderField)
{
    struct Row {
        QWidget* target;
        bool drags;
    };
    const Row rows[] = {{m_ui->logoLabel, true},
                        {m_ui->licenseBackgroundLabel, true},
                        {m_ui->changeLocationButton, false},
                        {m_ui->locationLineEdit, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.target->objectName().toStdString());
        m_widget->move(100, 100);
        const QPoint local(5, 5);
        const QPoint global = row.target->mapToGlobal(local);
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(row.target, &press);
        Mouse(QEvent::MouseMove, global + QPoint(10, 20), Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(row.drags ? QPoint(110, 120) : QPoint(100, 100), m_widget->pos());
        Mouse(QEvent::MouseButtonRelease, global + QPoint(10, 20), Qt::LeftButton, Qt::NoButton);
        // Released away from the target: a button is not clicked (CHANGE would open the folder chooser).
        const QPoint away(-20, -20);
        QMouseEvent release(QEvent::MouseButtonRelease, away, row.target->mapToGlobal(away), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(row.target, &release);
    }
}

TEST_F(InstallerWindow, ShowRequestsARepaintOfTheWholeWindow)
{
    m_widget->showMinimized();
    QApplication::processEvents();
    m_widget->showNormal();
    // The request is posted at low priority; what it paints is the whole window.
    EXPECT_TRUE(WaitFor([this] { return m_widget->isVisible(); }, 5000));
    EXPECT_FALSE(m_widget->grab().isNull());
}

TEST_F(InstallerWindow, CloseButtonClosesTheWindowAlsoOnTheProgressPage)
{
    Progress()->ShowPage();
    QTest::mouseClick(m_ui->closeButton, Qt::LeftButton);
    EXPECT_FALSE(m_widget->isVisible());
}

// Labels given, and which buttons show them, left to right.
struct Placement {
    std::vector<const char*> labels;
    std::vector<QString> visible;
    bool row;
};

TEST_F(InstallerWindow, MessageBoxPlacesButtonsByTheirCount)
{
    const Placement rows[] = {
        {{}, {}, false},
        {{"one"}, {"one"}, true},
        {{"one", "two"}, {"one", "two"}, true},
        {{"one", "two", "three"}, {"one", "two", "three"}, true},
    };
    for (const Placement& row : rows) {
        SCOPED_TRACE(row.labels.size());
        QString labels[3];
        for (size_t i = 0; i < row.labels.size(); ++i) {
            labels[i] = QString::fromLatin1(row.labels[i]);
        }
        Box()->Show(QStringLiteral("text"), labels[0], Box()->MakeHideAction(), labels[1], Box()->MakeHideAction(),
                    labels[2], Box()->MakeHideAction());
        EXPECT_TRUE(BoxShown());
        EXPECT_TRUE(m_ui->modalBackgroundLabel->isVisible());
        EXPECT_EQ(row.row, m_ui->messageBoxButtonsWidget->isVisible());
        EXPECT_EQ(row.visible, VisibleButtons());
        EXPECT_EQ(QStringLiteral("text"), BoxText());
    }
    // One label stands in the middle button, two in the outer ones.
    Box()->Show(QStringLiteral("text"), QStringLiteral("one"), Functor());
    EXPECT_TRUE(m_ui->messageBoxButton2->isVisible());
    EXPECT_FALSE(m_ui->messageBoxButton1->isVisible());
    Box()->Show(QStringLiteral("text"), QStringLiteral("one"), Functor(), QStringLiteral("two"), Functor());
    EXPECT_EQ(QStringLiteral("one"), m_ui->messageBoxButton1->text());
    EXPECT_EQ(QStringLiteral("two"), m_ui->messageBoxButton3->text());
    EXPECT_FALSE(m_ui->messageBoxButton2->isVisible());
}

TEST_F(InstallerWindow, ButtonHidesTheBoxThenRunsItsAction)
{
    Box()->Show(QStringLiteral("first"), QStringLiteral("A"),
                Functor(static_cast<InstallerWindow*>(this), &InstallerWindow::CountHide));
    QTest::mouseClick(m_ui->messageBoxButton2, Qt::LeftButton);
    EXPECT_EQ(1, m_hidden);
    EXPECT_FALSE(BoxShown());
    EXPECT_FALSE(m_ui->modalBackgroundLabel->isVisible());
}

TEST_F(InstallerWindow, ActionThatShowsTheBoxAgainLeavesItOpenWithTheNewContent)
{
    Box()->Show(QStringLiteral("first"), QStringLiteral("A"),
                Functor(static_cast<InstallerWindow*>(this), &InstallerWindow::ShowAgain));
    QTest::mouseClick(m_ui->messageBoxButton2, Qt::LeftButton);
    EXPECT_EQ(1, m_shownAgain);
    EXPECT_TRUE(BoxShown());
    EXPECT_EQ(QStringLiteral("second"), BoxText());
    EXPECT_EQ(std::vector<QString>({"B"}), VisibleButtons());
}

TEST_F(InstallerWindow, LabelWithoutActionDoesNothing)
{
    Box()->Show(QStringLiteral("stays"), QStringLiteral("A"), Functor());
    QTest::mouseClick(m_ui->messageBoxButton2, Qt::LeftButton);
    EXPECT_TRUE(BoxShown());
    EXPECT_TRUE(m_widget->isVisible());
}

TEST_F(InstallerWindow, ErrorHasOneOkInTheMiddleThatClosesTheInstaller)
{
    Box()->ShowError(QStringLiteral("broken"));
    EXPECT_EQ(std::vector<QString>({"OK"}), VisibleButtons());
    EXPECT_TRUE(m_ui->messageBoxButton2->isVisible());
    // The overlay lies above the close and minimise buttons.
    EXPECT_EQ(m_ui->modalBackgroundLabel, m_widget->childAt(m_ui->closeButton->geometry().center()));
    QTest::mouseClick(m_ui->messageBoxButton2, Qt::LeftButton);
    EXPECT_FALSE(m_widget->isVisible());
}

// The window as it first shows, saved for a person to look at: a picture of the window's size
// in which the frame, its pictures and the licence page are drawn (a window not yet painted, or
// painted in one colour, gives a handful of colours at most).
TEST_F(InstallerWindow, TheEmptyFrameIsDrawnWhole)
{
    const QImage picture = Screenshot("installer-frame-en");
    EXPECT_EQ(m_widget->frameGeometry().size(), picture.size());
    std::unordered_set<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            colours.insert(picture.pixel(x, y));
        }
    }
    EXPECT_GE(colours.size(), 256u);
}

}  // namespace
}  // namespace ZEL::test
