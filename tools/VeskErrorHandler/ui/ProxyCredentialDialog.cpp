/*
 * Builds the proxy credential prompt as a QDialog: message, an optional logon-failure line,
 * user-name and password fields, a save box and OK/Cancel. Prompt shows it modally and copies the
 * fields and the save box out only when OK was pressed. Labels come from the report texts in the
 * current language.
 */
#include "VeskErrorHandler/ui/ProxyCredentialDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "VeskErrorHandler/texts/ReportTextId.h"
#include "VeskErrorHandler/texts/ReportTexts.h"

namespace ZEL {
namespace {

QString Text(uint16_t id)
{
    // Starts empty and stays empty when the text is missing, so the label is blank rather than
    // stale.
    std::u16string text;
    LoadText(id, text);
    return QString::fromStdU16String(text);
}

// The common buttons' texts carry no access keys here.
QString ButtonText(uint16_t id)
{
    // '&' marks an access key in Qt button texts and is removed here.
    return Text(id).remove(QLatin1Char('&'));
}

}  // namespace

ProxyCredentialDialog::ProxyCredentialDialog(QWidget* owner, const std::u16string& caption,
                                             const std::u16string& message, bool logonFailure)
    : QDialog(owner)
{
    setWindowTitle(QString::fromStdU16String(caption));
    // Every widget is parented to the dialog, which deletes them with itself.
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QString::fromStdU16String(message), this);
    text->setWordWrap(true);
    text->setMinimumWidth(360);
    layout->addWidget(text);
    // The failure line appears only when earlier credentials were refused; its object name lets it
    // be found by name.
    if (logonFailure) {
        auto* failure = new QLabel(Text(kTextProxyLogonFailure), this);
        failure->setWordWrap(true);
        failure->setStyleSheet(QStringLiteral("color: #c42b1c;"));
        failure->setObjectName(QStringLiteral("logonFailure"));
        layout->addWidget(failure);
    }
    auto* form = new QFormLayout();
    m_userName = new QLineEdit(this);
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(Text(kTextProxyUserName), m_userName);
    form->addRow(Text(kTextProxyPassword), m_password);
    layout->addLayout(form);
    m_save = new QCheckBox(Text(kTextProxySave), this);
    layout->addWidget(m_save);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(ButtonText(kTextButtonOk));
    buttons->button(QDialogButtonBox::Cancel)->setText(ButtonText(kTextButtonCancel));
    layout->addWidget(buttons);
    // OK and Cancel end exec with Accepted or Rejected, which Prompt checks.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_userName->setFocus();
}

ProxyCredentials ProxyCredentialDialog::GetCredentials() const
{
    // Reads the fields as they are at the moment of the call.
    return ProxyCredentials{m_userName->text().toStdU16String(), m_password->text().toStdU16String()};
}

bool ProxyCredentialDialog::GetSave() const
{
    return m_save->isChecked();
}

bool ProxyCredentialDialog::Prompt(QWidget* owner, const std::u16string& caption, const std::u16string& message,
                                   bool logonFailure, ProxyCredentials& credentials, bool& save)
{
    ProxyCredentialDialog dialog(owner, caption, message, logonFailure);
    // Cancel, Escape or closing the window leave credentials and save untouched.
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    // Read before the stack dialog goes out of scope and its fields are destroyed.
    credentials = dialog.GetCredentials();
    save = dialog.GetSave();
    return true;
}

}  // namespace ZEL
