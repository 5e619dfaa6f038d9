/*
 * Routes every launcher message box and modal dialog through one point, which either asks a test
 * script or shows a real Qt box. ScriptedAnswer is consulted first, and an installed in-process
 * function wins. Otherwise a non-empty ZEL_MESSAGE_BOX_LOG makes AnswerFromEnvironment take the
 * next listed answer and append a log line. Only when neither applies does BuildMessageBox create
 * the QMessageBox on the top-level window, which is then executed. The answer list is re-read from
 * the environment for each box but indexed by a counter that lasts for the whole process.
 */
#include "cinder/cinderui/shell/MessageBoxes.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFile>
#include <QGridLayout>
#include <QPointer>
#include <QScreen>
#include <QSpacerItem>
#include <QStringList>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace ZEL {
namespace {

std::mutex g_boxLock;
MessageBoxScript g_script;
// A QPointer, so a window that has been destroyed reads back as null instead of dangling.
QPointer<QWidget> g_defaultParent;  // boxes are shown on the GUI thread only
// Index of the next ZEL_MESSAGE_BOX_ANSWERS entry. It rises by one for each logged box while an
// entry remains, even when that entry names no known button.
int g_answersTaken = 0;

// The six buttons a script can name, in the order FirstButton prefers them, whatever order the box
// shows them in.
const struct {
    QMessageBox::StandardButton button;
    const char* name;
} kButtonNames[] = {
    {QMessageBox::Ok, "Ok"},         {QMessageBox::Yes, "Yes"},     {QMessageBox::No, "No"},
    {QMessageBox::Cancel, "Cancel"}, {QMessageBox::Retry, "Retry"}, {QMessageBox::Abort, "Abort"},
};

QString ButtonName(QMessageBox::StandardButton button)
{
    for (const auto& entry : kButtonNames)
        if (entry.button == button)
            return QString::fromLatin1(entry.name);
    // Returned for NoButton and for any button not in the table, so such answers are logged as
    // None.
    return QStringLiteral("None");
}

QMessageBox::StandardButton FirstButton(QMessageBox::StandardButtons buttons)
{
    for (const auto& entry : kButtonNames)
        if (buttons.testFlag(entry.button))
            return entry.button;
    return QMessageBox::NoButton;
}

QString IconName(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Information: return QStringLiteral("Information");
    case QMessageBox::Warning: return QStringLiteral("Warning");
    case QMessageBox::Critical: return QStringLiteral("Critical");
    case QMessageBox::Question: return QStringLiteral("Question");
    default: return QStringLiteral("None");
    }
}

// The answer of the environment's script, logging the box.
QMessageBox::StandardButton AnswerFromEnvironment(const char* logPath, const MessageBoxRecord& box)
{
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    const QStringList answers =
        QString::fromLocal8Bit(std::getenv("ZEL_MESSAGE_BOX_ANSWERS")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Example: with "Yes, ,No" the lone space is not an empty part and is kept. The first box gets
    // Yes. The second gets the space, which trims to nothing, matches no name and falls back to
    // the default. The third gets No. Names must match case and spelling exactly.
    if (g_answersTaken < answers.size()) {
        const QString wanted = answers[g_answersTaken++].trimmed();
        for (const auto& entry : kButtonNames)
            if (wanted == QLatin1String(entry.name))
                answer = entry.button;
    }
    if (answer == QMessageBox::NoButton)
        answer = box.defaultButton != QMessageBox::NoButton ? box.defaultButton : FirstButton(box.buttons);
    QString text = box.text;
    // Escaping newlines keeps each box on one log line. A '|' inside a title or text is not
    // escaped and reads as an extra separator.
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    const QString line = IconName(box.icon) + QLatin1Char('|') + box.title + QLatin1Char('|') + text +
                         QLatin1Char('|') + ButtonName(answer) + QLatin1Char('\n');
    QFile log(QString::fromLocal8Bit(logPath));
    // A log file that cannot be opened only loses the line; the answer is still returned.
    if (log.open(QIODevice::Append))
        log.write(line.toUtf8());
    return answer;
}

}  // namespace

void SetMessageBoxScript(MessageBoxScript script)
{
    std::lock_guard<std::mutex> guard(g_boxLock);
    g_script = std::move(script);
}

void SetMessageBoxParent(QWidget* window)
{
    g_defaultParent = window;
}

QWidget* MessageBoxParent()
{
    return g_defaultParent.data();
}

namespace {

// The scripted answer to a box; nothing when no script runs.
std::optional<QMessageBox::StandardButton> ScriptedAnswer(const MessageBoxRecord& box)
{
    std::lock_guard<std::mutex> guard(g_boxLock);
    // The script runs with g_boxLock held. It must therefore not show a box or install a script
    // itself, since that would lock the same non-recursive mutex again.
    if (g_script)
        return g_script(box);
    // Only a set, non-empty variable turns environment scripting on; otherwise the box is shown
    // for real.
    if (const char* logPath = std::getenv("ZEL_MESSAGE_BOX_LOG"); logPath != nullptr && *logPath != '\0')
        return AnswerFromEnvironment(logPath, box);
    return std::nullopt;
}

}  // namespace

