// The task-dialog layout as a pure function of a page's texts and flags, measured with the fake
// measurer (8 x 10 pixels a character in the normal font, 12 x 15 in the large one).
#include <gtest/gtest.h>

#include "FakeTextMeasurer.h"
#include "VeskErrorHandler/dialog/ExpansionAnimation.h"
#include "VeskErrorHandler/dialog/TaskDialog.h"
#include "VeskErrorHandler/dialog/TaskDialogConfig.h"
#include "VeskErrorHandler/dialog/TaskDialogLayout.h"

namespace ZEL {
namespace {

using Kind = TaskDialogItemKind;
using Role = TaskDialogItemRole;

// Every test starts from the same input: the stock common-button texts, expando texts with
// ampersand mnemonics, a 1024-pixel monitor and a base unit of 8 × 16, so the layout numbers
// depend only on what each test adds.
TaskDialogLayoutInput Input(uint32_t flags = 0, uint32_t commonButtons = 0)
{
    TaskDialogLayoutInput input;
    input.flags = flags;
    input.commonButtons = commonButtons;
    for (size_t row = 0; row < kTaskDialogCommonButtons.size(); ++row)
        input.commonButtonTexts[row] = kTaskDialogCommonButtons[row].text;
    input.expandedControlText = u"Hide &details <<";
    input.collapsedControlText = u"See &details >>";
    input.monitorWidth = 1024;
    input.baseWidth = 8;
    input.baseHeight = 16;
    return input;
}

// A fresh fake measurer for each call, so no recorded measurement carries over from one layout to
// the next.
TaskDialogLayout Compute(const TaskDialogLayoutInput& input)
{
    test::FakeTextMeasurer measurer;
    return TaskDialogLayout::Compute(input, measurer);
}

int CountRole(const TaskDialogLayout& layout, Role role)
{
    int count = 0;
    for (const TaskDialogLayoutItem& item : layout.items)
        count += item.role == role ? 1 : 0;
    return count;
}

struct StartWidthCase {
    uint32_t width;
    bool mainIcon;
    int expected;
};

class StartWidthTest : public testing::TestWithParam<StartWidthCase> {};

TEST_P(StartWidthTest, FromTheMonitorOrTheConfiguredWidth)
{
    TaskDialogLayoutInput input = Input();
    input.width = GetParam().width;
    input.hasMainIcon = GetParam().mainIcon;
    EXPECT_EQ(GetParam().expected, Compute(input).startWidth);
}

// A configured width loses 20 pixels for the two 10-pixel margins, and a main icon takes 32 more:
// 200 gives 180 and then 148. With no width this input starts at 572, again 32 less with an icon.
INSTANTIATE_TEST_SUITE_P(Table, StartWidthTest,
                         testing::Values(StartWidthCase{0, false, 572}, StartWidthCase{0, true, 540},
                                         StartWidthCase{200, false, 180}, StartWidthCase{200, true, 148}));

TEST(TaskDialogLayoutTest, ButtonsTakeTheWidestTextAndWidenTheStart)
{
    TaskDialogLayoutInput input = Input();
    input.buttons = {{101, u"Abcde"}, {102, u"Ab"}, {103, u"&Abc"}};
    TaskDialogLayout layout = Compute(input);
    // 72 matches the widest text plus 32: "Abcde" is 5 × 8 = 40 pixels, and "&Abc" counts as 3
    // characters because its ampersand is a mnemonic.
    EXPECT_EQ(72, layout.buttonWidth);
    EXPECT_EQ(20, layout.buttonHeight);
    // Three buttons and two 8-pixel gaps give 3 × 72 + 2 × 8 = 232; adding the 10-pixel margins
    // gives the client width of 252.
    EXPECT_EQ(232, layout.buttonsWidth);
    EXPECT_EQ(572, layout.startWidth);
    EXPECT_EQ(252, layout.clientWidth);
    ASSERT_EQ(3u, layout.items.size());
    // Rects are left, top, right, bottom; the row starts 10 pixels below the separator at 10.
    const TaskDialogRect expected[] = {{10, 20, 82, 40}, {90, 20, 162, 40}, {170, 20, 242, 40}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Kind::PushButton, layout.items[i].kind);
        EXPECT_EQ(Role::CustomButton, layout.items[i].role);
        EXPECT_EQ(expected[i], layout.items[i].rect) << i;
        EXPECT_FALSE(layout.items[i].group);
    }
    // Ids from the highest custom id plus one (104) are free for the dialog's own items; with no
    // default set, the first button becomes the default.
    EXPECT_EQ(104, layout.firstFreeId);
    EXPECT_EQ(101, layout.defaultButtonId);
    // The separator at 10, 10 pixels of space, a 20-pixel row and a 10-pixel margin give 50.
    EXPECT_EQ(50, layout.clientHeight);
    EXPECT_EQ((std::array<int, 3>{10, -1, -1}), layout.separators);

