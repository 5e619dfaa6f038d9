#pragma once
// A player's stored social-network sign-ins, encrypted, in "veskconnect.cfg" (Qt INI) of the
// per-user settings folder: one group per player, "Credentials_<name>" ("Credentials_Default"
// without a name), holding
//   <key>   = Base64(nonce 12 | AES-256-GCM ciphertext | tag 16) of the value's bytes, with
//             the key's UTF-8 name as additional data (a value moved to another key fails);
//   "Salt"  = Base64 of 16 random bytes, the group's PBKDF2 salt;
//   "Check" = 64 hex digits, HMAC-SHA256 under the group key of the group's keys and values
//             (CredentialCipher::CheckText), so a wrong key or changed entries show.
// The group key is PBKDF2-HMAC-SHA256 of the key material (the player's password; without one
// a random secret of the user's persistent key store) and the salt. A value or check that does
// not verify means a wrong key: the group is removed, as after a password change. The file is
// kept readable by its owner only.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

class QSettings;

namespace ZEL {

class CredentialStore {
public:
    // filePath empty: "veskconnect.cfg" of the settings folder, looked up at each operation.
    explicit CredentialStore(QString filePath = QString());

    // Takes the name and derives the group key from the key material; then Verify. An empty
    // key material stands for the user's persistent secret ("CredentialSecret").
    bool Open(const QByteArray& name, const QByteArray& keyMaterial);
    // True when the group checks out under the key (or has nothing to check); otherwise the
    // group is removed and false returned.
    bool Verify();
    // The value, or an empty text when there is none (or it does not decrypt).
    QString Get(const QString& key);
    void Set(const QString& key, const QString& value);
    // Removes the entry; the group goes when nothing else is left in it.
    void Remove(const QString& key);
    QString Name() const { return m_name; }
    // Copies min(32, size) bytes of the group key; returns the count.
    int CopyKey(unsigned char* buffer, size_t size) const;
    QString GroupName() const;

private:
    QString FilePath() const;
    // The group's entries other than "Salt" and "Check", decrypted; false when one does not
    // decrypt under the key.
    bool ReadValues(QSettings& settings, std::map<std::string, std::string>& values) const;
    void WriteCheck(QSettings& settings) const;
    // Writes the settings out and keeps the file its owner's alone.
    void Finish(QSettings& settings) const;

    QString m_filePath;
    QString m_name;
    QByteArray m_salt;  // the group's salt the key was derived with
    unsigned char m_cipherKey[32] = {};
};

}  // namespace ZEL
