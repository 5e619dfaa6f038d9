#pragma once
// The launcher's tooltip balloons: one process-wide manager queues them and shows one at a time.
// Balloons with a key are shown once per player: the keys already shown are kept in the group
// "Tooltips" of "veskpatch.cfg".
#include <QList>
#include <QMap>
#include <QObject>
#include <QPoint>
#include <QString>

class QWidget;

namespace ZEL {

class VeskTooltipLabel;

class VeskTooltip : public QObject {
    Q_OBJECT

public:
    static VeskTooltip* Instance();

    // Takes the parent of every balloon (the main window) and reads the keys already shown.
    void Load(QWidget* parent);
    // Queues a text balloon pointing at anchor; its id, or 0 when none was made (not loaded,
    // or the key was shown before). See VeskTooltipLabel::Place for the two positions.
    // A text width above 0 sets how wide the text runs.
    int Show(const QString& key, const QString& text, QWidget* anchor, int pointerPosition, int anchorPoint,
             QPoint offset = QPoint(), int textWidth = 0);
    // Puts a queued balloon on screen at once, in front of the one shown.
    void Promote(int id);
    // Removes a balloon; the next one comes up at the next ShowNext.
    void Dismiss(int id);
    void ShowNextIfLoaded();
    void SaveIfLoaded();
    void SetFont(const QString& family);

    bool IsLoaded() const { return m_loaded; }
    // The balloons not yet closed, the one on screen first.
    const QList<VeskTooltipLabel*>& Queue() const { return m_queue; }
    // Back to the state before Load, dropping every balloon (tests).
    void Reset();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    VeskTooltip() = default;

    bool IsUnshown(const QString& key) const;
    int NextId() { return ++m_lastId; }
    void Enqueue(VeskTooltipLabel* balloon);
    void ShowNext();
    void Save();

    QMap<QString, bool> m_shown;
    QList<VeskTooltipLabel*> m_queue;
    bool m_loaded = false;
    QWidget* m_parent = nullptr;
    int m_lastId = 0;
    QString m_fontFamily;
};

}  // namespace ZEL
