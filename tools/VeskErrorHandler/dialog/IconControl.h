#pragma once
// The main icon (32 pixels) or the footer icon (16 pixels) of a task-dialog page: the picture
// drawn at the control's top left corner, nothing else.
#include <QImage>
#include <QWidget>

namespace ZEL {

class IconControl : public QWidget {
public:
    IconControl(QWidget* parent, int size);

    void SetImage(const QImage& image);
    const QImage& GetImage() const { return m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_size;
    QImage m_image;
};

}  // namespace ZEL
