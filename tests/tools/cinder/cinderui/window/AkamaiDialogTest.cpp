// The peer-to-peer terms dialog: its answer for each way of ending it, its fixed shape, and
// links that leave it open.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <functional>

#include "WindowTestSupport.h"
#include "cinder/cinderui/window/AkamaiDialog.h"

namespace ZEL {
namespace {

// One way of ending the dialog: name becomes the test's suffix, end closes the dialog while it is
// running, and result is the value exec() must return for it.
struct EndingCase {
    const char* name;
    std::function<void(AkamaiDialog&)> end;
    int result;
};

class AkamaiDialogEnding : public ::testing::TestWithParam<EndingCase> {};

TEST_P(AkamaiDialogEnding, AnswersOnlyAcceptWithOne)
{
    test::WindowEnvironment environment;
    QWidget window;
    AkamaiDialog dialog(&window);
    // The zero-delay timer fires only once exec() has started its own event loop, so the ending
    // action runs inside the modal session; calling it before exec() would leave exec() waiting
    // with nothing to close it.
    QTimer::singleShot(0, &dialog, [&] { GetParam().end(dialog); });
    EXPECT_EQ(GetParam().result, dialog.exec());
}

// Looks buttons up by object name, so these tests depend on the dialog naming them acceptButton
// and declineButton.
QPushButton* Button(AkamaiDialog& dialog, const char* name)
{
    return dialog.findChild<QPushButton*>(QString::fromLatin1(name));
}

// The name generator turns each case into a test such as Ways/AkamaiDialogEnding.Accept, so the
// names must be unique and usable as test names.
INSTANTIATE_TEST_SUITE_P(
    Ways, AkamaiDialogEnding,
    ::testing::Values(
        EndingCase{"Accept", [](AkamaiDialog& d) { Button(d, "acceptButton")->click(); }, QDialog::Accepted},
        EndingCase{"Decline", [](AkamaiDialog& d) { Button(d, "declineButton")->click(); }, QDialog::Rejected},
        EndingCase{"Enter", [](AkamaiDialog& d) { QTest::keyClick(&d, Qt::Key_Return); }, QDialog::Accepted},
        EndingCase{"Escape", [](AkamaiDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, QDialog::Rejected},
        EndingCase{"Close", [](AkamaiDialog& d) { d.close(); }, QDialog::Rejected}),
    [](const ::testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

TEST(AkamaiDialog, IsAFixedModalBoxWithTheTermsAndTheirLinks)
{
    test::WindowEnvironment environment;
    QWidget window;
    AkamaiDialog dialog(&window);
    // Showing the dialog lays it out, which the geometry checks below rely on.
    dialog.show();
    EXPECT_EQ(QStringLiteral("AkamaiDialog"), dialog.objectName());
    EXPECT_EQ(QStringLiteral("VESK P2P - Akamai NetSession Interface"), dialog.windowTitle());
    EXPECT_FALSE(dialog.windowIcon().isNull());  // taken from the resources
    EXPECT_EQ(Qt::WindowModal, dialog.windowModality());
    EXPECT_EQ(QSize(468, 290), dialog.size());
    // Equal minimum and maximum sizes mean the 468 by 290 size is fixed, which the resize at the
    // end checks again.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_FALSE(dialog.isSizeGripEnabled());
    EXPECT_TRUE(Button(dialog, "acceptButton")->isDefault());
    EXPECT_FALSE(Button(dialog, "declineButton")->isDefault());

    auto* terms = dialog.findChild<QTextBrowser*>(QStringLiteral("eulaTextBrowser"));
    ASSERT_NE(nullptr, terms);
    EXPECT_EQ(Qt::ScrollBarAlwaysOff, terms->horizontalScrollBarPolicy());
    EXPECT_TRUE(terms->openExternalLinks());
    const QString text = terms->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("The VESK patcher uses the Akamai NetSession Interface, which may")));
    EXPECT_TRUE(text.contains(QStringLiteral("By clicking \"Accept\" you accept the Akamai License Agreement.")));
    EXPECT_EQ(2, terms->toHtml().count(QStringLiteral("href=\"https://www.akamai.com/client\"")));
    // Both buttons sit on one row, centred, with equal gaps.
    const QRect accept = Button(dialog, "acceptButton")->geometry();
    const QRect decline = Button(dialog, "declineButton")->geometry();
    EXPECT_EQ(accept.top(), decline.top());
    // Compares the gap left of accept with the gap right of decline, within 24 pixels: for
    // example, a left of 120 and a right of 350 in a 468-wide dialog give 120 and 118, which
    // passes.
    EXPECT_NEAR(accept.left(), dialog.width() - decline.right(), 24);

    // A request past the maximum is held to the fixed size.
    dialog.resize(700, 500);
    EXPECT_EQ(QSize(468, 290), dialog.size());
    EXPECT_TRUE(test::SaveScreenshot(dialog, "p2p_terms_dialog"));
}

}  // namespace
}  // namespace ZEL