    input.width = 100;  // 80 pixels, less than the row
    // A button row wider than the configured width wins: the start width becomes the row plus its
    // margins, 252.
    EXPECT_EQ(252, Compute(input).startWidth);
}

TEST(TaskDialogLayoutTest, WithoutButtonsNoneIsShownButCommandLinksAloneGetOk)
{
    TaskDialogLayoutInput input = Input();
    input.content = input.contentMeasure = u"Nothing to press";
    TaskDialogLayout plain = Compute(input);
    // With no buttons of any kind there is no bottom row, no separator and no default.
    EXPECT_EQ(0, plain.bottomRowCount);
    EXPECT_EQ(0, CountRole(plain, Role::CommonButton));
    EXPECT_EQ((std::array<int, 3>{-1, -1, -1}), plain.separators);
    EXPECT_EQ(-1, plain.defaultButtonId);

    input.flags = TDF_USE_COMMAND_LINKS;
    TaskDialogLayout links = Compute(input);
    // With command links and no custom buttons, an OK button is added and becomes the default.
    EXPECT_TRUE(links.okButtonAdded);
    ASSERT_EQ(1, CountRole(links, Role::CommonButton));
    const TaskDialogLayoutItem* ok = links.FindRole(Role::CommonButton);
    EXPECT_EQ(IDOK, ok->id);
    EXPECT_EQ(u"OK", ok->text);
    EXPECT_EQ(IDOK, links.defaultButtonId);

    // Command links with custom buttons get no OK: the links are the buttons.
    input.buttons = {{1213, u"Send"}};
    TaskDialogLayout withLinks = Compute(input);
    EXPECT_FALSE(withLinks.okButtonAdded);
    EXPECT_EQ(0, CountRole(withLinks, Role::CommonButton));
    EXPECT_EQ(1, CountRole(withLinks, Role::CommandLink));
}

// A choice page: main icon, instruction, content, two command links (one with a note) and Cancel.
TEST(TaskDialogLayoutTest, ChoicePageItems)
{
    TaskDialogLayoutInput input = Input(TDF_USE_COMMAND_LINKS | TDF_ENABLE_HYPERLINKS, TDCBF_CANCEL_BUTTON);
    input.hasMainIcon = true;
    input.mainInstruction = u"Vesk has encountered an error";
    input.content = input.contentMeasure = u"Sending helps.";
    input.buttons = {{1213, u"Send error report"}, {1214, u"Send later\nThe report waits."}};
    TaskDialogLayout layout = Compute(input);

    // 540 is the 572 start width less 32 for the main icon.
    EXPECT_EQ(540, layout.startWidth);
    EXPECT_EQ(80, layout.buttonWidth);
    EXPECT_EQ(152, layout.expandoWidth);
    EXPECT_EQ(349, layout.textWidth);
    EXPECT_EQ(1215, layout.firstFreeId);
    // The text column runs from 52 (a 10 margin, the 32-pixel icon and 10 more) to 401; adding a
    // 10 margin gives 411.
    EXPECT_EQ(411, layout.clientWidth);
    EXPECT_EQ(192, layout.clientHeight);
    EXPECT_EQ((std::array<int, 3>{152, -1, -1}), layout.separators);

    struct Expected {
        Role role;
        Kind kind;
        TaskDialogRect rect;
        int id;
    };
    // Item ids continue from firstFreeId: icon 1215, instruction 1216, content 1217, while the
    // links and Cancel keep their own ids. Heights: instruction 16, content 11, first link 15 + 20
    // = 35, second 15 + 25 + 10 = 50 for a one-line note. The links touch, and Cancel sits 10
    // below the separator at 152 = 142 + 10.
    const Expected expected[] = {
        {Role::MainIcon, Kind::Text, {10, 14, 42, 46}, 1215},
        {Role::MainInstruction, Kind::Text, {52, 10, 401, 26}, 1216},
        {Role::Content, Kind::LinkText, {52, 36, 401, 47}, 1217},
        {Role::CommandLink, Kind::CommandLink, {52, 57, 401, 92}, 1213},
        {Role::CommandLink, Kind::CommandLink, {52, 92, 401, 142}, 1214},
        {Role::CommonButton, Kind::PushButton, {321, 162, 401, 182}, IDCANCEL},
    };
    ASSERT_EQ(std::size(expected), layout.items.size());
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(expected[i].role, layout.items[i].role) << i;
        EXPECT_EQ(expected[i].kind, layout.items[i].kind) << i;
        EXPECT_EQ(expected[i].rect, layout.items[i].rect) << i;
        EXPECT_EQ(expected[i].id, layout.items[i].id) << i;
    }
    EXPECT_TRUE(layout.items.back().group);
    EXPECT_EQ(1213, layout.defaultButtonId);
    EXPECT_EQ(1215, layout.mainIconId);
    EXPECT_EQ(-1, layout.progressBarId);
    // The dialog template's size in dialog units of the base 8 x 16.
    EXPECT_EQ(411 * 4 / 8, layout.dialogUnitsWidth);
    EXPECT_EQ(192 * 8 / 16, layout.dialogUnitsHeight);
}

