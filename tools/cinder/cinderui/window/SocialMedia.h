#pragma once
// The social sign-in screen of the window's form. So far an empty page; the social sign-in
// replaces it with the accounts' screen of the same name.
#include <QWidget>

namespace ZEL {

class SocialMedia : public QWidget {
    Q_OBJECT

public:
    explicit SocialMedia(QWidget* parent = nullptr) : QWidget(parent) {}
};

}  // namespace ZEL
