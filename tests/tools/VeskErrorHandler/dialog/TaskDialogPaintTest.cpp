// The painting of a page rendered offscreen to an image: the white and grey areas and their
// separator lines, and the command links idle, under the mouse and pressed.
#include <filesystem>

#include <QAbstractButton>
#include <QEvent>
#include <QImage>
#include <QPixmap>

#include "DialogTest.h"
#include "VeskErrorHandler/dialog/CommandLink.h"
#include "VeskErrorHandler/dialog/TaskDialog.h"
#include "VeskErrorHandler/dialog/TaskDialogIcons.h"
#include "VeskErrorHandler/dialog/TaskDialogWindow.h"

namespace ZEL {
namespace {

// Exact colours compared against pixels of an ARGB32 grab: kWhite for the upper area, kGrey for
// the areas below a separator, and kLine for the separator rows themselves.
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kGrey = 0xFFF0F0F0;
constexpr QRgb kLine = 0xFFE9E9E9;

// Builds windows from prepared pages and reads pixels of their offscreen renders; Page comes from
// test::DialogTest.
class TaskDialogPaintTest : public test::DialogTest {
protected:
    // Prepares the configuration into a fresh page through the TaskDialog singleton, then builds a
    // window that uses the singleton's current animation setting. A failed Prepare is only an
    // EXPECT failure, so the window is still built from whatever the page holds.
    std::unique_ptr<TaskDialogWindow> Window(const TaskDialogConfig& config)
    {
        TaskDialogPage page;
        EXPECT_EQ(S_OK, TaskDialog::Instance().Prepare(config, page));
        return std::make_unique<TaskDialogWindow>(page, false, TaskDialog::Instance().IsAnimationAllowed());
    }

    // Writes the widget's grab into the screenshot folder, creating the folder and its parents
    // first. A failed save is a non-fatal expectation, so the test goes on.
    static void Save(QWidget& widget, const std::string& name)
    {
        const std::filesystem::path folder = ZEL_SCREENSHOT_FOLDER;
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(widget.grab().save(QString::fromStdString((folder / name).string())));
    }

    // Converting to Format_ARGB32 makes pixel() return alpha and RGB in the same layout as the
    // QRgb constants, so every comparison is an exact match.
    static QImage Render(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32); }

    // The colour of each row at the left margin, where no control lies.
    static std::vector<QRgb> Column(const QImage& image)
    {
        // Holds one entry per row, so column[y] is the colour of row y and the vector is as long
        // as the image is high.
        std::vector<QRgb> column;
        for (int y = 0; y < image.height(); ++y)
            column.push_back(image.pixel(2, y));
        return column;
    }

    // Only pixels exactly equal to colour are counted, and blended pixels of any other value are
    // skipped. The tests therefore check for > 0 or == 0, never for a total.
    static int CountColour(const QImage& image, QRgb colour)
    {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                count += image.pixel(x, y) == colour ? 1 : 0;
        }
        return count;
    }
};

// A page with no buttons and no footer reports -1 for all three separators, and every row at the
// left margin must then be white.
TEST_F(TaskDialogPaintTest, WithoutAFirstSeparatorAllIsWhite)
{
    auto window = Window(Page(0, 0));
    ASSERT_EQ((std::array<int, 3>{-1, -1, -1}), window->GetSeparators());
    for (QRgb colour : Column(Render(*window)))
        ASSERT_EQ(kWhite, colour);
}

TEST_F(TaskDialogPaintTest, ButtonAndFooterAreasAreGreyBelowTheirLines)
{
    TaskDialogConfig config = Page(0, TDCBF_OK_BUTTON);
    config.footer = u"A footer";
    auto window = Window(config);
    const auto [s1, s2, s3] = window->GetSeparators();
    ASSERT_GT(s1, 0);
    // Requiring s2 > s1 + 2 leaves at least one grey row between the two lines, so the loop below
    // cannot pass with the lines touching.
    ASSERT_GT(s2, s1 + 2);
    ASSERT_EQ(-1, s3);
    const QImage image = Render(*window);
    // Separator positions are in window coordinates, so the grab must be as high as the window for
    // row y of the image to be row y of the window.
    ASSERT_EQ(window->height(), image.height());
    const std::vector<QRgb> column = Column(image);
    for (int y = 0; y < image.height(); ++y) {
        QRgb expected = kGrey;
        if (y < s1 || y == s2)
            expected = kWhite;
        else if (y == s1 || y == s2 - 1)
            expected = kLine;
        ASSERT_EQ(expected, column[y]) << "row " << y << " (separators " << s1 << ", " << s2 << ")";
    }
}

