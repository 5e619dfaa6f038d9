#pragma once
// The prompt for a proxy's credentials: the caption and message of the report's texts, a user
// name, a password (never shown) and a box that keeps them in the user's keyring; after refused
// credentials it says so above the fields.
#include <string>

#include <QDialog>

#include "VeskErrorHandler/ui/ProxyCredentialStore.h"

class QCheckBox;
class QLineEdit;

namespace ZEL {

class ProxyCredentialDialog : public QDialog {
public:
    ProxyCredentialDialog(QWidget* owner, const std::u16string& caption, const std::u16string& message,
                          bool logonFailure);

    ProxyCredentials GetCredentials() const;
    bool GetSave() const;
    QLineEdit* GetUserNameField() const { return m_userName; }
    QLineEdit* GetPasswordField() const { return m_password; }
    QCheckBox* GetSaveBox() const { return m_save; }

    // Shows the prompt and waits for it: true with the credentials (and the save box) when the
    // player gave them.
    static bool Prompt(QWidget* owner, const std::u16string& caption, const std::u16string& message, bool logonFailure,
                       ProxyCredentials& credentials, bool& save);

private:
    QLineEdit* m_userName = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_save = nullptr;
};

}  // namespace ZEL