// Every kind of item below the content: collapsed information, progress bar, radio buttons,
// the bottom row, the expando button, the verification box and a footer with its icon.
TEST(TaskDialogLayoutTest, EveryItemBelowTheContent)
{
    TaskDialogLayoutInput input = Input(TDF_SHOW_PROGRESS_BAR, TDCBF_OK_BUTTON | TDCBF_CANCEL_BUTTON);
    input.content = input.contentMeasure = u"Abc";
    input.expandedInformation = input.expandedInformationMeasure = u"Details here";
    input.radioButtons = {{10, u"One"}, {11, u"Two"}};
    input.verificationText = u"&Remember";
    input.footer = input.footerMeasure = u"Foot";
    input.hasFooterIcon = true;
    TaskDialogLayout layout = Compute(input);

    // OK and Cancel are 80 each with an 8-pixel gap, 168 in all; with the margins this sets the
    // 188 client width, wider than any text.
    EXPECT_EQ(168, layout.buttonsWidth);
    EXPECT_EQ(97, layout.textWidth);
    EXPECT_EQ(188, layout.clientWidth);
    EXPECT_EQ(207, layout.clientHeight);
    // The separators sit 10 above the button row (top 100) and 10 above the footer (top 181).
    EXPECT_EQ((std::array<int, 3>{90, 171, -1}), layout.separators);

    struct Expected {
        Role role;
        TaskDialogRect rect;
        int id;
        bool visible;
    };
    // The collapsed information is laid out but hidden, and the progress bar takes its top at 31.
    // Radio buttons are indented 5 pixels and spaced 15 apart; the footer icon is 16 square and
    // the footer text starts 5 after it. The radio ids 10 and 11 come from the test, so the
    // dialog's own ids begin at 12.
    const Expected expected[] = {
        {Role::Content, {10, 10, 107, 21}, 12, true},
        {Role::ExpandedInformation, {10, 31, 107, 42}, 13, false},
        {Role::ProgressBar, {10, 31, 178, 45}, 14, true},
        {Role::RadioButton, {15, 55, 107, 65}, 10, true},
        {Role::RadioButton, {15, 70, 107, 80}, 11, true},
        {Role::CommonButton, {10, 100, 90, 120}, IDOK, true},
        {Role::CommonButton, {98, 100, 178, 120}, IDCANCEL, true},
        {Role::ExpandoButton, {10, 125, 162, 145}, 15, true},
        {Role::Verification, {10, 150, 107, 161}, 16, true},
        {Role::FooterIcon, {10, 181, 26, 197}, 17, true},
        {Role::Footer, {31, 181, 107, 192}, 18, true},
    };
    ASSERT_EQ(std::size(expected), layout.items.size());
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(expected[i].role, layout.items[i].role) << i;
        EXPECT_EQ(expected[i].rect, layout.items[i].rect) << i;
        EXPECT_EQ(expected[i].id, layout.items[i].id) << i;
        EXPECT_EQ(expected[i].visible, layout.items[i].visible) << i;
    }
    // Only the first radio button has group set.
    EXPECT_TRUE(layout.items[3].group);
    EXPECT_FALSE(layout.items[4].group);
    // While collapsed, the expando button shows the collapsed text.
    EXPECT_EQ(u"See &details >>", layout.items[7].text);
    EXPECT_EQ(IDOK, layout.defaultButtonId);

    // A default id names its button; an id without a button names none.
    input.defaultButton = IDCANCEL;
    EXPECT_EQ(IDCANCEL, Compute(input).defaultButtonId);
    input.defaultButton = 1300;
    EXPECT_EQ(-1, Compute(input).defaultButtonId);
}

