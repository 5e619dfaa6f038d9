/*
 * Keeps one process-wide queue of tooltip balloons and moves the balloon it shows to the queue's
 * front. Load must come first: it records the parent window and reads the keys already shown from
 * the "Tooltips" group of the patcher config, and until then Show makes nothing. Show queues a
 * hidden balloon, ShowNext shows the first one whose anchor is visible and saves its key, and the
 * event filter turns that balloon's Close into its removal and the next ShowNext.
 */
#include "cinder/cinderui/window/VeskTooltip.h"

#include <QEvent>
#include <QSettings>
#include <QWidget>

#include "cinder/cinderui/window/VeskTooltipLabel.h"
#include "cinder/net/SettingsPaths.h"

namespace ZEL {
namespace {

const char kGroup[] = "Tooltips";

bool AnchorVisible(const VeskTooltipLabel* balloon)
{
    const QWidget* anchor = balloon->Anchor();
    return anchor != nullptr && anchor->isVisible();
}

}  // namespace

VeskTooltip* VeskTooltip::Instance()
{
    static VeskTooltip* instance = new VeskTooltip();  // lives as long as the process
    return instance;
}

void VeskTooltip::Load(QWidget* parent)
{
    m_loaded = true;
    m_parent = parent;
    // Keys missing from the group never enter m_shown, so IsUnshown treats them as not yet shown.
    QSettings settings(PatcherConfigPath(), QSettings::IniFormat);
    settings.beginGroup(QLatin1String(kGroup));
    for (const QString& key : settings.childKeys())
        m_shown[key] = settings.value(key, false).toBool();
}

bool VeskTooltip::IsUnshown(const QString& key) const
{
    // A balloon without a key counts as unshown every time, so it can be queued again and is never
    // recorded.
    return key.isEmpty() || !m_shown.value(key, false);
}

int VeskTooltip::Show(const QString& key, const QString& text, QWidget* anchor, int pointerPosition, int anchorPoint,
                      QPoint offset, int textWidth)
{
    // 0 is never a real id: NextId pre-increments from 0, so the first balloon gets 1.
    if (!m_loaded || !IsUnshown(key))
        return 0;
    VeskTooltipLabel* balloon = VeskTooltipLabel::CreateTextBalloon(
        key, NextId(), text, anchor, m_parent, pointerPosition, anchorPoint, offset, m_fontFamily, textWidth);
    balloon->hide();
    Enqueue(balloon);
    return balloon->Id();
}

void VeskTooltip::Enqueue(VeskTooltipLabel* balloon)
{
    // Balloons end with their parent window too: the queue must not keep them then.
    connect(balloon, &QObject::destroyed, this, [this, balloon] { m_queue.removeAll(balloon); });
    m_queue.append(balloon);
    ShowNextIfLoaded();
}

void VeskTooltip::ShowNextIfLoaded()
{
    if (m_loaded)
        ShowNext();
}

void VeskTooltip::SaveIfLoaded()
{
    if (m_loaded)
        Save();
}

void VeskTooltip::ShowNext()
{
    // Balloons whose anchor was hidden or destroyed are hidden first, so none stays pointing at
    // nothing.
    for (VeskTooltipLabel* balloon : m_queue)
        if (balloon->isVisible() && !AnchorVisible(balloon))
            balloon->hide();
    int found = -1;
    for (int i = 0; i < m_queue.size() && found < 0; ++i)
        if (AnchorVisible(m_queue[i]))
            found = i;
    if (found < 0)
        return;
    // Eventfilter and Promote treat the front as the balloon on screen; with queue [A, B, C] and
    // only C's anchor visible, the queue becomes [C, A, B].
    VeskTooltipLabel* balloon = m_queue.takeAt(found);
    m_queue.prepend(balloon);
    balloon->show();
    balloon->raise();
    balloon->installEventFilter(this);
    if (!balloon->Key().isEmpty()) {
        // The key is recorded and written as soon as the balloon appears, not when it is clicked
        // away.
        m_shown[balloon->Key()] = true;
        Save();
    }
}

bool VeskTooltip::eventFilter(QObject* watched, QEvent* event)
{
    // Only the front balloon's Close counts; deleteLater is used because the event is still being
    // delivered to it.
    if (!m_queue.isEmpty() && watched == m_queue.front() && event->type() == QEvent::Close) {
        VeskTooltipLabel* balloon = m_queue.takeFirst();
        balloon->removeEventFilter(this);
        balloon->deleteLater();
        ShowNextIfLoaded();
    }
    return QObject::eventFilter(watched, event);
}

void VeskTooltip::Promote(int id)
{
    int found = -1;
    // The search starts at 1, as the front is already first; an empty or one-item queue returns
    // before front() is read.
    for (int i = 1; i < m_queue.size() && found < 0; ++i)
        if (m_queue[i]->Id() == id)
            found = i;
    if (found < 0)
        return;
    // The old front is hidden and stays second. If the promoted balloon's anchor is hidden,
    // ShowNext shows the first balloon with a visible anchor instead, possibly the old front
    // again.
    VeskTooltipLabel* front = m_queue.front();
    front->removeEventFilter(this);
    front->hide();
    m_queue.prepend(m_queue.takeAt(found));
    ShowNextIfLoaded();
}

void VeskTooltip::Dismiss(int id)
{
    for (int i = 0; i < m_queue.size(); ++i) {
        if (m_queue[i]->Id() != id)
            continue;
        VeskTooltipLabel* balloon = m_queue.takeAt(i);
        balloon->hide();
        balloon->removeEventFilter(this);
        balloon->deleteLater();
        return;
    }
}

void VeskTooltip::Save()
{
    // Every known key is written each time, not only the new one.
    QSettings settings(PatcherConfigPath(), QSettings::IniFormat);
    settings.beginGroup(QLatin1String(kGroup));
    for (auto it = m_shown.constBegin(); it != m_shown.constEnd(); ++it)
        settings.setValue(it.key(), it.value());
}

void VeskTooltip::SetFont(const QString& family)
{
    m_fontFamily = family;
    for (VeskTooltipLabel* balloon : m_queue)
        balloon->ApplyFontFamily(family);
}

void VeskTooltip::Reset()
{
    // The queue is emptied before deleting, so each balloon's destroyed handler finds nothing to
    // remove; m_lastId is kept, so ids keep rising after Reset.
    const QList<VeskTooltipLabel*> queue = m_queue;
    m_queue.clear();
    for (VeskTooltipLabel* balloon : queue) {
        balloon->removeEventFilter(this);
        delete balloon;
    }
    m_shown.clear();
    m_loaded = false;
    m_parent = nullptr;
    m_fontFamily.clear();
}

}  // namespace ZEL
