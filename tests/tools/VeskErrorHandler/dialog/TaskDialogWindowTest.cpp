// The task dialog run for real (offscreen): notifications, navigation, the command and
// cancellation rules, the progress bar, texts by id in the resource language, results, links,
// the callback timer and the expansion of the expanded information.
#include <QCheckBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "DialogTest.h"
#include "VeskErrorHandler/dialog/IconControl.h"
#include "VeskErrorHandler/dialog/LinkLabel.h"
#include "VeskErrorHandler/dialog/TaskDialog.h"
#include "VeskErrorHandler/dialog/TaskDialogIcons.h"
#include "VeskErrorHandler/dialog/TaskDialogResources.h"
#include "VeskErrorHandler/dialog/TaskDialogWindow.h"
#include "VeskErrorHandler/texts/ReportLanguage.h"
#include "VeskErrorHandler/texts/ReportStringTable.h"
#include "VeskErrorHandler/texts/ReportTextId.h"

namespace ZEL {
namespace {

using test::CallbackRecorder;

// Has no members of its own; each test either runs a dialog through TaskDialogIndirect or builds a
// TaskDialogWindow directly from a prepared page.
class TaskDialogWindowTest : public test::DialogTest {};

// The first page has a timer and only Cancel, and on its first tick its handler navigates to next;
// the next page's handler clicks OK once it has been navigated to. The first recorder sees exactly
// one TDN_TIMER and then its own TDN_DESTROYED. The second page gets its own construction and
// creation notifications in a different window, and every one of its events comes from that single
// window.
TEST_F(TaskDialogWindowTest, NavigationShowsTheNextPageInANewWindow)
{
    CallbackRecorder first;
    CallbackRecorder second;
    TaskDialogConfig next = Page(TDF_CAN_BE_MINIMIZED, TDCBF_OK_BUTTON);
    second.Attach(next);
    second.SetHandler([](TaskDialogWindow& window, uint32_t code, uintptr_t) {
        if (code == TDN_NAVIGATED)
            window.ClickButton(IDOK);
        return S_OK;
    });
    TaskDialogConfig config = Page(TDF_CALLBACK_TIMER, TDCBF_CANCEL_BUTTON);
    first.Attach(config);
    first.SetHandler([&next](TaskDialogWindow& window, uint32_t code, uintptr_t) {
        if (code == TDN_TIMER) {
            // NavigatePage returns 1 when it accepts the page.
            EXPECT_EQ(1, window.NavigatePage(next));
        }
        return S_OK;
    });

    // The start values are chosen so the test can see that TaskDialogIndirect overwrote each
    // output: radio becomes -1 because no radio button exists, and verification becomes false
    // because there is no verification box.
    int button = -5;
    int radio = -5;
    bool verification = true;
    ASSERT_EQ(S_OK, TaskDialogIndirect(config, &button, &radio, &verification));
    EXPECT_EQ(IDOK, button);
    EXPECT_EQ(-1, radio);
    EXPECT_FALSE(verification);

    EXPECT_EQ((std::vector<uint32_t>{TDN_DIALOG_CONSTRUCTED, TDN_CREATED, TDN_TIMER, TDN_DESTROYED}), first.Codes());
    EXPECT_EQ(
        (std::vector<uint32_t>{TDN_DIALOG_CONSTRUCTED, TDN_CREATED, TDN_NAVIGATED, TDN_BUTTON_CLICKED, TDN_DESTROYED}),
        second.Codes());
    // Index 3 is TDN_BUTTON_CLICKED, and its wParam carries the id of the clicked button.
    EXPECT_EQ(static_cast<uintptr_t>(IDOK), second.GetEvents()[3].wParam);
    EXPECT_NE(first.GetEvents()[0].window, second.GetEvents()[0].window);
    for (const auto& event : second.GetEvents())
        EXPECT_EQ(second.GetEvents()[0].window, event.window);
}

TEST_F(TaskDialogWindowTest, AButtonHandlerReturningFalseKeepsTheDialog)
{
    CallbackRecorder recorder;
    TaskDialogConfig config = Page(0, TDCBF_OK_BUTTON | TDCBF_CANCEL_BUTTON);
    recorder.Attach(config);
    // Returning S_FALSE for OK keeps the dialog open. Cancel is clicked inside that same callback,
    // so two button notifications arrive, the result is IDCANCEL and the window is destroyed once.
    recorder.SetHandler([](TaskDialogWindow& window, uint32_t code, uintptr_t wParam) -> HRESULT {
        if (code == TDN_CREATED)
            window.ClickButton(IDOK);
        if (code == TDN_BUTTON_CLICKED && wParam == IDOK) {
            window.ClickButton(IDCANCEL);
            return S_FALSE;
        }
        return S_OK;
    });
    int button = 0;
    ASSERT_EQ(S_OK, TaskDialogIndirect(config, &button, nullptr, nullptr));
    EXPECT_EQ(IDCANCEL, button);
    EXPECT_EQ(2, recorder.Count(TDN_BUTTON_CLICKED));
    EXPECT_EQ(1, recorder.Count(TDN_DESTROYED));
}

enum class CancelAction { Escape, CloseBox, ClickCancel };

// flags and commonButtons configure the page; cancels states whether the action must end the
// dialog with IDCANCEL.
struct CancelCase {
    uint32_t flags;
    uint32_t commonButtons;
    CancelAction action;
    bool cancels;
};

class CancellationTest : public TaskDialogWindowTest, public testing::WithParamInterface<CancelCase> {};

TEST_P(CancellationTest, EndsTheDialogOnlyWhenAllowed)
{
    const CancelCase& c = GetParam();
    CallbackRecorder recorder;
    TaskDialogConfig config = Page(c.flags, c.commonButtons);
    recorder.Attach(config);
    bool stillOpen = false;
    // The action is handed to Post instead of running inside the TDN_CREATED callback. c and
    // stillOpen are captured by reference; both outlive the dialog because TaskDialogIndirect
    // returns only after it ends.
    recorder.SetHandler([&](TaskDialogWindow& window, uint32_t code, uintptr_t) {
        if (code != TDN_CREATED)
            return S_OK;
        TaskDialogWindow* page = &window;
        Post(page, [&, page] {
            switch (c.action) {
            case CancelAction::Escape: {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(page, &press);
                break;
            }
            case CancelAction::CloseBox: page->close(); break;
            case CancelAction::ClickCancel:
                page->ClickButton(IDCANCEL);
                // Delivers any queued method calls for page, so the click's effects are in place
                // before the visibility check below.
                QCoreApplication::sendPostedEvents(page, QEvent::MetaCall);
                break;
            }
            // A cancellation has hidden the dialog by now.
            if (page->isVisible()) {
                stillOpen = true;
                page->ClickButton(IDOK);
            }
        });
        return S_OK;
    });
    int button = 0;
    ASSERT_EQ(S_OK, TaskDialogIndirect(config, &button, nullptr, nullptr));
    EXPECT_EQ(c.cancels ? IDCANCEL : IDOK, button);
    EXPECT_EQ(!c.cancels, stillOpen);
    const auto& events = recorder.GetEvents();
    int cancelClicks = 0;
    for (const auto& event : events)
        cancelClicks += event.code == TDN_BUTTON_CLICKED && event.wParam == IDCANCEL ? 1 : 0;
    // A Cancel notification must appear exactly once when the action cancels and never otherwise.
    // For example, ClickCancel on a page with only OK and no cancellation flag produces none.
    EXPECT_EQ(c.cancels ? 1 : 0, cancelClicks);
}

// With only OK, every action cancels only under TDF_ALLOW_DIALOG_CANCELLATION. A Cancel button
// alone also lets Escape and the close box cancel.
INSTANTIATE_TEST_SUITE_P(
    Table, CancellationTest,
    testing::Values(CancelCase{0, TDCBF_OK_BUTTON, CancelAction::Escape, false},
                    CancelCase{0, TDCBF_OK_BUTTON, CancelAction::CloseBox, false},
                    CancelCase{0, TDCBF_OK_BUTTON, CancelAction::ClickCancel, false},
                    CancelCase{TDF_ALLOW_DIALOG_CANCELLATION, TDCBF_OK_BUTTON, CancelAction::Escape, true},
                    CancelCase{TDF_ALLOW_DIALOG_CANCELLATION, TDCBF_OK_BUTTON, CancelAction::CloseBox, true},
                    CancelCase{TDF_ALLOW_DIALOG_CANCELLATION, TDCBF_OK_BUTTON, CancelAction::ClickCancel, true},
                    CancelCase{0, TDCBF_OK_BUTTON | TDCBF_CANCEL_BUTTON, CancelAction::Escape, true},
                    CancelCase{0, TDCBF_OK_BUTTON | TDCBF_CANCEL_BUTTON, CancelAction::CloseBox, true}));

TEST_F(TaskDialogWindowTest, CloseBoxOnlyWhereCancellationIsAllowed)
{
    TaskDialogPage page;
    // The same page object is reused; the second Prepare overwrites it before the second window is
    // built.
    ASSERT_EQ(S_OK, TaskDialog::Instance().Prepare(Page(0, TDCBF_OK_BUTTON), page));
    TaskDialogWindow closed(page, false, true);
    // A page with only OK and no flags has neither a close box nor a minimise button; a page with
    // a Cancel button and TDF_CAN_BE_MINIMIZED has both.
    EXPECT_FALSE(closed.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(closed.windowFlags() & Qt::WindowMinimizeButtonHint);
    ASSERT_EQ(S_OK, TaskDialog::Instance().Prepare(Page(TDF_CAN_BE_MINIMIZED, TDCBF_CANCEL_BUTTON), page));
    TaskDialogWindow open(page, false, true);
    EXPECT_TRUE(open.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(open.windowFlags() & Qt::WindowMinimizeButtonHint);
}

TEST_F(TaskDialogWindowTest, MarqueeThenAPosition)
{
    CallbackRecorder recorder;
    // The flags value is used as given; the handler relies only on it yielding a progress bar that
    // starts as a marquee.
    TaskDialogConfig config = Page(0x8E0B, TDCBF_CANCEL_BUTTON);
    recorder.Attach(config);
    recorder.SetHandler([](TaskDialogWindow& window, uint32_t code, uintptr_t) {
        if (code != TDN_CREATED)
            return S_OK;
        QProgressBar* bar = window.GetProgressBar();
        EXPECT_NE(nullptr, bar);
        if (bar == nullptr)
            return S_OK;
        EXPECT_EQ(bar, window.GetControl(window.GetLayout().progressBarId));
        // A marquee moves from the start: a busy bar has no range.
        EXPECT_EQ(0, bar->minimum());
        EXPECT_EQ(0, bar->maximum());
        window.SetProgressBarMarquee(false, 0);  // not handled: still a marquee
        EXPECT_EQ(0, bar->maximum());
        window.SetProgressBarPos(30);  // kept for when the marquee ends
        // Ending the marquee this way restores the range 0–100 and the position stored while the
        // marquee ran.
        window.SetMarqueeProgressBar(false, 0);
        EXPECT_EQ(100, bar->maximum());
        EXPECT_EQ(30, bar->value());
        window.SetProgressBarPos(40);
        EXPECT_EQ(40, bar->value());
        window.SetProgressBarRange(0, 200);
        EXPECT_EQ(200, bar->maximum());
        // SetProgressBarState returns 1 when it accepts the state, and GetProgressBarState then
        // reads the state back.
        EXPECT_EQ(1, window.SetProgressBarState(PBST_ERROR));
        EXPECT_EQ(PBST_ERROR, window.GetProgressBarState());
        window.ClickButton(IDCANCEL);
        return S_OK;
    });
    ASSERT_EQ(S_OK, TaskDialogIndirect(config, nullptr, nullptr, nullptr));
}

TEST_F(TaskDialogWindowTest, CommonButtonsAndTextIdsInTheResourceLanguage)
{
    std::vector<std::pair<QString, QString>> seen;  // title, Cancel button
    CallbackRecorder recorder;
    TaskDialogConfig config = Page(0, TDCBF_OK_BUTTON | TDCBF_CANCEL_BUTTON);
    config.windowTitle = TaskDialogText::FromId(kTextWindowTitle);
    config.mainInstruction = TaskDialogText::FromId(kTextGatheringInstruction);
    recorder.Attach(config);
    // Records the window title and the Cancel button's text on each run, so the two runs can be
    // compared after both have ended.
    recorder.SetHandler([&seen](TaskDialogWindow& window, uint32_t code, uintptr_t) {
        if (code == TDN_CREATED) {
            auto* cancel = qobject_cast<QPushButton*>(window.GetControl(IDCANCEL));
            seen.emplace_back(window.windowTitle(), cancel != nullptr ? cancel->text() : QString());
            window.ClickButton(IDOK);
        }
        return S_OK;
    });

    // Texts given by id resolve in the resource language that is current when the dialog runs, and
    // the "{0}" placeholder in the title is left as it is.
    ASSERT_TRUE(ReportLanguage::Apply(u"German"));
    ASSERT_EQ(S_OK, TaskDialogIndirect(config, nullptr, nullptr, nullptr));
    EXPECT_EQ(kLanguageGerman, TaskDialog::Instance().GetResourceLanguage());
    ReportLanguage::SetId(0);
    // Apply rejects the lower-case name, so the id stays 0 and the second run shows the English
    // texts.
    EXPECT_FALSE(ReportLanguage::Apply(u"german"));
    ASSERT_EQ(S_OK, TaskDialogIndirect(config, nullptr, nullptr, nullptr));
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(QStringLiteral("{0} - Fehlerverwaltung"), seen[0].first);
    EXPECT_EQ(QStringLiteral("Abbrechen"), seen[0].second);
    EXPECT_EQ(QStringLiteral("{0} - Error Handler"), seen[1].first);
    EXPECT_EQ(QStringLiteral("Cancel"), seen[1].second);
}

TEST_F(TaskDialogWindowTest, DefaultTextsWithoutTitleOrControlTexts)
{
    TaskDialogConfig config = Page(0, TDCBF_OK_BUTTON);
    // An empty title falls back to the test program's name. Expanded information without control
    // texts gets the default expand and collapse texts shown below.
    config.windowTitle = TaskDialogText();
    config.expandedInformation = u"More";
    TaskDialogPage page;
    ASSERT_EQ(S_OK, TaskDialog::Instance().Prepare(config, page));
    EXPECT_EQ(u"veskerrorhandler_dialog_tests", page.windowTitle);
    EXPECT_EQ(u"Hide &details <<", page.expandedControlText);
    EXPECT_EQ(u"See &details >>", page.collapsedControlText);
}

TEST_F(TaskDialogWindowTest, AFailedPreparationShowsNothing)
{
    CallbackRecorder recorder;
    TaskDialogConfig config = Page(0, TDCBF_OK_BUTTON);
    // The text id 999 cannot be resolved, so TaskDialogIndirect fails with this HRESULT before any
    // notification, and button keeps its start value.
    config.content = TaskDialogText::FromId(999);
    recorder.Attach(config);
    int button = -5;
    EXPECT_EQ(static_cast<HRESULT>(0x80070716), TaskDialogIndirect(config, &button, nullptr, nullptr));
    EXPECT_EQ(-5, button);
    EXPECT_TRUE(recorder.GetEvents().empty());

    // A main icon of the configuration's resources that cannot be loaded fails too; a footer
    // icon that cannot be loaded is left out.
    config.content = u"Fine";
    // Icon ids are now looked up in ReporterResources. The unknown main icon 4242 fails the whole
    // call, while the unknown footer icon only leaves page.footerIcon null.
    config.instance = &ReporterResources::Get();
    config.mainIcon = TaskDialogIcon::FromId(4242);
    EXPECT_EQ(static_cast<HRESULT>(0x80070716), TaskDialogIndirect(config, &button, nullptr, nullptr));
    config.mainIcon = TaskDialogIcon::FromId(TD_ERROR_ICON);
    config.footerIcon = TaskDialogIcon::FromId(4242);
    TaskDialogPage page;
    ASSERT_EQ(S_OK, TaskDialog::Instance().Prepare(config, page));
    EXPECT_FALSE(page.mainIcon.isNull());
    EXPECT_TRUE(page.footerIcon.isNull());
}

TEST_F(TaskDialogWindowTest, RadioButtonAndVerificationResults)
{
    CallbackRecorder recorder;
    TaskDialogConfig config = Page(TDF_VERIFICATION_FLAG_CHECKED, TDCBF_OK_BUTTON);
    config.radioButtons = {{10, u"One"}, {11, u"Two"}, {12, u"Three"}};
    config.defaultRadioButton = 11;
    config.verificationText = u"&Remember";
    recorder.Attach(config);
    // Radio button 11 is the default and is checked at creation. A real click on 12 notifies with
    // 12. ClickRadioButton(10) and ClickVerification(false, true) change the state without a
    // recorded notification. The real checkbox click then checks the box again and notifies with
    // 1, so the results are radio 10 and verification true.
    recorder.SetHandler([](TaskDialogWindow& window, uint32_t code, uintptr_t) {
        if (code == TDN_CREATED) {
            auto* two = qobject_cast<QRadioButton*>(window.GetControl(11));
            EXPECT_TRUE(two != nullptr && two->isChecked());
            Post(&window, [&window] {
                qobject_cast<QRadioButton*>(window.GetControl(12))->click();
                window.ClickRadioButton(10);
                window.ClickVerification(false, true);
                qobject_cast<QCheckBox*>(window.GetControl(window.GetLayout().verificationId))->click();
                window.ClickButton(IDOK);
            });
        }
        return S_OK;
    });
    int button = 0;
    int radio = 0;
    bool verification = false;
    ASSERT_EQ(S_OK, TaskDialogIndirect(config, &button, &radio, &verification));
    EXPECT_EQ(IDOK, button);
    EXPECT_EQ(10, radio);
    EXPECT_TRUE(verification);
    std::vector<std::pair<uint32_t, uintptr_t>> clicks;
    for (const auto& event : recorder.GetEvents()) {
        if (event.code == TDN_RADIO_BUTTON_CLICKED || event.code == TDN_VERIFICATION_CLICKED)
            clicks.emplace_back(event.code, event.wParam);
    }
    EXPECT_EQ(
        (std::vector<std::pair<uint32_t, uintptr_t>>{{TDN_RADIO_BUTTON_CLICKED, 12}, {TDN_VERIFICATION_CLICKED, 1}}),
        clicks);
}

TEST_F(TaskDialogWindowTest, ALinkClickReportsItsAddress)
{
    CallbackRecorder recorder;
    TaskDialogConfig config = Page(TDF_ENABLE_HYPERLINKS, TDCBF_OK_BUTTON);
    config.content = u"Saved to:\n\n<a href=\"/home/p/VESK/ErrorReports\">/home/p/VESK/ErrorReports</a>";
    recorder.Attach(config);
    recorder.SetHandler([](TaskDialogWindow& window, uint32_t code, uintptr_t) {
        if (code == TDN_CREATED) {
            auto* label = dynamic_cast<LinkLabel*>(window.GetControl(window.GetLayout().contentId));
            EXPECT_NE(nullptr, label);
            if (label != nullptr)
                emit label->linkActivated(QStringLiteral("/home/p/VESK/ErrorReports"));
            window.ClickButton(IDOK);
        }
        return S_OK;
    });
    ASSERT_EQ(S_OK, TaskDialogIndirect(config, nullptr, nullptr, nullptr));
    ASSERT_EQ(1, recorder.Count(TDN_HYPERLINK_CLICKED));
    for (const auto& event : recorder.GetEvents()) {
        if (event.code == TDN_HYPERLINK_CLICKED) {
            EXPECT_EQ(u"/home/p/VESK/ErrorReports", event.link);
        }
    }
}

TEST_F(TaskDialogWindowTest, LinkMarkupIsMeasuredWithoutUpperCaseTagsOnly)
{
    // The fake measurer records each string it is asked to measure. With hyperlinks enabled, the
    // content's lower-case tags are measured as written, while the footer's upper-case tags are
    // stripped before measuring.
    UseFakeMeasurer();
    TaskDialogConfig config = Page(TDF_ENABLE_HYPERLINKS, TDCBF_OK_BUTTON);
    config.content = u"Lower <a href=\"x\">case</a> stays";
    config.footer = u"Upper <A HREF=\"x\">case</A> goes";
    TaskDialogPage page;
    ASSERT_EQ(S_OK, TaskDialog::Instance().Prepare(config, page));
    EXPECT_TRUE(m_measurer.Measured(u"Lower <a href=\"x\">case</a> stays"));
    EXPECT_TRUE(m_measurer.Measured(u"Upper case goes"));
    EXPECT_FALSE(m_measurer.Measured(u"Upper <A HREF=\"x\">case</A> goes"));
    // The control still receives the text with its markup, and shows both as links.
    EXPECT_EQ(u"Lower <a href=\"x\">case</a> stays", page.layout.FindRole(TaskDialogItemRole::Content)->text);
    EXPECT_EQ(1u, LinkLabel::Parse(config.content.GetString()).links.size());
    EXPECT_EQ(1u, LinkLabel::Parse(config.footer.GetString()).links.size());

    // Without links enabled the markup is measured as it is.
    config.flags = 0;
    ASSERT_EQ(S_OK, TaskDialog::Instance().Prepare(config, page));
    EXPECT_TRUE(m_measurer.Measured(u"Upper <A HREF=\"x\">case</A> goes"));
    EXPECT_EQ(TaskDialogItemKind::Text, page.layout.FindRole(TaskDialogItemRole::Footer)->kind);
}

TEST_F(TaskDialogWindowTest, TheTimerCountsFromCreationUntilRestarted)
{
    CallbackRecorder recorder;
    TaskDialogConfig config = Page(TDF_CALLBACK_TIMER, TDCBF_OK_BUTTON);
    recorder.Attach(config);
    QElapsedTimer sinceCreated;
    QElapsedTimer sinceRestart;
    int ticks = 0;
    // The first tick's wParam may not exceed the time since just before the call, plus 1 ms.
    // Returning S_FALSE on the second tick restarts the count, so the third tick must not exceed
    // the time since that restart: a third tick 200 ms later may report at most 201.
    recorder.SetHandler([&](TaskDialogWindow& window, uint32_t code, uintptr_t wParam) -> HRESULT {
        if (code != TDN_TIMER)
            return S_OK;
        ++ticks;
        if (ticks == 1) {
            EXPECT_LE(wParam, static_cast<uintptr_t>(sinceCreated.elapsed() + 1));
            return S_OK;
        }
        if (ticks == 2) {
            sinceRestart.start();
            return S_FALSE;
        }
        // Counted from the restart, not from the creation.
        EXPECT_LE(wParam, static_cast<uintptr_t>(sinceRestart.elapsed() + 1));
        window.ClickButton(IDOK);
        return S_OK;
    });
    // The window's clock starts while it is created, before its creation is announced: only
    // a clock started before the call bounds it from above on a loaded machine.
    sinceCreated.start();
    ASSERT_EQ(S_OK, TaskDialogIndirect(config, nullptr, nullptr, nullptr));
    EXPECT_GE(ticks, 3);
}

// Expansion, with the fake measurer's sizes: the information is 11 pixels high, so the content
// area grows by 21 pixels (animated: 11 ticks of 2 = 22) and the footer area by 31.
struct ExpansionCase {
    uint32_t flags;
    bool animated;
    int grows;
};

class ExpansionTest : public TaskDialogWindowTest, public testing::WithParamInterface<ExpansionCase> {};

// The test expands and then collapses the dialog. It checks the height, the positions of OK and
// the footer, the separators and the expando text at each step. It also checks that the
// notifications carry 1 for expanding and 0 for collapsing.
TEST_P(ExpansionTest, ExpandsAndCollapsesBackToTheStart)
{
    const ExpansionCase& c = GetParam();
    UseFakeMeasurer();
    CallbackRecorder recorder;
    TaskDialogConfig config = Page(c.flags, TDCBF_OK_BUTTON);
    config.expandedInformation = u"Details here";
    config.footer = u"Footer";
    config.verificationText = u"Check";
    recorder.Attach(config);
    TaskDialogPage page;
    ASSERT_EQ(S_OK, TaskDialog::Instance().Prepare(config, page));
    TaskDialogWindow window(page, false, c.animated);
    window.show();
    const TaskDialogLayout& layout = window.GetLayout();
    auto* expando = qobject_cast<QPushButton*>(window.GetControl(layout.expandoButtonId));
    QWidget* information = window.GetControl(layout.expandedInformationId);
    QWidget* ok = window.GetControl(IDOK);
    QWidget* footer = window.GetControl(layout.footerId);
    ASSERT_TRUE(expando != nullptr && information != nullptr && ok != nullptr && footer != nullptr);
    // In the footer area the information lies below OK and the footer, so they stay in place.
    // Otherwise they move down by 21, even in the animated case, where the window grows by 22.
    const bool footerArea = (c.flags & TDF_EXPAND_FOOTER_AREA) != 0;
    const int height = window.height();
    const QPoint okAt = ok->pos();
    const QPoint footerAt = footer->pos();
    const std::array<int, 3> separators = window.GetSeparators();
    EXPECT_FALSE(information->isVisible());
    EXPECT_EQ(QStringLiteral("See &details >>"), expando->text());

    expando->click();
    if (c.animated) {
        EXPECT_TRUE(window.IsAnimating());
    }
    // WaitFor polls until the animation has ended; if it never ends, WaitFor returns false and the
    // ASSERT stops the test.
    ASSERT_TRUE(WaitFor([&] { return !window.IsAnimating(); }));
    EXPECT_TRUE(window.IsExpanded());
    EXPECT_EQ(QStringLiteral("Hide &details <<"), expando->text());
    EXPECT_TRUE(information->isVisible());
    EXPECT_EQ(height + c.grows, window.height());
    const int moved = footerArea ? 0 : 21;
    EXPECT_EQ(okAt + QPoint(0, moved), ok->pos());
    EXPECT_EQ(footerAt + QPoint(0, moved), footer->pos());
    EXPECT_TRUE(ok->isVisible());
    EXPECT_TRUE(footer->isVisible());
    if (footerArea) {
        // In the footer area the third separator lies at the old window height, where the added
        // information area begins.
        EXPECT_EQ(height, window.GetSeparators()[2]);
    } else {
        EXPECT_EQ(separators[0] + 21, window.GetSeparators()[0]);
        EXPECT_EQ(separators[1] + 21, window.GetSeparators()[1]);
        EXPECT_EQ(-1, window.GetSeparators()[2]);
    }

    expando->click();
    ASSERT_TRUE(WaitFor([&] { return !window.IsAnimating(); }));
    EXPECT_FALSE(window.IsExpanded());
    EXPECT_FALSE(information->isVisible());
    EXPECT_EQ(height, window.height());
    EXPECT_EQ(okAt, ok->pos());
    EXPECT_EQ(footerAt, footer->pos());
    // After collapsing, all three separators must be back at their start values.
    EXPECT_EQ(separators, window.GetSeparators());

    std::vector<uintptr_t> states;
    for (const auto& event : recorder.GetEvents()) {
        if (event.code == TDN_EXPANDO_BUTTON_CLICKED)
            states.push_back(event.wParam);
    }
    EXPECT_EQ((std::vector<uintptr_t>{1, 0}), states);
}

// Each flag setting has an unanimated and an animated row, and the animated rows expect a slightly
// larger growth.
INSTANTIATE_TEST_SUITE_P(Table, ExpansionTest,
                         testing::Values(ExpansionCase{0, false, 21}, ExpansionCase{0, true, 22},
                                         ExpansionCase{TDF_EXPAND_FOOTER_AREA, false, 31},
                                         ExpansionCase{TDF_EXPAND_FOOTER_AREA, true, 33}));

TEST_F(TaskDialogWindowTest, F1AsksForHelpAndEnterPressesTheDefaultButton)
{
    CallbackRecorder recorder;
    TaskDialogConfig config = Page(0, TDCBF_OK_BUTTON | TDCBF_CANCEL_BUTTON);
    // Cancel is the default button and must hold the focus. F1 sends one TDN_HELP without closing
    // the dialog, and Return then presses the focused Cancel, so the result is IDCANCEL.
    config.defaultButton = IDCANCEL;
    recorder.Attach(config);
    recorder.SetHandler([](TaskDialogWindow& window, uint32_t code, uintptr_t) {
        if (code == TDN_CREATED) {
            Post(&window, [&window] {
                EXPECT_EQ(window.GetControl(IDCANCEL), window.focusWidget());
                QKeyEvent help(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
                QApplication::sendEvent(&window, &help);
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(&window, &enter);
            });
        }
        return S_OK;
    });
    int button = 0;
    ASSERT_EQ(S_OK, TaskDialogIndirect(config, &button, nullptr, nullptr));
    EXPECT_EQ(IDCANCEL, button);
    EXPECT_EQ(1, recorder.Count(TDN_HELP));
}

TEST_F(TaskDialogWindowTest, IconsAreReplacedByTheIconRules)
{
    TaskDialogConfig config = Page(TDF_CAN_BE_MINIMIZED, TDCBF_OK_BUTTON);
    config.mainIcon = TaskDialogIcon::FromId(TD_WARNING_ICON);
    config.footerIcon = TaskDialogIcon::FromId(TD_INFORMATION_ICON);
    config.footer = u"Footer";
    TaskDialogPage page;
    ASSERT_EQ(S_OK, TaskDialog::Instance().Prepare(config, page));
    // Standard icon ids are drawn at 32 pixels for the main icon and 16 for the footer icon.
    // UpdateIcon redraws at the same sizes, and the unknown id 77 clears the footer icon.
    EXPECT_EQ(TaskDialogIcons::Draw(kIconWarning, 32), page.mainIcon);
    EXPECT_EQ(TaskDialogIcons::Draw(kIconInformation, 16), page.footerIcon);
    TaskDialogWindow window(page, false, true);
    auto* main = dynamic_cast<IconControl*>(window.GetControl(window.GetLayout().mainIconId));
    auto* footer = dynamic_cast<IconControl*>(window.GetControl(window.GetLayout().footerIconId));
    ASSERT_TRUE(main != nullptr && footer != nullptr);
    window.UpdateIcon(TDIE_ICON_MAIN, TaskDialogIcon::FromId(TD_SHIELD_ICON));
    EXPECT_EQ(TaskDialogIcons::Draw(kIconShield, 32), main->GetImage());
    window.UpdateIcon(TDIE_ICON_FOOTER, TaskDialogIcon::FromId(TD_ERROR_ICON));
    EXPECT_EQ(TaskDialogIcons::Draw(kIconError, 16), footer->GetImage());
    // An icon id of no resources gives no icon.
    window.UpdateIcon(TDIE_ICON_FOOTER, TaskDialogIcon::FromId(77));
    EXPECT_TRUE(footer->GetImage().isNull());
}

TEST_F(TaskDialogWindowTest, RightToLeftMirrorsThePlaces)
{
    // The fake measurer gives both windows the same sizes, so the only difference between the two
    // layouts is their direction.
    UseFakeMeasurer();
    TaskDialogConfig config = Page(0, TDCBF_OK_BUTTON);
    TaskDialogPage page;
    ASSERT_EQ(S_OK, TaskDialog::Instance().Prepare(config, page));
    TaskDialogWindow leftToRight(page, false, true);
    config.flags = TDF_RTL_LAYOUT;
    ASSERT_EQ(S_OK, TaskDialog::Instance().Prepare(config, page));
    TaskDialogWindow rightToLeft(page, false, true);
    EXPECT_EQ(Qt::RightToLeft, rightToLeft.layoutDirection());
    const int width = leftToRight.width();
    ASSERT_EQ(width, rightToLeft.width());
    for (int id : {IDOK, page.layout.contentId, page.layout.mainInstructionId}) {
        const QRect ltr = leftToRight.GetControl(id)->geometry();
        const QRect rtl = rightToLeft.GetControl(id)->geometry();
        // Each place is mirrored as width - x - width of the control. For a 400-pixel window with
        // OK at x 300 and 80 wide, the right-to-left OK must start at 20.
        EXPECT_EQ(width - ltr.x() - ltr.width(), rtl.x()) << id;
        EXPECT_EQ(ltr.y(), rtl.y()) << id;
        EXPECT_EQ(ltr.size(), rtl.size()) << id;
    }
}

TEST_F(TaskDialogWindowTest, ElementTextsAndEnabledButtons)
{
    TaskDialogConfig config = Page(TDF_ENABLE_HYPERLINKS | TDF_USE_COMMAND_LINKS, TDCBF_CANCEL_BUTTON);
    config.buttons = {{1213, u"Send"}};
    config.radioButtons = {{20, u"A"}};
    TaskDialogPage page;
    ASSERT_EQ(S_OK, TaskDialog::Instance().Prepare(config, page));
    TaskDialogWindow window(page, false, true);
    const TaskDialogLayout& layout = window.GetLayout();
    // SetElementText returns 1 for an element the page has and 0 for the absent footer.
    // UpdateElementText returns 1 for the expanded information even though none was configured.
    EXPECT_EQ(1, window.SetElementText(TDE_MAIN_INSTRUCTION, u"New instruction"));
    EXPECT_EQ(QStringLiteral("New instruction"),
              qobject_cast<QLabel*>(window.GetControl(layout.mainInstructionId))->text());
    EXPECT_EQ(1, window.SetElementText(TDE_CONTENT, u"Go <a href=\"https://example.com/\">there</a>"));
    EXPECT_TRUE(qobject_cast<QLabel*>(window.GetControl(layout.contentId))
                    ->text()
                    .contains(QStringLiteral("<a href=\"https://example.com/\">there</a>")));
    EXPECT_EQ(0, window.SetElementText(TDE_FOOTER, u"No footer here"));
    EXPECT_EQ(1, window.UpdateElementText(TDE_EXPANDED_INFORMATION, u"Nor information"));

    window.EnableButton(1213, false);
    EXPECT_FALSE(window.GetControl(1213)->isEnabled());
    // EnableButton ignores ids that belong to radio buttons; only EnableRadioButton disables them.
    window.EnableButton(20, false);  // a radio button is not a button
    EXPECT_TRUE(window.GetControl(20)->isEnabled());
    window.EnableRadioButton(20, false);
    EXPECT_FALSE(window.GetControl(20)->isEnabled());
    window.EnableButton(IDCANCEL, false);
    EXPECT_FALSE(window.GetControl(IDCANCEL)->isEnabled());
}

}  // namespace
}  // namespace ZEL