TEST(TaskDialogLayoutTest, InformationExpandedInTheFooterArea)
{
    TaskDialogLayoutInput input = Input(TDF_EXPAND_FOOTER_AREA | TDF_EXPANDED_BY_DEFAULT, TDCBF_OK_BUTTON);
    input.content = input.contentMeasure = u"Abc";
    input.expandedInformation = input.expandedInformationMeasure = u"Details here";
    TaskDialogLayout layout = Compute(input);

    // The window holds the expando button whole, wider than every text.
    EXPECT_EQ(172, layout.clientWidth);
    // Separators sit at 31, below the content (bottom 21 plus 10), and at 96, above the expanded
    // information (expando bottom 86 plus 10); the second stays -1.
    EXPECT_EQ((std::array<int, 3>{31, -1, 96}), layout.separators);
    ASSERT_EQ(4u, layout.items.size());
    // OK is 48 wide ("OK" is 16, plus 32) and ends at 162, the expando button's right edge.
    EXPECT_EQ((TaskDialogRect{114, 41, 162, 61}), layout.items[1].rect);
    EXPECT_EQ(Role::ExpandoButton, layout.items[2].role);
    EXPECT_EQ((TaskDialogRect{10, 66, 162, 86}), layout.items[2].rect);
    EXPECT_EQ(u"Hide &details <<", layout.items[2].text);
    EXPECT_EQ(Role::ExpandedInformation, layout.items[3].role);
    EXPECT_EQ((TaskDialogRect{10, 106, 107, 117}), layout.items[3].rect);
    EXPECT_TRUE(layout.items[3].visible);
    // The client height is the expanded information's bottom, 117, plus a 10 margin.
    EXPECT_EQ(127, layout.clientHeight);

    // Collapsed: hidden, no third separator, the window ends after the expando button.
    input.flags = TDF_EXPAND_FOOTER_AREA;
    TaskDialogLayout collapsed = Compute(input);
    EXPECT_FALSE(collapsed.items[3].visible);
    EXPECT_EQ((std::array<int, 3>{31, -1, -1}), collapsed.separators);
    // Collapsed, the height is the expando button's bottom, 86, plus 10.
    EXPECT_EQ(96, collapsed.clientHeight);
}

TEST(TaskDialogLayoutTest, AVerificationBoxAloneKeepsTheFirstSeparator)
{
    TaskDialogLayoutInput input = Input();
    input.content = input.contentMeasure = u"Abc";
    input.verificationText = u"Again";
    // A verification box alone keeps the first separator at 31, the content's bottom plus 10.
    EXPECT_EQ((std::array<int, 3>{31, -1, -1}), Compute(input).separators);
    input.verificationText.clear();
    input.footer = input.footerMeasure = u"Foot";
    // Without buttons, expando and verification the footer's separator is the first one, below
    // the room the button row would have taken.
    EXPECT_EQ((std::array<int, 3>{46, -1, -1}), Compute(input).separators);
}

