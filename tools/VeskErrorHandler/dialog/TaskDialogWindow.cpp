/*
 * Shows one prepared task-dialog page as a modal Qt dialog and reports what happens to the page's
 * callback. The constructor creates one widget per layout item at its rectangle, mirrored under
 * right-to-left. Execute runs Initialize, the modal loop and the destroyed notice. Every click
 * funnels through OnCommand, which separates radio buttons, the expando, the verification box and
 * buttons that end the dialog. The message methods change widgets in place. The background is
 * painted from the separator figures, and expanding moves widgets and grows the window either at
 * once or through a timer-driven animation.
 */
#include "VeskErrorHandler/dialog/TaskDialogWindow.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include "VeskErrorHandler/dialog/CommandLink.h"
#include "VeskErrorHandler/dialog/IconControl.h"
#include "VeskErrorHandler/dialog/LinkLabel.h"
#include "VeskErrorHandler/dialog/TaskDialog.h"
#include "VeskErrorHandler/dialog/TaskDialogIcons.h"

namespace ZEL {
namespace {

// Colours of the progress bar's states.
constexpr QRgb kProgressNormal = 0xFF06B025;
constexpr QRgb kProgressError = 0xFFDA2626;
constexpr QRgb kProgressPaused = 0xFFDAB60B;

QString ToQString(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

// Sets the widget's own background and text colours and turns on autofill so it paints that
// background itself. Links get a fixed colour.
void SetColours(QWidget* widget, QRgb background, QRgb text)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(background));
    palette.setColor(QPalette::WindowText, QColor::fromRgb(text));
    palette.setColor(QPalette::Link, QColor(0x00, 0x66, 0xCC));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// The application palette's button-text colour, used for every text on the page.
QRgb ButtonTextColour()
{
    return QApplication::palette().color(QPalette::ButtonText).rgb();
}

}  // namespace

// Builds the window from the layout alone; no notice is sent here, so the callback hears nothing
// before Initialize.
TaskDialogWindow::TaskDialogWindow(TaskDialogPage page, bool navigated, bool animationAllowed)
    : QDialog(page.config.parent), m_page(std::move(page)), m_navigated(navigated), m_animationAllowed(animationAllowed)
{
    // The close box and system menu appear only when the page may be cancelled, matching reject,
    // which refuses Escape otherwise.
    const bool closeBox = CancellationAllowed();
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (closeBox)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (m_page.Has(TDF_CAN_BE_MINIMIZED))
        flags |= Qt::WindowMinimizeButtonHint;
    setWindowFlags(flags);
    setModal(true);
    setWindowTitle(ToQString(m_page.windowTitle));
    if (m_page.Has(TDF_RTL_LAYOUT))
        setLayoutDirection(Qt::RightToLeft);
    setFont(m_page.normalFont);
    m_separators = m_page.layout.separators;
    m_expanded = m_page.Has(TDF_EXPANDED_BY_DEFAULT);
    // Fixed to the computed client size; afterwards only GrowBottom changes it.
    setFixedSize(m_page.layout.clientWidth, m_page.layout.clientHeight);
    CreateControls();

    // The timers are connected but not started. The callback timer starts in Initialize under
    // TDF_CALLBACK_TIMER, and the animation timer starts in ToggleExpansion.
    m_callbackTimer.setInterval(kCallbackTimerMs);
    connect(&m_callbackTimer, &QTimer::timeout, this, [this] { OnCallbackTimer(); });
    m_animationTimer.setInterval(kAnimationTimerMs);
    connect(&m_animationTimer, &QTimer::timeout, this, [this] { OnAnimationTick(); });
}

TaskDialogWindow::~TaskDialogWindow() = default;

// Under right-to-left the rectangle is mirrored across the client width: a 100-wide item at left
// 10 in a 400-wide client moves to left 290.
QRect TaskDialogWindow::ToRect(const TaskDialogRect& rect) const
{
    int left = rect.left;
    if (m_page.Has(TDF_RTL_LAYOUT))
        left = m_page.layout.clientWidth - rect.right;
    return QRect(left, rect.top, rect.Width(), rect.Height());
}

// Items with negative ids are placed but cannot be found by id.
void TaskDialogWindow::AddControl(int id, QWidget* widget)
{
    if (id >= 0)
        m_controls[id] = widget;
}

// Link text gets the markup parser and forwards clicks as TDN_HYPERLINK_CLICKED, passing a pointer
// to a local UTF-16 copy that is valid only during the callback. Plain text is word-wrapped,
// placed top-left and shown literally.
QLabel* TaskDialogWindow::MakeText(const TaskDialogLayoutItem& item, const QFont& font, QRgb background, QRgb text)
{
    QLabel* label;
    if (item.kind == TaskDialogItemKind::LinkText) {
        auto* link = new LinkLabel(this);
        link->SetMarkup(item.text);
        connect(link, &QLabel::linkActivated, this, [this](const QString& address) {
            const std::u16string wide = address.toStdU16String();
            Notify(TDN_HYPERLINK_CLICKED, 0, reinterpret_cast<intptr_t>(wide.c_str()));
        });
        label = link;
    } else {
        label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setText(ToQString(item.text));
    }
    label->setFont(font);
    label->setContentsMargins(0, 0, 0, 0);
    SetColours(label, background, text);
    return label;
}

// Creates widgets in layout order; the role picks the widget type and the member that keeps it.
void TaskDialogWindow::CreateControls()
{
    const QRgb text = ButtonTextColour();
    const bool footerArea = m_page.Has(TDF_EXPAND_FOOTER_AREA);
    // The arrow, hot-arrow and shield pictures shared by every command link.
    const CommandLink::Pictures pictures{m_page.Picture(kIconArrow, 16), m_page.Picture(kIconArrowHot, 16),
                                         m_page.Picture(kIconShield, 16)};
    for (const TaskDialogLayoutItem& item : m_page.layout.items) {
        QWidget* widget = nullptr;
        switch (item.role) {
        case TaskDialogItemRole::MainIcon:
            m_mainIcon = new IconControl(this, 32);
            m_mainIcon->SetImage(m_page.mainIcon);
            widget = m_mainIcon;
            break;
        case TaskDialogItemRole::FooterIcon:
            m_footerIcon = new IconControl(this, 16);
            m_footerIcon->SetImage(m_page.footerIcon);
            widget = m_footerIcon;
            break;
        case TaskDialogItemRole::MainInstruction:
            m_mainInstruction = MakeText(item, m_page.largeFont, kWhite, kMainInstruction);
            widget = m_mainInstruction;
            break;
        case TaskDialogItemRole::Content:
            m_content = MakeText(item, m_page.normalFont, kWhite, text);
            widget = m_content;
            break;
        case TaskDialogItemRole::ExpandedInformation:
            m_expandedInformation = MakeText(item, m_page.normalFont, footerArea ? kGrey : kWhite, text);
            widget = m_expandedInformation;
            break;
        case TaskDialogItemRole::Footer:
            m_footer = MakeText(item, m_page.normalFont, kGrey, text);
            widget = m_footer;
            break;
        case TaskDialogItemRole::ProgressBar:
            m_progress = new QProgressBar(this);
            m_progress->setTextVisible(false);
            // Range and value come from member state, so a bar created later still shows the
            // settings already made.
            m_progress->setRange(m_rangeMinimum, m_rangeMaximum);
            m_progress->setValue(m_position);
            widget = m_progress;
            break;
        case TaskDialogItemRole::RadioButton: {
            auto* radio = new QRadioButton(ToQString(item.text), this);
            SetColours(radio, kWhite, text);
            const int id = item.id;
            connect(radio, &QRadioButton::clicked, this, [this, id] { OnCommand(id); });
            m_radioButtons.push_back(radio);
            widget = radio;
            break;
        }
        case TaskDialogItemRole::CommandLink: {
            auto* link = new CommandLink(this, item.id, m_page.largeFont, m_page.normalFont, pictures);
            link->setText(ToQString(item.text));
            if (!m_page.Has(TDF_USE_COMMAND_LINKS_NO_ICON))
                link->SetImage(CommandLink::Image::Arrow);
            const int id = item.id;
            connect(link, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
            m_commandLinks.push_back(link);
            widget = link;
            break;
        }
        case TaskDialogItemRole::CustomButton:
        case TaskDialogItemRole::CommonButton:
        case TaskDialogItemRole::ExpandoButton: {
            auto* button = new QPushButton(ToQString(item.text), this);
            // Auto-default is off so focus alone does not make a button the default; keyPressEvent
            // handles Enter.
            button->setAutoDefault(false);
            const int id = item.id;
            connect(button, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
            if (item.role == TaskDialogItemRole::CustomButton)
                m_customButtons.push_back(button);
            else if (item.role == TaskDialogItemRole::CommonButton)
                m_commonButtons.push_back(button);
            else
                m_expando = button;
            widget = button;
            break;
        }
        case TaskDialogItemRole::Verification:
            m_verification = new QCheckBox(ToQString(item.text), this);
            SetColours(m_verification, kGrey, text);
            // The checkbox also reports through OnCommand, which recognises it by verificationId.
            connect(m_verification, &QCheckBox::clicked, this, [this, id = item.id] { OnCommand(id); });
            widget = m_verification;
            break;
        }
        // The font is set again on every widget, overriding what MakeText or CommandLink set:
        // large for the main instruction and command links, normal for everything else.
        widget->setFont(item.role == TaskDialogItemRole::MainInstruction || item.role == TaskDialogItemRole::CommandLink
                            ? m_page.largeFont
                            : m_page.normalFont);
        widget->setGeometry(ToRect(item.rect));
        // Expanded information that starts collapsed is created hidden.
        if (!item.visible)
            widget->hide();
        AddControl(item.id, widget);
    }
    // Applies the bar's colour and range once all widgets exist.
    ApplyProgress();
}

QWidget* TaskDialogWindow::GetControl(int id) const
{
    auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

// Cancellation (Escape, the close box or a close request) is allowed by the flag or by the
// presence of a Cancel button.
bool TaskDialogWindow::CancellationAllowed() const
{
    return m_page.Has(TDF_ALLOW_DIALOG_CANCELLATION) || (m_page.config.commonButtons & TDCBF_CANCEL_BUTTON) != 0;
}

bool TaskDialogWindow::IsRadioButton(int id) const
{
    return std::any_of(m_page.radioButtons.begin(), m_page.radioButtons.end(),
                       [id](const TaskDialogLayoutButton& radio) { return radio.id == id; });
}

// Without a callback every notice returns S_OK, so no click is ever vetoed.
HRESULT TaskDialogWindow::Notify(uint32_t code, uintptr_t wParam, intptr_t lParam)
{
    if (m_page.config.callback == nullptr)
        return S_OK;
    return m_page.config.callback(this, code, wParam, lParam, m_page.config.callbackData);
}

// Runs once before the modal loop. It sends TDN_DIALOG_CONSTRUCTED, positions the window and
// applies the initial states, then sends TDN_CREATED and, after navigation, TDN_NAVIGATED. A
// callback may end the dialog during these notices, in which case Execute skips exec.
void TaskDialogWindow::Initialize()
{
    Notify(TDN_DIALOG_CONSTRUCTED);

    QWidget* owner = parentWidget();
    // Centres over the owner's frame when asked and an owner exists. Otherwise centres in the
    // available area of the owner's screen or the primary screen.
    if (m_page.Has(TDF_POSITION_RELATIVE_TO_WINDOW) && owner != nullptr) {
        const QRect area = owner->window()->frameGeometry();
        move(area.center() - rect().center());
    } else {
        QScreen* screen =
            owner != nullptr && owner->screen() != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
        if (screen != nullptr)
            move(screen->availableGeometry().center() - rect().center());
    }

    if (m_verification != nullptr && m_page.Has(TDF_VERIFICATION_FLAG_CHECKED))
        m_verification->setChecked(true);
    if (m_progress != nullptr && m_page.Has(TDF_SHOW_MARQUEE_PROGRESS_BAR))
        SetMarqueeProgressBar(true, kMarqueeIntervalMs);
    if (!m_radioButtons.empty() && !m_page.Has(TDF_NO_DEFAULT_RADIO_BUTTON)) {
        const int wanted = m_page.config.defaultRadioButton;
        // A defaultRadioButton of 0 means the first radio button.
        ClickRadioButton(wanted != 0 ? wanted : m_page.radioButtons.front().id);
    }

    if (m_page.Has(TDF_CAN_BE_MINIMIZED) && !m_page.mainIcon.isNull())
        setWindowIcon(QIcon(QPixmap::fromImage(m_page.mainIcon)));

    if (m_page.Has(TDF_CALLBACK_TIMER)) {
        m_timerStart.start();
        m_callbackTimer.start();
    }

    // Beeps only for the stock error, warning and information ids, never for an icon given as a
    // handle.
    if (!m_page.Has(TDF_USE_HICON_MAIN)) {
        const uint16_t icon = m_page.config.mainIcon.id;
        if (icon == TD_ERROR_ICON || icon == TD_WARNING_ICON || icon == TD_INFORMATION_ICON)
            QApplication::beep();
    }

    // The layout's default button gets focus, and the default role too if it is a push button.
    if (QWidget* button = GetControl(m_page.layout.defaultButtonId); button != nullptr) {
        if (auto* push = qobject_cast<QPushButton*>(button))
            push->setDefault(true);
        button->setFocus();
    }

    Notify(TDN_CREATED);
    if (m_navigated)
        Notify(TDN_NAVIGATED);
}

int TaskDialogWindow::Execute()
{
    Initialize();
    if (!m_ended)
        exec();
    // The timers stop before TDN_DESTROYED, so no timer notice follows it.
    m_callbackTimer.stop();
    m_animationTimer.stop();
    Notify(TDN_DESTROYED);
    return m_result;
}

// Hands over the configuration stored by NavigatePage, once only.
bool TaskDialogWindow::TakeNavigation(TaskDialogConfig& next)
{
    if (!m_navigationPending)
        return false;
    m_navigationPending = false;
    next = std::move(m_next);
    return true;
}

void TaskDialogWindow::EndDialog(int id)
{
    // m_ended is set first so that OnCommand and the timer ignore anything that arrives
    // afterwards.
    m_ended = true;
    m_result = id;
    m_callbackTimer.stop();
    m_animationTimer.stop();
    done(id);
}

// Radio clicks and the verification box only notify, and the expando toggles. Anything else is a
// button press. The id >= 0 tests stop an absent expando or checkbox, whose id is -1, from
// matching.
void TaskDialogWindow::OnCommand(int id)
{
    if (m_ended)
        return;
    if (IsRadioButton(id)) {
        Notify(TDN_RADIO_BUTTON_CLICKED, static_cast<uintptr_t>(id));
        return;
    }
    if (id == m_page.layout.expandoButtonId && id >= 0) {
        ToggleExpansion();
        return;
    }
    if (id == m_page.layout.verificationId && id >= 0) {
        Notify(TDN_VERIFICATION_CLICKED, m_verification->isChecked() ? 1 : 0);
        return;
    }
    OnButtonCommand(id);
}

// The callback can veto the press with S_FALSE or end the dialog itself during the notice; in
// either case nothing more happens. Otherwise the checkbox state and the first checked radio
// button are recorded before the dialog ends with the id.
void TaskDialogWindow::OnButtonCommand(int id)
{
    if (m_ended)
        return;
    if (id == IDCANCEL && !CancellationAllowed())
        return;
    if (Notify(TDN_BUTTON_CLICKED, static_cast<uintptr_t>(id)) == S_FALSE || m_ended)
        return;
    m_verificationResult = m_verification != nullptr && m_verification->isChecked();
    m_radioResult = -1;
    for (size_t i = 0; i < m_radioButtons.size(); ++i) {
        if (m_radioButtons[i]->isChecked()) {
            // m_radioButtons and page.radioButtons share indices because radio items are created
            // in input order.
            m_radioResult = m_page.radioButtons[i].id;
            break;
        }
    }
    EndDialog(id);
}

void TaskDialogWindow::reject()
{
    // Escape, the close box and a close request: a cancellation, when the page allows one.
    OnButtonCommand(IDCANCEL);
}

// F1 sends TDN_HELP. Enter, with only the keypad modifier allowed, clicks the focused push button
// or command link. From a checkbox, a radio button or any other widget it presses the default
// button through OnCommand.
void TaskDialogWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        Notify(TDN_HELP);
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        QWidget* focus = focusWidget();
        auto* button = qobject_cast<QAbstractButton*>(focus);
        if (button != nullptr && qobject_cast<QCheckBox*>(focus) == nullptr &&
            qobject_cast<QRadioButton*>(focus) == nullptr) {
            button->click();
        } else if (m_page.layout.defaultButtonId >= 0) {
            OnCommand(m_page.layout.defaultButtonId);
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

void TaskDialogWindow::OnCallbackTimer()
{
    if (m_ended)
        return;
    // Sends the milliseconds since the timer started; a callback answering S_FALSE restarts the
    // count.
    if (Notify(TDN_TIMER, static_cast<uintptr_t>(m_timerStart.elapsed())) == S_FALSE)
        m_timerStart.restart();
}

// Without a first separator the whole client is white. Otherwise the area is white above it, a
// line at it and grey below. Each further separator draws a line just above itself and a white row
// at itself, with grey continuing below.
void TaskDialogWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const QColor white = QColor::fromRgb(kWhite);
    const QColor grey = QColor::fromRgb(kGrey);
    const QColor line = QColor::fromRgb(kSeparator);
    const auto [s1, s2, s3] = m_separators;
    if (s1 < 0) {
        painter.fillRect(0, 0, w, h, white);
        return;
    }
    painter.fillRect(0, 0, w, s1, white);
    painter.fillRect(0, s1, w, 1, line);
    painter.fillRect(0, s1 + 1, w, h - s1 - 1, grey);
    for (int separator : {s2, s3}) {
        if (separator < 0)
            continue;
        painter.fillRect(0, separator - 1, w, 1, line);
        painter.fillRect(0, separator, w, 1, white);
        painter.fillRect(0, separator + 1, w, h - separator - 1, grey);
    }
}

// The messages.

int TaskDialogWindow::NavigatePage(const TaskDialogConfig& config)
{
    // Ends the loop with 0; the caller of Execute then collects the configuration through
    // TakeNavigation.
    m_next = config;
    m_navigationPending = true;
    EndDialog(0);
    return 1;
}

// Focuses the control now but queues the command, so the command runs from the event loop after
// this message returns.
void TaskDialogWindow::ClickButton(int id)
{
    if (QWidget* control = GetControl(id); control != nullptr)
        control->setFocus();
    QMetaObject::invokeMethod(
        this, [this, id] { OnCommand(id); }, Qt::QueuedConnection);
}

// Marquee mode sets the range to 0..0, which Qt shows as a busy bar. Otherwise the position is
// clamped into the range. The state picks the highlight colour: error, paused or normal.
void TaskDialogWindow::ApplyProgress()
{
    if (m_progress == nullptr)
        return;
    if (m_marquee) {
        m_progress->setRange(0, 0);
    } else {
        m_progress->setRange(m_rangeMinimum, m_rangeMaximum);
        m_progress->setValue(std::clamp(m_position, m_rangeMinimum, m_rangeMaximum));
    }
    QRgb colour = kProgressNormal;
    if (m_progressState == PBST_ERROR)
        colour = kProgressError;
    else if (m_progressState == PBST_PAUSED)
        colour = kProgressPaused;
    QPalette palette = m_progress->palette();
    palette.setColor(QPalette::Highlight, QColor::fromRgb(colour));
    m_progress->setPalette(palette);
}

void TaskDialogWindow::SetMarqueeProgressBar(bool on, int)
{
    // The bar moves at the style's own pace; the interval is not the style's to take.
    m_marquee = on;
    ApplyProgress();
}

void TaskDialogWindow::SetProgressBarMarquee(bool, int)
{
}

int TaskDialogWindow::SetProgressBarState(int state)
{
    m_progressState = state;
    ApplyProgress();
    return 1;
}

void TaskDialogWindow::SetProgressBarRange(int minimum, int maximum)
{
    m_rangeMinimum = minimum;
    // A maximum below the minimum is raised to it, so the range is never inverted.
    m_rangeMaximum = std::max(minimum, maximum);
    ApplyProgress();
}

void TaskDialogWindow::SetProgressBarPos(int position)
{
    m_position = position;
    ApplyProgress();
}

// Returns 0 when the element has no label on this page. Link labels parse the text as markup;
// other labels take it as plain text. Geometry stays unchanged, so longer text is not re-laid out.
int TaskDialogWindow::SetElementText(int element, const std::u16string& text)
{
    QLabel* label = nullptr;
    switch (element) {
    case TDE_CONTENT: label = m_content; break;
    case TDE_EXPANDED_INFORMATION: label = m_expandedInformation; break;
    case TDE_FOOTER: label = m_footer; break;
    case TDE_MAIN_INSTRUCTION: label = m_mainInstruction; break;
    default: break;
    }
    if (label == nullptr)
        return 0;
    if (auto* link = dynamic_cast<LinkLabel*>(label))
        link->SetMarkup(text);
    else
        label->setText(ToQString(text));
    return 1;
}

int TaskDialogWindow::UpdateElementText(int element, const std::u16string& text)
{
    SetElementText(element, text);
    return 1;
}

void TaskDialogWindow::ClickRadioButton(int id)
{
    // Checks only the matching radio button, so an id that matches none unchecks all of them.
    for (size_t i = 0; i < m_radioButtons.size(); ++i) {
        QRadioButton* radio = m_radioButtons[i];
        const bool chosen = m_page.radioButtons[i].id == id;
        // Unchecking needs the group's exclusivity lifted for a moment.
        radio->setAutoExclusive(false);
        radio->setChecked(chosen);
        radio->setAutoExclusive(true);
        if (chosen)
            radio->setFocus();
    }
}

void TaskDialogWindow::EnableButton(int id, bool enable)
{
    // Radio ids are refused here and other ids are refused by EnableRadioButton, so each message
    // acts only on its own kind.
    if (IsRadioButton(id))
        return;
    if (auto* button = qobject_cast<QAbstractButton*>(GetControl(id)); button != nullptr)
        button->setEnabled(enable);
}

void TaskDialogWindow::EnableRadioButton(int id, bool enable)
{
    if (!IsRadioButton(id))
        return;
    if (QWidget* radio = GetControl(id); radio != nullptr)
        radio->setEnabled(enable);
}

void TaskDialogWindow::ClickVerification(bool checked, bool focus)
{
    if (m_verification == nullptr)
        return;
    m_verification->setChecked(checked);
    if (focus)
        m_verification->setFocus();
}

// Command links swap their image to the shield and back to the arrow, or to none. Push buttons
// gain or lose a 16-pixel shield icon. Radio buttons are left alone.
void TaskDialogWindow::SetButtonElevationRequiredState(int id, bool required)
{
    for (CommandLink* link : m_commandLinks) {
        if (link->GetId() != id)
            continue;
        if (required)
            link->SetImage(CommandLink::Image::Shield);
        else
            link->SetImage(m_page.Has(TDF_USE_COMMAND_LINKS_NO_ICON) ? CommandLink::Image::None
                                                                     : CommandLink::Image::Arrow);
        return;
    }
    if (IsRadioButton(id))
        return;
    if (auto* button = qobject_cast<QPushButton*>(GetControl(id)); button != nullptr)
        button->setIcon(required ? QIcon(QPixmap::fromImage(m_page.Picture(kIconShield, 16))) : QIcon());
}

QImage TaskDialogWindow::IconImage(const TaskDialogIcon& icon, bool main) const
{
    QImage image;
    TaskDialog::LoadIcon(m_page.config, icon, main, m_page, image);
    return image;
}

// Only the image changes and the layout is not recomputed, so a page created without that icon's
// control shows no new icon.
void TaskDialogWindow::UpdateIcon(int element, const TaskDialogIcon& icon)
{
    if (element == TDIE_ICON_MAIN) {
        m_page.mainIcon = IconImage(icon, true);
        if (m_mainIcon != nullptr)
            m_mainIcon->SetImage(m_page.mainIcon);
        if (m_page.Has(TDF_CAN_BE_MINIMIZED))
            setWindowIcon(QIcon(QPixmap::fromImage(m_page.mainIcon)));
    } else if (element == TDIE_ICON_FOOTER) {
        m_page.footerIcon = IconImage(icon, false);
        if (m_footerIcon != nullptr)
            m_footerIcon->SetImage(m_page.footerIcon);
    }
}

// Expanding and collapsing.

std::vector<QWidget*> TaskDialogWindow::ControlsBelowInformation() const
{
    // The widgets below the information in content-area mode: expando, verification, footer icon
    // and text, and the row buttons.
    std::vector<QWidget*> controls;
    for (QWidget* widget : {static_cast<QWidget*>(m_expando), static_cast<QWidget*>(m_verification),
                            static_cast<QWidget*>(m_footerIcon), static_cast<QWidget*>(m_footer)}) {
        if (widget != nullptr)
            controls.push_back(widget);
    }
    controls.insert(controls.end(), m_commonButtons.begin(), m_commonButtons.end());
    controls.insert(controls.end(), m_customButtons.begin(), m_customButtons.end());
    return controls;
}

std::vector<QWidget*> TaskDialogWindow::MovedAtOnce() const
{
    // The widgets between the information and the row, which move at once even while animating.
    std::vector<QWidget*> controls;
    if (m_page.Has(TDF_USE_COMMAND_LINKS))
        controls.insert(controls.end(), m_commandLinks.begin(), m_commandLinks.end());
    controls.insert(controls.end(), m_radioButtons.begin(), m_radioButtons.end());
    if (m_progress != nullptr)
        controls.push_back(m_progress);
    return controls;
}

void TaskDialogWindow::MoveDown(const std::vector<QWidget*>& widgets, int dy)
{
    for (QWidget* widget : widgets)
        widget->move(widget->x(), widget->y() + dy);
}

// Only the height changes; the window stays fixed-size at its new height.
void TaskDialogWindow::GrowBottom(int dy)
{
    setFixedSize(width(), height() + dy);
}

// Ignored while an animation runs or when there is no expanded information. In the content area
// the distance is the information's height plus 10. The widgets above the row move at once, and
// the rest move, together with the window's growth, either now or when the animation ends. In the
// footer area nothing moves.
void TaskDialogWindow::ToggleExpansion()
{
    if (m_expandedInformation == nullptr || m_animation.IsRunning())
        return;
    m_expanded = !m_expanded;
    m_expando->setText(ToQString(m_expanded ? m_page.expandedControlText : m_page.collapsedControlText));
    const bool footerArea = m_page.Has(TDF_EXPAND_FOOTER_AREA);
    const bool animate = m_animationAllowed;
    const int sign = m_expanded ? 1 : -1;

    if (animate) {
        m_expandedInformation->hide();
        if (!footerArea) {
            for (QWidget* widget : ControlsBelowInformation())
                widget->hide();
        }
    }

    int distance;
    if (!footerArea) {
        distance = m_expandedInformation->height() + 10;
        const int dy = sign * distance;
        MoveDown(MovedAtOnce(), dy);
        // Only the first two separators move; the third stays where it is.
        std::array<int, 3> moved = m_separators;
        for (int i = 0; i < 2; ++i) {
            if (moved[i] >= 0)
                moved[i] += dy;
        }
        if (animate) {
            // Separators are hidden during the animation, and OnAnimationTick restores them from
            // m_savedSeparators.
            m_savedSeparators = moved;
            m_separators = {-1, -1, -1};
        } else {
            MoveDown(ControlsBelowInformation(), dy);
            m_expandedInformation->setVisible(m_expanded);
            m_separators = moved;
            GrowBottom(dy);
        }
    } else {
        // The window's size is its client area's here, so the distance is the information's
        // height and its margins alone.
        distance = m_expandedInformation->height() + 20;
        const int clientBottom = height();
        if (animate) {
            // The third separator marks the old client bottom, where the information appears when
            // expanded.
            m_savedSeparators = {m_separators[0], m_separators[1], m_expanded ? clientBottom : -1};
            m_separators[2] = -1;
        } else {
            m_expandedInformation->setVisible(m_expanded);
            m_separators[2] = m_expanded ? clientBottom : -1;
            GrowBottom(sign * distance);
        }
    }

    if (animate) {
        m_animation.Start(distance, m_expanded);
        update();
        m_animationTimer.start();
    } else {
        update();
    }
    // Sent after the toggle has started, with 1 for expanded.
    Notify(TDN_EXPANDO_BUTTON_CLICKED, m_expanded ? 1 : 0);
}

// Grows the window by each tick's amount. On the last tick it moves the lower widgets by the full
// distance, restores the separators, shows what was hidden and focuses the expando.
void TaskDialogWindow::OnAnimationTick()
{
    if (!m_animation.IsRunning()) {
        m_animationTimer.stop();
        return;
    }
    GrowBottom(m_animation.Tick());
    if (m_animation.IsRunning())
        return;
    m_animationTimer.stop();
    const bool footerArea = m_page.Has(TDF_EXPAND_FOOTER_AREA);
    const int dy = m_animation.IsExpanding() ? m_animation.GetDistance() : -m_animation.GetDistance();
    if (!footerArea)
        MoveDown(ControlsBelowInformation(), dy);
    m_separators = m_savedSeparators;
    if (m_expanded)
        m_expandedInformation->show();
    if (!footerArea) {
        for (QWidget* widget : ControlsBelowInformation())
            widget->show();
        for (QWidget* widget : MovedAtOnce())
            widget->show();
        for (CommandLink* link : m_commandLinks)
            link->show();
    }
    m_expando->setFocus();
    update();
}

}  // namespace ZEL
