// The message box that tells the player the reporter itself failed, shown for real under the
// offscreen platform and grabbed to a PNG.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include "VeskErrorHandler/ui/InternalErrorBox.h"
#include "tools/VeskErrorHandler/ReporterTest.h"

namespace ZEL {
namespace {

// One application object per test, destroyed with it.
class InternalErrorBoxTest : public test::ReporterTest {
protected:
    int m_argc = 1;
    char m_name[32] = "veskerrorhandler_ui_tests";
    char* m_argv[2] = {m_name, nullptr};
    QApplication m_application{m_argc, m_argv};
};

TEST_F(InternalErrorBoxTest, ShowsTheNumberAndIsGrabbed)
{
    std::unique_ptr<QMessageBox> box(CreateInternalErrorBox(1100, 2));
    EXPECT_EQ("Error Handler", box->windowTitle());
    EXPECT_EQ(
        "The error handler encountered an internal error and cannot continue (error #1100:2). "
        "Please contact customer service.",
        box->text());
    EXPECT_EQ(QMessageBox::Critical, box->icon());
    EXPECT_EQ(QMessageBox::Ok, box->standardButtons());
    EXPECT_EQ(nullptr, box->parentWidget());

    box->show();
    QApplication::processEvents();
    const std::filesystem::path folder = ZEL_SCREENSHOT_FOLDER;
    std::filesystem::create_directories(folder);
    const QPixmap shot = box->grab();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QString::fromStdString((folder / "internal_error_box.png").string())));
    // The whole text fits: the label is as wide as its text needs.
    const QLabel* label = box->findChild<QLabel*>("qt_msgbox_label");
    ASSERT_NE(nullptr, label);
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
}

TEST_F(InternalErrorBoxTest, ShowingCountsTheErrorAndWaitsForTheButton)
{
    bool pressed = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box != nullptr && box->button(QMessageBox::Ok) != nullptr) {
            pressed = true;
            box->button(QMessageBox::Ok)->click();
        }
    });
    ShowInternalError(2000, 120);
    EXPECT_TRUE(pressed);
    EXPECT_EQ((std::map<std::string, int>{{"2000_120", 1}}), Counters());
}

}  // namespace
}  // namespace ZEL