TEST(TaskDialogLayoutTest, CommandLinkHeightsAndWidths)
{
    TaskDialogLayoutInput input = Input(TDF_USE_COMMAND_LINKS);
    input.buttons = {{1, u"Title only"}, {2, u"Title\nA note that is long enough to wrap"}};
    input.width = 200;  // 180 pixels of text
    TaskDialogLayout layout = Compute(input);
    // The note counts wrapped at the start width (180): "A note that is long" is 152 wide, + 46.
    EXPECT_EQ(198, layout.textWidth);
    const TaskDialogLayoutItem* first = layout.FindItem(1);
    const TaskDialogLayoutItem* second = layout.FindItem(2);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(35, first->rect.Height());  // one large line + 20
    // 15 + 25 + the note wrapped at r - l - 46 = 152: "A note that is long" / "enough to wrap".
    EXPECT_EQ(60, second->rect.Height());
    EXPECT_EQ(first->rect.bottom, second->rect.top);

    input.flags |= TDF_USE_COMMAND_LINKS_NO_ICON;
    // Without link icons the text width is 26 pixels smaller, 172 against 198.
    EXPECT_EQ(172, Compute(input).textWidth);
}

struct MarkupCase {
    std::u16string text;
    std::u16string measured;
};

class ParseLinkMarkupTest : public testing::TestWithParam<MarkupCase> {};

TEST_P(ParseLinkMarkupTest, RemovesUpperCaseMarkupOnly)
{
    EXPECT_EQ(GetParam().measured, TaskDialog::ParseLinkMarkup(GetParam().text));
}

// Only upper-case "<A HREF=...>" opening tags are removed; lower- and mixed-case opening tags
// stay, a "</A>" is removed wherever it appears, and an opening tag with no closing bracket stays
// as text.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseLinkMarkupTest,
    testing::Values(MarkupCase{u"Open <A HREF=\"/r\">the folder</A> now", u"Open the folder now"},
                    MarkupCase{u"<A HREF=\"a\">x</A><A HREF=\"b\">y</A>", u"xy"},
                    MarkupCase{u"Open <a href=\"/r\">the folder</a> now", u"Open <a href=\"/r\">the folder</a> now"},
                    MarkupCase{u"<A href=\"/r\">mixed</A>", u"<A href=\"/r\">mixed"},
                    MarkupCase{u"cut <A HREF=\"/r\" never closed", u"cut <A HREF=\"/r\" never closed"},
                    MarkupCase{u"a > b </A>", u"a > b "}, MarkupCase{u"", u""}));

struct AnimationCase {
    int distance;
    int ticks;
    int step;
};

class ExpansionAnimationTest : public testing::TestWithParam<AnimationCase> {};

TEST_P(ExpansionAnimationTest, MovesByWholeStepsBothWays)
{
    const AnimationCase& c = GetParam();
    for (bool expanding : {true, false}) {
        ExpansionAnimation animation;
        animation.Start(c.distance, expanding);
        int ticks = 0;
        int moved = 0;
        while (animation.IsRunning()) {
            int change = animation.Tick();
            // Each tick must move exactly one step: positive when expanding, negative when
            // collapsing.
            EXPECT_EQ(expanding ? c.step : -c.step, change);
            moved += change;
            ++ticks;
            // Stops the loop if the animation never finishes.
            ASSERT_LE(ticks, 1000);
        }
        EXPECT_EQ(c.ticks, ticks);
        // The total is ticks × step, which can pass the distance: 57 takes 12 steps of 5, 60
        // pixels in all.
        EXPECT_EQ((expanding ? 1 : -1) * c.ticks * c.step, moved);
        EXPECT_EQ(0, animation.Tick());  // idle once done
    }
}

// The rows fit a step of distance / 12 rounded up, at least 1: 20 gives step 2 and 10 ticks, and
// 10 gives step 1 and 10 ticks.
INSTANTIATE_TEST_SUITE_P(Table, ExpansionAnimationTest,
                         testing::Values(AnimationCase{57, 12, 5}, AnimationCase{5, 5, 1}, AnimationCase{10, 10, 1},
                                         AnimationCase{20, 10, 2}, AnimationCase{1, 1, 1}));

}  // namespace
}  // namespace ZEL
