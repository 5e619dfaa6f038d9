/*
 * The constructor builds the generated form. Both buttons are auto-connected by their object names
 * and only close the dialog, with accept or reject.
 */
#include "cinder/cinderui/window/AkamaiDialog.h"

#include "ui_AkamaiDialog.h"

namespace ZEL {

AkamaiDialog::AkamaiDialog(QWidget* parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint), m_ui(std::make_unique<Ui::AkamaiDialog>())
{
    m_ui->setupUi(this);
}

AkamaiDialog::~AkamaiDialog() = default;

void AkamaiDialog::on_acceptButton_clicked()
{
    accept();
}

void AkamaiDialog::on_declineButton_clicked()
{
    reject();
}

}  // namespace ZEL
