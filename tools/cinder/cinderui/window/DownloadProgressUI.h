#pragma once
// The patch page's classic download progress display. So far an empty page in the window's form.
#include <QWidget>

namespace ZEL {

class DownloadProgressUI : public QWidget {
    Q_OBJECT

public:
    explicit DownloadProgressUI(QWidget* parent = nullptr) : QWidget(parent) {}
};

}  // namespace ZEL
