#pragma once
// The patch page's streaming progress display. So far an empty page in the window's form.
#include <QWidget>

namespace ZEL {

class StreamingProgressUI : public QWidget {
    Q_OBJECT

public:
    explicit StreamingProgressUI(QWidget* parent = nullptr) : QWidget(parent) {}
};

}  // namespace ZEL
