/*
 * Keeps one player's encrypted values in a settings group. Open must come first: it sets the group
 * name and derives the cipher key from the password, or from a per-user secret, and the group's
 * stored salt. Verify then checks that every value decrypts and that the Check entry matches, and
 * deletes the group when either fails. Get decrypts one value. Set and Remove rewrite entries,
 * recompute the check over all values, then sync and restrict the file's permissions.
 */
#include "cinder/cinderui/accounts/CredentialStore.h"

#include "cinder/cinderui/accounts/UserSecrets.h"
#include "cinder/cinderui/accounts/codec/CredentialCipher.h"
#include "cinder/net/SettingsPaths.h"

#include <QFile>
#include <QSettings>

#include <algorithm>
#include <cstring>

namespace ZEL {
namespace {

const QString kSaltKey = QStringLiteral("Salt");
const QString kCheckKey = QStringLiteral("Check");
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Salt and Check are bookkeeping entries: they are never encrypted or decrypted as values, and
// Get, Set and Remove ignore them.
bool IsValueKey(const QString& key)
{
    return key != kSaltKey && key != kCheckKey;
}

}  // namespace

CredentialStore::CredentialStore(QString filePath) : m_filePath(std::move(filePath))
{
}

QString CredentialStore::FilePath() const
{
    return m_filePath.isEmpty() ? ConnectConfigPath() : m_filePath;
}

QString CredentialStore::GroupName() const
{
    // A name such as "p1" gives "Credentials_p1"; an empty name gives "Credentials_Default".
    return QStringLiteral("Credentials_") + (m_name.isEmpty() ? QStringLiteral("Default") : m_name);
}

bool CredentialStore::Open(const QByteArray& name, const QByteArray& keyMaterial)
{
    m_name = QString::fromUtf8(name);
    // A sign-in without a password gets a key nobody else can derive, not one from "".
    std::string material = keyMaterial.toStdString();
    if (material.empty())
        material = ReadOrCreateUserSecret("CredentialSecret");

    {
        QSettings settings(FilePath(), QSettings::IniFormat);
        settings.beginGroup(GroupName());
        m_salt = QByteArray::fromBase64(settings.value(kSaltKey).toByteArray());
        settings.endGroup();
    }
    // The salt stays in m_salt even when Verify later removes the group, so the first Set writes
    // back the same salt the key was derived from.
    if (m_salt.size() != CredentialCipher::kSaltSize) {
        // Written with the group's first value; a group with values but no salt fails Verify.
        m_salt.resize(CredentialCipher::kSaltSize);
        if (!CredentialCipher::Random(reinterpret_cast<unsigned char*>(m_salt.data()), m_salt.size()))
            m_salt.fill('\0');
    }
    if (material.empty() || !CredentialCipher::DeriveKey(material, m_salt.toStdString(), m_cipherKey)) {
        // No key can be made: fill it with fresh random bytes, so nothing stored before can
        // be read and nothing stored now can be read later.
        CredentialCipher::Random(m_cipherKey, sizeof m_cipherKey);
    }
    return Verify();
}

bool CredentialStore::ReadValues(QSettings& settings, std::map<std::string, std::string>& values) const
{
    // Stops at the first value that fails to decrypt and leaves the map partly filled; callers use
    // the map only when this returns true.
    for (const QString& key : settings.childKeys()) {
        if (!IsValueKey(key))
            continue;
        const std::string name = key.toStdString();
        std::optional<std::string> value =
            CredentialCipher::DecryptValue(m_cipherKey, name, settings.value(key).toString().toStdString());
        if (!value)
            return false;
        values[name] = *value;
    }
    return true;
}

bool CredentialStore::Verify()
{
    QSettings settings(FilePath(), QSettings::IniFormat);
    settings.beginGroup(GroupName());
    std::map<std::string, std::string> values;
    bool valid = ReadValues(settings, values);
    // A group without Check passes as long as all its values decrypt; with Check, the stored text
    // must equal the HMAC recomputed over the decrypted values.
    if (valid && settings.contains(kCheckKey))
        valid = settings.value(kCheckKey).toString().toStdString() == CredentialCipher::CheckText(m_cipherKey, values);
    settings.endGroup();
    if (!valid) {
        // The whole group is removed, salt and check included, and written out at once, so the
        // rejected entries do not stay on disk.
        settings.remove(GroupName());
        Finish(settings);
    }
    return valid;
}

QString CredentialStore::Get(const QString& key)
{
    if (!IsValueKey(key))
        return QString();
    QSettings settings(FilePath(), QSettings::IniFormat);
    settings.beginGroup(GroupName());
    std::optional<std::string> value =
        CredentialCipher::DecryptValue(m_cipherKey, key.toStdString(), settings.value(key).toString().toStdString());
    settings.endGroup();
    return value ? QString::fromStdString(*value) : QString();
}

void CredentialStore::Set(const QString& key, const QString& value)
{
    if (!IsValueKey(key))
        return;
    // The file is made private before anything secret goes in.
    QFile file(FilePath());
    // The empty file is created first because permissions can only be set on a file that exists.
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.close();
    file.setPermissions(kOwnerOnly);

    QSettings settings(FilePath(), QSettings::IniFormat);
    settings.beginGroup(GroupName());
    if (!settings.contains(kSaltKey))
        settings.setValue(kSaltKey, QString::fromLatin1(m_salt.toBase64()));
    settings.setValue(key, QString::fromStdString(
                               CredentialCipher::EncryptValue(m_cipherKey, key.toStdString(), value.toStdString())));
    // Recomputed after the new value is stored, so the check covers every value, including this
    // one.
    WriteCheck(settings);
    settings.endGroup();
    Finish(settings);
}

void CredentialStore::Remove(const QString& key)
{
    if (!IsValueKey(key))
        return;
    QSettings settings(FilePath(), QSettings::IniFormat);
    settings.beginGroup(GroupName());
    settings.remove(key);
    WriteCheck(settings);
    const QStringList left = settings.childKeys();
    // A group left with only Salt and Check counts as empty, so removing its last value drops the
    // whole group.
    const bool empty = std::none_of(left.begin(), left.end(), IsValueKey);
    settings.endGroup();
    if (empty)
        settings.remove(GroupName());
    Finish(settings);
}

void CredentialStore::WriteCheck(QSettings& settings) const
{
    std::map<std::string, std::string> values;
    // When some value fails to decrypt, the old Check is left untouched; the next Verify fails on
    // that value and removes the group.
    if (ReadValues(settings, values))
        settings.setValue(kCheckKey, QString::fromStdString(CredentialCipher::CheckText(m_cipherKey, values)));
}

void CredentialStore::Finish(QSettings& settings) const
{
    settings.sync();
    // Applied again after each sync, so the file stays owner-only after every write.
    QFile::setPermissions(FilePath(), kOwnerOnly);
}

int CredentialStore::CopyKey(unsigned char* buffer, size_t size) const
{
    // A size of 16 copies 16 bytes and returns 16; a size of 64 copies all 32 key bytes and
    // returns 32.
    const size_t count = std::min(size, sizeof m_cipherKey);
    std::memcpy(buffer, m_cipherKey, count);
    return static_cast<int>(count);
}

}  // namespace ZEL