// The expanded information is placed in the footer area with no footer text. The second separator
// is then absent, and the third has the same line, white, grey pattern that s2 showed before. The
// bottom row stays grey because the information area runs to the end of the window.
TEST_F(TaskDialogPaintTest, FooterAreaInformationAddsAThirdLine)
{
    TaskDialogConfig config = Page(TDF_EXPAND_FOOTER_AREA | TDF_EXPANDED_BY_DEFAULT, TDCBF_OK_BUTTON);
    config.expandedInformation = u"Details in the footer area";
    auto window = Window(config);
    const auto [s1, s2, s3] = window->GetSeparators();
    ASSERT_GT(s1, 0);
    ASSERT_EQ(-1, s2);
    ASSERT_GT(s3, s1 + 2);
    const std::vector<QRgb> column = Column(Render(*window));
    EXPECT_EQ(kWhite, column[s1 - 1]);
    EXPECT_EQ(kLine, column[s1]);
    EXPECT_EQ(kGrey, column[s1 + 1]);
    EXPECT_EQ(kGrey, column[s3 - 2]);
    EXPECT_EQ(kLine, column[s3 - 1]);
    EXPECT_EQ(kWhite, column[s3]);
    EXPECT_EQ(kGrey, column[s3 + 1]);
    EXPECT_EQ(kGrey, column.back());
}

TEST_F(TaskDialogPaintTest, ExpandedInformationShownAtOnce)
{
    // Animation is turned off on the singleton before Window reads it, so the expando click shows
    // the information at once and isVisible holds right after the click.
    TaskDialog::Instance().SetAnimationAllowed(false);
    TaskDialogConfig config = Page(0, TDCBF_OK_BUTTON | TDCBF_CANCEL_BUTTON);
    config.mainIcon = TaskDialogIcon::FromId(TD_WARNING_ICON);
    config.expandedInformation = u"Faulting module: libexample.so\nException: SIGSEGV at 0x00007f12deadbeef";
    config.verificationText = u"&Always send reports";
    config.footerIcon = TaskDialogIcon::FromId(TD_INFORMATION_ICON);
    config.footer = u"Reports hold no personal files.";
    auto window = Window(config);
    window->show();
    Save(*window, "taskdialog_collapsed.png");
    // Clicks the expando button through its own click path, so the window toggles expansion the
    // same way a user's click would.
    qobject_cast<QAbstractButton*>(window->GetControl(window->GetLayout().expandoButtonId))->click();
    EXPECT_TRUE(window->IsExpanded());
    EXPECT_TRUE(window->GetControl(window->GetLayout().expandedInformationId)->isVisible());
    Save(*window, "taskdialog_expanded.png");
}

TEST_F(TaskDialogPaintTest, TheMainInstructionIsBlueOnWhite)
{
    auto window = Window(Page(0, TDCBF_OK_BUTTON));
    QWidget* instruction = window->GetControl(window->GetLayout().mainInstructionId);
    ASSERT_NE(nullptr, instruction);
    // Renders the label alone, so the white corner checked below belongs to the label's background
    // past its text.
    const QImage image = Render(*instruction);
    EXPECT_GT(CountColour(image, TaskDialogWindow::kMainInstruction), 0);
    EXPECT_EQ(kWhite, image.pixel(image.width() - 1, image.height() - 1));
}

// Has two command links: 1213 with only a title, and 1214 whose text after the newline is its
// note. A fatal ASSERT in SetUp keeps the test body from running with a null m_link.
class CommandLinkPaintTest : public TaskDialogPaintTest {
protected:
    void SetUp() override
    {
        TaskDialogConfig config = Page(TDF_USE_COMMAND_LINKS, TDCBF_CANCEL_BUTTON);
        config.buttons = {{1213, u"Send error report"}, {1214, u"Send later\nThe report will be sent later."}};
        m_window = Window(config);
        m_link = dynamic_cast<CommandLink*>(m_window->GetControl(1213));
        ASSERT_NE(nullptr, m_link);
    }

    void Enter()
    {
        // Sends the event synchronously, so the hover state has changed before the next check
        // reads it.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(m_link, &enter);
    }
    void Leave()
    {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(m_link, &leave);
    }
    // The middle of the top edge: the outline.
    QRgb Outline(const QImage& image) const { return image.pixel(image.width() / 2, 0); }
    // Just inside the right edge, where neither picture nor text lies.
    QRgb Inside(const QImage& image) const { return image.pixel(image.width() - 4, image.height() / 2); }

    // Owns the whole window; m_link points at a child control inside it and is valid only while
    // m_window lives.
    std::unique_ptr<TaskDialogWindow> m_window;
    CommandLink* m_link = nullptr;
};

TEST_F(CommandLinkPaintTest, IdleLinkIsWhiteWithBlueText)
{
    const QImage image = Render(*m_link);
    EXPECT_EQ(kWhite, Outline(image));
    EXPECT_EQ(kWhite, Inside(image));
    EXPECT_GT(CountColour(image, CommandLink::kText), 0);
    EXPECT_EQ(0, CountColour(image, CommandLink::kHoverText));
    // An idle link shows the plain arrow.
    EXPECT_EQ(CommandLink::Image::Arrow, m_link->GetImage());
}

