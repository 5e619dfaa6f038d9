// Every page shape of the report flow, in English, German and French, shown for real with the
// reporter's own texts and grabbed to PNG files (<build>/screenshots/taskdialog_*.png): no text
// may be cut, no control may leave the window or cover another.
#include <filesystem>
#include <functional>

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>

#include "DialogTest.h"
#include "VeskErrorHandler/dialog/CommandLink.h"
#include "VeskErrorHandler/dialog/QtTextMeasurer.h"
#include "VeskErrorHandler/dialog/TaskDialog.h"
#include "VeskErrorHandler/dialog/TaskDialogResources.h"
#include "VeskErrorHandler/dialog/TaskDialogWindow.h"
#include "VeskErrorHandler/texts/ReportLanguage.h"
#include "VeskErrorHandler/texts/ReportTextId.h"
#include "VeskErrorHandler/texts/ReportTexts.h"

namespace ZEL {
namespace {

// The name passed into every formatted text; the expected window titles start with it.
constexpr char16_t kDisplayName[] = u"Vesk";

// A stand-in for the game's own icon.
QIcon GameIcon()
{
    // A 32-pixel icon drawn in memory, so each page gets a main icon without loading any file.
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x6A, 0x1B, 0x2A));
    painter.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    QPainterPath mark;
    mark.moveTo(7, 8);
    mark.lineTo(12, 8);
    mark.lineTo(16, 20);
    mark.lineTo(20, 8);
    mark.lineTo(25, 8);
    mark.lineTo(18, 26);
    mark.lineTo(14, 26);
    mark.closeSubpath();
    painter.setBrush(QColor(0xF2, 0xC9, 0x4C));
    painter.drawPath(mark);
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

std::u16string Text(uint16_t id)
{
    std::u16string text;
    // A missing text fails the test but still returns an empty string, so the remaining shots are
    // still shown and checked.
    EXPECT_TRUE(LoadText(id, text)) << id;
    return text;
}

// The frame every report page shares, as the report flow builds it.
TaskDialogConfig ReportPage(uint32_t flags, uint32_t commonButton, std::u16string instruction, std::u16string content)
{
    TaskDialogConfig config;
    // Texts and resources come from the reporter's own resource set, so ids resolve as they do in
    // the report flow.
    config.instance = &ReporterResources::Get();
    config.flags = flags;
    config.commonButtons = commonButton;
    config.mainIcon = TaskDialogIcon::FromHandle(GameIcon());
    config.windowTitle = LoadFormattedText(kTextWindowTitle, kDisplayName);
    config.mainInstruction = std::move(instruction);
    config.content = std::move(content);
    return config;
}

// One page to grab: name goes into the PNG file name, build makes a fresh config, and
// afterCreated, which may be null, changes the live window once it exists.
struct Shot {
    const char* name;
    std::function<TaskDialogConfig()> build;
    std::function<void(TaskDialogWindow&)> afterCreated;
};

// Puts a full bar into the error state, which the two failure pages show.
void ShowError(TaskDialogWindow& window)
{
    window.SetProgressBarPos(100);
    window.SetProgressBarState(PBST_ERROR);
}

const std::vector<Shot>& Shots()
{
    // Built once on first use; each build lambda makes a new config, so every language run starts
    // from unchanged pages.
    static const std::vector<Shot> shots = {
        {"gathering",
         [] {
             return ReportPage(0x8E0B, TDCBF_CANCEL_BUTTON, Text(kTextGatheringInstruction),
                               Text(kTextGatheringContent));
         },
         nullptr},
        {"choice",
         [] {
             TaskDialogConfig config =
                 ReportPage(0x801B, TDCBF_CANCEL_BUTTON, LoadFormattedText(kTextChoiceInstruction, kDisplayName),
                            Text(kTextChoiceContent));
             // 1213 and 1214 are the page's own button ids; defaultButton selects which of them
             // starts focused.
             config.buttons = {{1213, Text(kTextSendReport)}, {1214, Text(kTextSkipReport)}};
             config.defaultButton = 1213;
             return config;
         },
         nullptr},
        {"choice_restart",
         [] {
             TaskDialogConfig config =
                 ReportPage(0x801B, TDCBF_CANCEL_BUTTON, LoadFormattedText(kTextChoiceInstruction, kDisplayName),
                            Text(kTextChoiceContent));
             config.buttons = {{1213, Text(kTextSendAndRestart)}, {1214, Text(kTextSendAndClose)}};
             config.defaultButton = 1213;
             return config;
         },
         nullptr},
        {"choice_debug",
         [] {
             TaskDialogConfig config =
                 ReportPage(0x801B, TDCBF_CANCEL_BUTTON, LoadFormattedText(kTextChoiceInstruction, kDisplayName),
                            Text(kTextChoiceContent));
             config.buttons = {{1213, Text(kTextSendReport)}, {1214, Text(kTextSaveReport)}, {1215, Text(kTextDebug)}};
             // On this page the third choice, 1215, is the default.
             config.defaultButton = 1215;
             return config;
         },
         nullptr},
        {"choice_overlay",
         [] {
             // The overlay texts are formatted with an overlay name, the display name and a web
             // address, so this page tests the longest content.
             TaskDialogConfig config = ReportPage(
                 0x801B, TDCBF_CANCEL_BUTTON, LoadFormattedText(kTextOverlayInstruction, u"ChatOverlay", kDisplayName),
                 LoadFormattedText(kTextOverlayContent, kDisplayName, u"ChatOverlay",
                                   u"https://support.example.com/chatoverlay"));
             config.buttons = {{1213, Text(kTextSendReport)}, {1214, Text(kTextSaveReport)}};
             config.defaultButton = 1213;
             return config;
         },
         nullptr},
        {"progress",
         [] {
             return ReportPage(0x8E1B, TDCBF_CANCEL_BUTTON, Text(kTextSendingInstruction),
                               Text(kTextSendingRestartContent));
         },
         [](TaskDialogWindow& window) {
             // Turns the marquee off and sets a fixed 45 %, so the grab shows a partly filled bar.
             window.SetMarqueeProgressBar(false, 0);
             window.SetProgressBarState(PBST_NORMAL);
             window.SetProgressBarPos(45);
         }},
        {"preparation_error",
         [] {
             return ReportPage(0x821B, TDCBF_OK_BUTTON, Text(kTextPreparationErrorInstruction),
                               LoadFormattedText(kTextPreparationErrorContent, FormatErrorNumber(2001, 5)));
         },
         ShowError},
        {"send_error",
         [] {
             TaskDialogConfig config = ReportPage(0x821B, TDCBF_CANCEL_BUTTON, Text(kTextSendErrorInstruction),
                                                  LoadFormattedText(kTextSendErrorContent, FormatErrorNumber(2005, 7)));
             config.buttons = {{1253, Text(kTextTryAgain)}, {1254, Text(kTextSendLater)}};
             config.defaultButton = 1253;
             return config;
         },
         ShowError},
        {"final_sent",
         [] { return ReportPage(0x801B, TDCBF_OK_BUTTON, Text(kTextSentInstruction), Text(kTextSentContent)); },
         nullptr},
        {"final_saved",
         [] {
             return ReportPage(0x801B, TDCBF_OK_BUTTON, Text(kTextSavedInstruction),
                               LoadFormattedText(kTextSavedContent, u"/home/player/.config/VESK/ErrorReports"));
         },
         nullptr},
    };
    return shots;
}

// Everything on the page is whole: inside the window, apart from the others, texts not cut.
void ExpectWhole(const TaskDialogWindow& window, const std::string& name)
{
    // Only visible direct children of the window are checked, so hidden items such as collapsed
    // information are skipped.
    std::vector<QWidget*> controls;
    for (QObject* child : window.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget != nullptr && widget->isVisible())
            controls.push_back(widget);
    }
    for (size_t i = 0; i < controls.size(); ++i) {
        const QRect area = controls[i]->geometry();
        // j starts after i, so each pair of controls is compared once for overlap.
        EXPECT_TRUE(window.rect().contains(area)) << name << ": a control leaves the window";
        for (size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(area.intersects(controls[j]->geometry())) << name << ": controls " << i << " and " << j;
    }
    for (QWidget* control : controls) {
        if (auto* label = qobject_cast<QLabel*>(control); label != nullptr && !label->text().isEmpty()) {
            // heightForWidth gives the height the label's text needs at its current width; a real
            // height below that means lines are cut off.
            EXPECT_LE(label->heightForWidth(label->width()), label->height())
                << name << ": text cut: " << label->text().toStdString();
        } else if (auto* link = dynamic_cast<CommandLink*>(control)) {
            const QString text = link->text();
            const int feed = text.indexOf(QLatin1Char('\n'));
            const QString title = feed < 0 ? text : text.left(feed);
            // The title's room is the link's width less 36 pixels on the left and 10 on the right,
            // the same columns the pixel scan below skips.
            const int room = link->width() - 36 - 10;
            QtTextMeasurer measurer(window.GetPage().normalFont, window.GetPage().largeFont);
            // The title is measured on one line (wrap 0) with prefix handling, so a mnemonic
            // ampersand takes no width.
            const TextSize titleSize = measurer.Measure(TaskDialogFont::Large, title.toStdU16String(), 0, true);
            EXPECT_LE(titleSize.width, room) << name << ": link title cut";
            // Nothing is drawn in the bottom rows, where a note too big for the link would be cut.
            const QImage image = link->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            // Scans the bottom four rows; any pixel other than white or the link's hover and focus
            // pens is drawn text reaching the edge.
            for (int y = image.height() - 4; y < image.height(); ++y) {
                for (int x = 36; x < image.width() - 10; ++x) {
                    const QRgb pixel = image.pixel(x, y);
                    if (pixel != 0xFFFFFFFF && pixel != CommandLink::kHoverPen && pixel != CommandLink::kFocusPen) {
                        ADD_FAILURE() << name << ": link text reaches its bottom edge at " << x << "," << y;
                        // Setting y past the end leaves both loops after the first failure, so
                        // each link reports at most once.
                        y = image.height();
                        break;
                    }
                }
            }
            if (feed >= 0) {
                const TextSize note =
                    measurer.Measure(TaskDialogFont::Normal, text.mid(feed + 1).toStdU16String(), room, false);
                // Title height, 15 pixels, and the note wrapped at the same room must together fit
                // inside the link's height.
                EXPECT_LE(titleSize.height + 15 + note.height, link->height()) << name << ": link note cut";
            }
        } else if (auto* button = qobject_cast<QPushButton*>(control)) {
            QFontMetrics metrics(button->font());
            // Ampersands are removed before measuring because they mark mnemonics and are not
            // drawn; at least 12 pixels of padding must remain.
            const int textWidth = metrics.horizontalAdvance(QString(button->text()).remove(QLatin1Char('&')));
            EXPECT_LE(textWidth + 12, button->width()) << name << ": button text cut";
        }
    }
}

class ReportPagesScreenshotTest : public test::DialogTest, public testing::WithParamInterface<const char*> {};

TEST_P(ReportPagesScreenshotTest, EveryPageShapeIsWholeAndGrabbed)
{
    const std::string language = GetParam();
    // The parameter is the language name; if Apply fails, none of the pages below would be in that
    // language, so the test stops.
    ASSERT_TRUE(ReportLanguage::Apply(QString::fromLatin1(language.c_str()).toStdU16String()));
    const std::filesystem::path folder = ZEL_SCREENSHOT_FOLDER;
    std::filesystem::create_directories(folder);

    for (const Shot& shot : Shots()) {
        SCOPED_TRACE(shot.name);
        test::CallbackRecorder recorder;
        TaskDialogConfig config = shot.build();
        recorder.Attach(config);
        bool grabbed = false;
        QString title;
        // Only TDN_CREATED is acted on: the window exists then, but the checks are posted so they
        // run once the dialog's own event loop is going.
        recorder.SetHandler([&](TaskDialogWindow& window, uint32_t code, uintptr_t) {
            if (code != TDN_CREATED)
                return S_OK;
            if (shot.afterCreated)
                shot.afterCreated(window);
            // The window is the context, so the posted check is dropped if the window is already
            // gone; title, grabbed and folder are captured by reference and stay alive until
            // TaskDialogIndirect returns.
            Post(&window, [&, page = &window] {
                title = page->windowTitle();
                ExpectWhole(*page, shot.name);
                const QPixmap pixels = page->grab();
                const std::string file = "taskdialog_" + language + "_" + shot.name + ".png";
                grabbed = !pixels.isNull() && pixels.save(QString::fromStdString((folder / file).string()));
                // Cancel ends the dialog; every shot expects IDCANCEL back, even the pages whose
                // only common button is OK.
                page->ClickButton(IDCANCEL);
            });
            return S_OK;
        });
        int button = 0;
        // Blocks in the dialog's loop until the posted check clicks Cancel; if it never does, the
        // fixture's watchdog ends the dialog after a minute.
        ASSERT_EQ(S_OK, TaskDialogIndirect(config, &button, nullptr, nullptr));
        EXPECT_EQ(IDCANCEL, button);
        EXPECT_TRUE(grabbed);
        // The window title is kTextWindowTitle formatted with the display name in each language.
        const QString expected = language == "German"   ? QStringLiteral("Vesk - Fehlerverwaltung")
                                 : language == "French" ? QStringLiteral("Vesk - Gestionnaire d'erreurs")
                                                        : QStringLiteral("Vesk - Error Handler");
        EXPECT_EQ(expected, title);
    }
}

// The whole page set runs once per language, and each run writes its own PNG files.
INSTANTIATE_TEST_SUITE_P(Languages, ReportPagesScreenshotTest, testing::Values("English", "German", "French"));

}  // namespace
}  // namespace ZEL
