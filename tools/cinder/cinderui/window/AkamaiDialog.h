#pragma once
// The licence terms of the peer-to-peer download client, with Accept and Decline. The dialog
// only answers: exec() returns QDialog::Accepted (1) for Accept; Decline, Escape and the
// system menu's close reject it.
#include <QDialog>

#include <memory>

namespace Ui {
class AkamaiDialog;
}

namespace ZEL {

class AkamaiDialog : public QDialog {
    Q_OBJECT

public:
    explicit AkamaiDialog(QWidget* parent = nullptr);
    ~AkamaiDialog() override;

private slots:
    void on_acceptButton_clicked();
    void on_declineButton_clicked();

private:
    std::unique_ptr<Ui::AkamaiDialog> m_ui;
};

}  // namespace ZEL
