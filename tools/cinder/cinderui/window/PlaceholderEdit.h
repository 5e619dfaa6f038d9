#pragma once
// A line edit that shows a grey hint while it is empty and has no focus.
#include <QLineEdit>
#include <QString>

namespace ZEL {

class PlaceholderEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit PlaceholderEdit(QWidget* parent = nullptr);

    QString PlaceholderText() const { return m_placeholderText; }
    // Repaints only when the hint changes and can be seen (no focus).
    void SetPlaceholderText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_placeholderText;
};

}  // namespace ZEL