TEST_F(CommandLinkPaintTest, HoveredLinkHasAGreyOutlineAndBrightText)
{
    Enter();
    EXPECT_TRUE(m_link->IsHovered());
    EXPECT_EQ(CommandLink::Image::HotArrow, m_link->GetImage());
    Save(*m_window, "taskdialog_link_hovered.png");
    // Renders again after the hover state has changed, so the link picks up the hot colours.
    QImage image = Render(*m_link);
    EXPECT_EQ(CommandLink::kHoverPen, Outline(image));
    EXPECT_EQ(kWhite, Inside(image));
    EXPECT_GT(CountColour(image, CommandLink::kHoverText), 0);
    EXPECT_EQ(0, CountColour(image, CommandLink::kText));

    // Pressed: the inside turns grey and the text goes back to its own colour.
    m_link->setDown(true);
    image = Render(*m_link);
    EXPECT_EQ(CommandLink::kHoverPen, Outline(image));
    EXPECT_EQ(CommandLink::kPressedFill, Inside(image));
    EXPECT_GT(CountColour(image, CommandLink::kText), 0);
    EXPECT_EQ(0, CountColour(image, CommandLink::kHoverText));
    // Releases the press before leaving, so the final checks see a link that is neither pressed
    // nor hovered.
    m_link->setDown(false);

    Leave();
    EXPECT_FALSE(m_link->IsHovered());
    EXPECT_EQ(CommandLink::Image::Arrow, m_link->GetImage());
    EXPECT_EQ(kWhite, Outline(Render(*m_link)));
}

TEST_F(CommandLinkPaintTest, AShieldStaysUnderTheMouse)
{
    // When elevation is required the arrow becomes a shield. Hovering keeps the shield, leaving
    // keeps it, and only clearing the requirement brings the arrow back.
    m_window->SetButtonElevationRequiredState(1213, true);
    Enter();
    EXPECT_EQ(CommandLink::Image::Shield, m_link->GetImage());
    const QImage image = Render(*m_link);
    const QImage shield = TaskDialogIcons::Draw(kIconShield, 16).convertToFormat(QImage::Format_ARGB32);
    // The 16-pixel shield is centred vertically at x = 10. For a link 58 pixels high, top = 21, so
    // shield pixel (5,5) is read at (15,26).
    const int top = (image.height() - 16) / 2;
    // The opaque middle of the shield is drawn as it is.
    EXPECT_EQ(shield.pixel(5, 5), image.pixel(10 + 5, top + 5));
    EXPECT_EQ(shield.pixel(6, 10), image.pixel(10 + 6, top + 10));
    // The two sampled pixels must differ, so a solid fill of one colour cannot pass both
    // comparisons above.
    EXPECT_NE(shield.pixel(5, 5), shield.pixel(6, 10));
    Leave();
    EXPECT_EQ(CommandLink::Image::Shield, m_link->GetImage());

    m_window->SetButtonElevationRequiredState(1213, false);
    EXPECT_EQ(CommandLink::Image::Arrow, m_link->GetImage());
}

TEST_F(CommandLinkPaintTest, ANoteGoesBelowTheTitleInTheNormalFont)
{
    auto* noted = dynamic_cast<CommandLink*>(m_window->GetControl(1214));
    ASSERT_NE(nullptr, noted);
    // Rows holding text: the title's rows end before the note's begin.
    auto textRows = [](const QImage& image) {
        std::vector<int> rows;
        for (int y = 0; y < image.height(); ++y) {
            // Scanning from x = 36 to width - 10 skips the picture on the left and the right
            // margin, and a row counts at its first exact kText pixel.
            for (int x = 36; x < image.width() - 10; ++x) {
                if (image.pixel(x, y) == CommandLink::kText) {
                    rows.push_back(y);
                    break;
                }
            }
        }
        return rows;
    };
    const std::vector<int> rows = textRows(Render(*noted));
    ASSERT_FALSE(rows.empty());
    int gaps = 0;
    for (size_t i = 1; i < rows.size(); ++i)
        gaps += rows[i] > rows[i - 1] + 3 ? 1 : 0;
    EXPECT_GE(gaps, 1);  // a title line, then the note
    // The text starts at least 10 rows down, so the title is not pressed against the top edge.
    EXPECT_GE(rows.front(), 10);
    EXPECT_LT(rows.back(), noted->height());

    // Without a note the title is one line in the middle.
    const std::vector<int> single = textRows(Render(*m_link));
    ASSERT_FALSE(single.empty());
    // The midpoint of the title's rows must lie within 4 pixels of the link's middle. For example,
    // rows 20–32 give 26, which matches a link 52 pixels high.
    EXPECT_NEAR((single.front() + single.back()) / 2.0, m_link->height() / 2.0, 4.0);
}

}  // namespace
}  // namespace ZEL
