/*
 * Renders the updater's progress dialog and message boxes into PNG files, one per screen and per
 * language. Each test builds its widgets and hands them to the fixture's Save. Save shows the
 * widget, waits through the event loop until it is visible, grabs its pixels, checks the image
 * size and writes the file. SetUp must create the shared Qt application before any widget is
 * built.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTranslator>

#include <filesystem>
#include <memory>
#include <string>

#include "UpdraftTestApp.h"
#include "cinder/updraft/updater/MessageBoxes.h"
#include "cinder/updraft/updater/ProgressDialog.h"
#include "cinder/updraft/updater/UpdaterTexts.h"

namespace ZEL {
namespace {

// Every screen of the updater as a PNG under <build>/screenshots/updraft, for a person to look
// at; the test checks that each was drawn at a sensible size.
class UpdraftScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::TestApplication();
        std::filesystem::create_directories(m_folder);
    }

    void Save(QWidget& widget, const std::string& name)
    {
        widget.show();
        // show() alone does not make the widget visible at once, so events run until it is, for at
        // most the helper's default of 120 seconds, before the grab.
        test::RunEventsUntil([&] { return widget.isVisible(); });
        const QImage image = widget.grab().toImage();
        // Lower bounds only: a widget that failed to lay out comes out tiny, and 150 by 20 pixels
        // catches that without fixing an exact size.
        EXPECT_GT(image.width(), 150) << name;
        EXPECT_GT(image.height(), 20) << name;
        EXPECT_TRUE(image.save(QString::fromStdString(m_folder + "/" + name + ".png"))) << name;
        widget.hide();
    }

    // Joined by string-literal concatenation with the build's folder macro; SetUp creates it and
    // its parents before any save.
    std::string m_folder = ZEL_SCREENSHOT_FOLDER "/updraft";
};

TEST_F(UpdraftScreenshotTest, DialogInEachLanguage)
{
    const std::pair<UpdaterLanguage, const char*> languages[] = {
        {UpdaterLanguage::kEnglish, "dialog-en"},
        {UpdaterLanguage::kGerman, "dialog-de"},
        {UpdaterLanguage::kFrench, "dialog-fr"},
    };
    for (const auto& [language, name] : languages) {
        // The dialog is never started here, so no download runs and the always-true opener is not
        // reached.
        ProgressDialog dialog(UpdaterConfig{}, language, nullptr, [](const std::string&) { return true; });
        // A nonzero position makes the screenshot show the bar partly drawn.
        dialog.ProgressBar()->setValue(4200);
        Save(dialog, name);
    }
}

TEST_F(UpdraftScreenshotTest, EachMessageBox)
{
    struct Box {
        const char* name;
        QMessageBox::Icon icon;
        QString caption;
        QString text;
        QMessageBox::StandardButtons buttons;
    };
    // Each row holds the icon, caption, text and buttons for one case; the failed-download text
    // gets a sample code and status appended.
    const Box boxes[] = {
        {"box-no-permission", QMessageBox::Critical, LoadResString(kDownloadFailedText),
         LoadResString(kNoPermissionText), QMessageBox::Ok},
        {"box-download-failed", QMessageBox::Critical, LoadResString(kDownloadFailedText),
         LoadResString(kDownloadFailedText) + QStringLiteral(" Code #0 HTTP #404"), QMessageBox::Ok},
        {"box-cancel-question", QMessageBox::NoIcon, LoadResString(kCancelQuestionText),
         LoadResString(kCancelQuestionText), QMessageBox::Yes | QMessageBox::No},
        {"box-launch-failed", QMessageBox::Critical, LoadResString(kUpdateFailedText), LoadResString(kLaunchFailedText),
         QMessageBox::Ok},
        {"box-signature", QMessageBox::Warning, LoadResString(kUpdateFailedText), SignatureNoticeText(256, QString()),
         QMessageBox::Ok},
        {"box-signature-weak-digest", QMessageBox::Warning, LoadResString(kUpdateFailedText),
         SignatureNoticeText(8, QStringLiteral("The signature's file digest is MD5; only SHA-256 and stronger are "
                                               "accepted.")),
         QMessageBox::Ok},
    };
    for (const Box& box : boxes) {
        // The caller owns the box Make returns; unique_ptr deletes it at the end of the iteration.
        std::unique_ptr<QMessageBox> widget(
            QtMessageBoxes::Make(nullptr, box.icon, box.caption, box.text, box.buttons));
        Save(*widget, box.name);
    }
}

// The cancel question in each language, with Qt's own catalogue of that language installed as
// the program installs it: its Yes and No buttons speak the player's language too.
TEST_F(UpdraftScreenshotTest, CancelQuestionInEachLanguage)
{
    const struct {
        UpdaterLanguage language;
        const char* name;
        const char* yes;
        const char* no;
    } rows[] = {
        {UpdaterLanguage::kEnglish, "box-cancel-question-en", "&Yes", "&No"},
        {UpdaterLanguage::kGerman, "box-cancel-question-de", "&Ja", "&Nein"},
        {UpdaterLanguage::kFrench, "box-cancel-question-fr", "&Oui", "&Non"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Declared before the box, so it stays installed until after the box is built and saved;
        // for English nothing is installed and null comes back.
        const std::unique_ptr<QTranslator> translator = InstallQtTranslation(row.language);
        EXPECT_EQ(row.language != UpdaterLanguage::kEnglish, translator != nullptr);
        ProgressDialog dialog(UpdaterConfig{}, row.language, nullptr, [](const std::string&) { return true; });
        const QString question = LoadResString(kCancelQuestionText, row.language);
        std::unique_ptr<QMessageBox> box(
            QtMessageBoxes::Make(&dialog, QMessageBox::NoIcon, question, question, QMessageBox::Yes | QMessageBox::No));
        ASSERT_NE(nullptr, box->button(QMessageBox::Yes));
        // The expected texts keep the ampersand that marks the shortcut letter in Qt button texts.
        EXPECT_EQ(row.yes, box->button(QMessageBox::Yes)->text().toStdString());
        EXPECT_EQ(row.no, box->button(QMessageBox::No)->text().toStdString());
        Save(*box, row.name);
    }
}

}  // namespace
}  // namespace ZEL
