#include "cinder/cinderui/shell/MessageBoxes.h"

#include <QFile>
#include <QGridLayout>
#include <QSpacerItem>
#include <QStringList>

#include <cstdlib>
#include <mutex>

namespace ZEL {
namespace {

std::mutex g_lock;
MessageBoxScript g_script;
int g_answersTaken = 0;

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
    if (g_answersTaken < answers.size()) {
        const QString wanted = answers[g_answersTaken++].trimmed();
        for (const auto& entry : kButtonNames)
            if (wanted == QLatin1String(entry.name))
                answer = entry.button;
    }
    if (answer == QMessageBox::NoButton)
        answer = box.defaultButton != QMessageBox::NoButton ? box.defaultButton : FirstButton(box.buttons);
    QString text = box.text;
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    const QString line = IconName(box.icon) + QLatin1Char('|') + box.title + QLatin1Char('|') + text +
                         QLatin1Char('|') + ButtonName(answer) + QLatin1Char('\n');
    QFile log(QString::fromLocal8Bit(logPath));
    if (log.open(QIODevice::Append))
        log.write(line.toUtf8());
    return answer;
}

}  // namespace

void SetMessageBoxScript(MessageBoxScript script)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_script = std::move(script);
}

QMessageBox::StandardButton ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                           const QString& text, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton, Qt::TextFormat format,
                                           int minimumWidth)
{
    const MessageBoxRecord box{icon, title, text, buttons, defaultButton};
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (g_script)
            return g_script(box);
        if (const char* logPath = std::getenv("ZEL_MESSAGE_BOX_LOG"); logPath != nullptr && *logPath != '\0')
            return AnswerFromEnvironment(logPath, box);
    }
    QMessageBox message(icon, title, text, buttons, parent);
    message.setTextFormat(format);
    if (defaultButton != QMessageBox::NoButton)
        message.setDefaultButton(defaultButton);
    if (auto* grid = qobject_cast<QGridLayout*>(message.layout()); grid != nullptr && minimumWidth > 0)
        grid->addItem(new QSpacerItem(minimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(),
                      0, 1, grid->columnCount());
    return static_cast<QMessageBox::StandardButton>(message.exec());
}

}  // namespace ZEL