QMessageBox::StandardButton ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                           const QString& text, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton, Qt::TextFormat format,
                                           int minimumWidth)
{
    // buttonTexts is left empty, so the standard button names appear.
    return ShowMessageBox(parent, MessageBoxRecord{icon, title, text, buttons, defaultButton, {}}, format,
                          minimumWidth);
}

namespace {

// The box's frame centred on the window (the screen without one), kept on the screen.
void CentreOn(QMessageBox& box, QWidget* window)
{
    // Without a window, the box's own screen is used. Without any screen, available stays empty
    // and the box is centred but not clamped.
    QScreen* screen = window != nullptr ? window->screen() : box.screen();
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect();
    const QRect area = window != nullptr ? QRect(window->mapToGlobal(QPoint(0, 0)), window->size()) : available;
    const QRect frame = box.frameGeometry();
    QPoint topLeft = area.center() - QPoint(frame.width() / 2, frame.height() / 2);
    if (!available.isEmpty()) {
        // Clamps the position into the available area. For example, with available x from 0 to
        // 1919 and a frame 400 wide, x is limited to 0..1520, so a box centred at x 1700 moves
        // left to 1520.
        topLeft.setX(std::max(available.left(), std::min(topLeft.x(), available.right() + 1 - frame.width())));
        topLeft.setY(std::max(available.top(), std::min(topLeft.y(), available.bottom() + 1 - frame.height())));
    }
    box.move(topLeft);
}

}  // namespace

std::unique_ptr<QMessageBox> BuildMessageBox(QWidget* parent, const MessageBoxRecord& box, Qt::TextFormat format,
                                             int minimumWidth)
{
    // The box belongs to the top-level window, never to a page inside it, whose style sheet
    // (label colours and sizes, button pictures) is not meant for it; every box so has the
    // window's font.
    QWidget* window = parent != nullptr ? parent->window() : MessageBoxParent();
    auto message = std::make_unique<QMessageBox>(box.icon, box.title, box.text, box.buttons, window);
    message->setTextFormat(format);
    // Left unset for NoButton so that QMessageBox chooses its own default.
    if (box.defaultButton != QMessageBox::NoButton)
        message->setDefaultButton(box.defaultButton);
    // Texts for buttons the box lacks are ignored, because button() gives null for them.
    for (auto it = box.buttonTexts.cbegin(); it != box.buttonTexts.cend(); ++it)
        if (QAbstractButton* button = message->button(it.key()))
            button->setText(it.value());
    // The spacer spans every column of a new last row, so its width becomes a minimum for the
    // whole box. A layout that is not a grid gets no spacer.
    if (auto* grid = qobject_cast<QGridLayout*>(message->layout()); grid != nullptr && minimumWidth > 0)
        grid->addItem(new QSpacerItem(minimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(),
                      0, 1, grid->columnCount());
    // Qt places a dialog by a guess at the window manager's frame (up and left of the centre) and
    // sizes a box only as it is shown: once it is on screen it is centred on its window.
    message->winId();
    // Tracked by QPointer, so if the window is gone by the time the box appears, the box is
    // centred on its screen instead.
    QPointer<QWidget> centreOn(window);
    QMessageBox* shown = message.get();
    // The box is the connection's context, so the connection ends with the box. It fires on every
    // show, so a box shown again is centred again.
    QObject::connect(message->windowHandle(), &QWindow::visibleChanged, shown, [shown, centreOn](bool visible) {
        if (visible)
            CentreOn(*shown, centreOn.data());
    });
    return message;
}

QMessageBox::StandardButton ShowMessageBox(QWidget* parent, const MessageBoxRecord& box, Qt::TextFormat format,
                                           int minimumWidth)
{
    if (const auto answer = ScriptedAnswer(box))
        return *answer;
    // For standard buttons exec returns the pressed StandardButton. The built box is destroyed at
    // the end of this statement.
    return static_cast<QMessageBox::StandardButton>(BuildMessageBox(parent, box, format, minimumWidth)->exec());
}

int ExecDialog(QDialog& dialog)
{
    // The object name is passed as the text, so a script or log line can tell dialogs apart by it.
    const MessageBoxRecord box{QMessageBox::NoIcon, dialog.windowTitle(),
                               dialog.objectName(), QMessageBox::Ok | QMessageBox::Cancel,
                               QMessageBox::Ok,     {}};
    const auto answer = ScriptedAnswer(box);
    if (!answer)
        return dialog.exec();
    // Any answer other than Ok, including NoButton, rejects the dialog. setResult records the
    // outcome on the dialog as exec would.
    const int result = *answer == QMessageBox::Ok ? QDialog::Accepted : QDialog::Rejected;
    dialog.setResult(result);
    return result;
}

}  // namespace ZEL
