// The credential store: its file pinned by a golden fixture (made with fixed random bytes),
// round trips, and every way a wrong key or a changed file drops the group.
#include "AccountsTestSupport.h"

#include "cinder/cinderui/accounts/CredentialStore.h"
#include "cinder/cinderui/accounts/UserSecrets.h"
#include "cinder/cinderui/accounts/codec/CredentialCipher.h"

#include <QFile>
#include <QSettings>

#include <sys/stat.h>
#include <cstring>
#include <functional>

namespace ZEL::test {
namespace {

// Bytes 0x10, 0x11, ... in order: every salt and nonce of a run is known.
class FixedRandom {
public:
    FixedRandom()
    {
        // Each requested byte takes the next counter value, and the counter carries over between
        // calls, so the salts and nonces of a run follow one another. The source is removed again
        // on destruction.
        CredentialCipher::SetRandomSource([this](unsigned char* bytes, size_t size) {
            for (size_t i = 0; i < size; ++i)
                bytes[i] = m_next++;
            return true;
        });
    }
    ~FixedRandom() { CredentialCipher::SetRandomSource(nullptr); }

private:
    // This is an unsigned char, so after 0xff it wraps to 0x00.
    unsigned char m_next = 0x10;
};

class CredentialStoreTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureAccountsApplication(); }
    // The file lies in the test's own temporary folder, so each test starts with no file.
    std::string Path() const { return m_folder / "veskconnect.cfg"; }
    std::string FileText() const { return TempFolder::Read(Path()); }
    // Reads the file anew on each call, so it sees what the store has written so far.
    QStringList Groups() const
    {
        QSettings settings(QString::fromStdString(Path()), QSettings::IniFormat);
        return settings.childGroups();
    }
    TempFolder m_folder;
};

std::string Fixture(const char* name)
{
    return std::string(ZEL_ACCOUNTS_FIXTURES) + "/" + name;
}

TEST_F(CredentialStoreTest, FileBytesAreThoseOfTheGoldenFixture)
{
    // This must exist before the store opens so that every salt and nonce drawn is fixed. Any
    // change to the file layout, the order of writes or the number of random bytes drawn makes the
    // text differ from the fixture.
    FixedRandom random;
    CredentialStore store(QString::fromStdString(Path()));
    ASSERT_TRUE(store.Open("alice", "hunter2"));
    store.Set("Facebook", "fb-token-1");
    store.Set("Twitter", "tw token|tw secret");
    EXPECT_EQ(TempFolder::Read(Fixture("veskconnect-golden.cfg")), FileText());
}

TEST_F(CredentialStoreTest, ReadsTheGoldenFixture)
{
    m_folder.Write("veskconnect.cfg", TempFolder::Read(Fixture("veskconnect-golden.cfg")));
    CredentialStore store(QString::fromStdString(Path()));
    ASSERT_TRUE(store.Open("alice", "hunter2"));
    EXPECT_EQ("fb-token-1", store.Get("Facebook"));
    EXPECT_EQ("tw token|tw secret", store.Get("Twitter"));
    // "Salt" is a field of the group itself, yet Get answers it with "" just as it does for a
    // missing name.
    EXPECT_EQ("", store.Get("Missing"));
    EXPECT_EQ("", store.Get("Salt"));
    // The key is PBKDF2-HMAC-SHA256 of the password and the group's salt (0x10..0x1f).
    std::string salt;
    for (int i = 0x10; i < 0x20; ++i)
        salt += static_cast<char>(i);
    unsigned char expected[32];
    ASSERT_TRUE(CredentialCipher::DeriveKey("hunter2", salt, expected));
    unsigned char key[64] = {};
    // The buffer holds 64 bytes, but only the 32 key bytes are copied and counted.
    EXPECT_EQ(32, store.CopyKey(key, sizeof key));
    EXPECT_EQ(0, std::memcmp(expected, key, 32));
}

TEST_F(CredentialStoreTest, RoundTripAcrossStoresAndNoPlaintextInTheFile)
{
    {
        CredentialStore store(QString::fromStdString(Path()));
        ASSERT_TRUE(store.Open("bob", "correct horse"));
        store.Set("Facebook", "very-secret-token");
        store.Set("Twitter", "another-secret");
        store.Set("Facebook", "renewed-secret-token");
    }
    // A second store reading the same file shows that the values were written, with the later
    // Facebook value replacing the first.
    CredentialStore store(QString::fromStdString(Path()));
    ASSERT_TRUE(store.Open("bob", "correct horse"));
    EXPECT_EQ("renewed-secret-token", store.Get("Facebook"));
    EXPECT_EQ("another-secret", store.Get("Twitter"));
    EXPECT_EQ("bob", store.Name());
    EXPECT_EQ("Credentials_bob", store.GroupName());
    const std::string text = FileText();
    // Neither old nor current values, nor the password, may appear as text in the file.
    for (const char* secret : {"very-secret", "renewed-secret", "another-secret", "correct horse"})
        EXPECT_EQ(std::string::npos, text.find(secret)) << secret;
    struct stat info {};
    ASSERT_EQ(0, ::stat(Path().c_str(), &info));
    // Only the owner may read and write the file.
    EXPECT_EQ(0600u, info.st_mode & 0777);
}

TEST_F(CredentialStoreTest, AnotherPasswordDropsOnlyThatGroup)
{
    {
        CredentialStore store(QString::fromStdString(Path()));
        ASSERT_TRUE(store.Open("bob", "old password"));
        store.Set("Facebook", "token");
        // One store can switch groups: Open on another name works with that group's own password.
        ASSERT_TRUE(store.Open("carol", "hers"));
        store.Set("Facebook", "carols");
    }
    CredentialStore store(QString::fromStdString(Path()));
    // A wrong password makes Open fail and removes bob's group, while carol's group stays
    // untouched.
    EXPECT_FALSE(store.Open("bob", "new password"));
    EXPECT_EQ(QStringList{"Credentials_carol"}, Groups());
    // Once the group is dropped, the store gives no value for bob either.
    EXPECT_EQ("", store.Get("Facebook"));
    // Starting over under the new password works.
    store.Set("Facebook", "fresh");
    EXPECT_TRUE(store.Open("bob", "new password"));
    EXPECT_EQ("fresh", store.Get("Facebook"));
    EXPECT_TRUE(store.Open("carol", "hers"));
    EXPECT_EQ("carols", store.Get("Facebook"));
}

struct TamperRow {
    // Also used as the test name suffix, so it holds only letters, digits and underscores.
    std::string name;
    std::function<void(QSettings&)> change;  // inside the group
};

class CredentialTamperTest : public CredentialStoreTest, public ::testing::WithParamInterface<TamperRow> {};

TEST_P(CredentialTamperTest, ChangedGroupIsDropped)
{
    {
        CredentialStore store(QString::fromStdString(Path()));
        ASSERT_TRUE(store.Open("bob", "pw"));
        store.Set("Facebook", "fb");
        store.Set("Twitter", "tw");
    }
    {
        // The file is edited directly through QSettings, and this scope closes before the store
        // reads, so the change is written by then.
        QSettings settings(QString::fromStdString(Path()), QSettings::IniFormat);
        settings.beginGroup("Credentials_bob");
        GetParam().change(settings);
        settings.endGroup();
    }
    CredentialStore store(QString::fromStdString(Path()));
    EXPECT_FALSE(store.Open("bob", "pw"));
    // bob's group is the only one in the file here, so dropping it leaves no group at all.
    EXPECT_TRUE(Groups().isEmpty());
}

void FlipFirstCipherByte(QSettings& settings)
{
    // A decoded value begins with kNonceSize bytes, so index kNonceSize is the first byte after
    // them. Its low bit is flipped and the value is stored back as base64.
    QByteArray bytes = QByteArray::fromBase64(settings.value("Facebook").toByteArray());
    bytes[CredentialCipher::kNonceSize] = static_cast<char>(bytes[CredentialCipher::kNonceSize] ^ 1);
    settings.setValue("Facebook", QString::fromLatin1(bytes.toBase64()));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CredentialTamperTest,
    ::testing::Values(TamperRow{"flipped_value_byte", FlipFirstCipherByte},
                      TamperRow{"flipped_tag_byte",
                                [](QSettings& s) {
                                    QByteArray bytes = QByteArray::fromBase64(s.value("Twitter").toByteArray());
                                    // Flips the high bit of the decoded value's last byte.
                                    bytes[bytes.size() - 1] = static_cast<char>(bytes[bytes.size() - 1] ^ 0x80);
                                    s.setValue("Twitter", QString::fromLatin1(bytes.toBase64()));
                                }},
                      TamperRow{"values_swapped",
                                [](QSettings& s) {
                                    // Each value stays intact but moves to the other name; values
                                    // are bound to their key names, as
                                    // ValuesAreBoundToTheirKeyName shows, so decryption fails.
                                    const QVariant fb = s.value("Facebook");
                                    s.setValue("Facebook", s.value("Twitter"));
                                    s.setValue("Twitter", fb);
                                }},
                      TamperRow{"check_changed", [](QSettings& s) { s.setValue("Check", QString(64, '0')); }},
                      TamperRow{"value_removed", [](QSettings& s) { s.remove("Twitter"); }},
                      TamperRow{"salt_changed", [](QSettings& s) { s.setValue("Salt", "AAAAAAAAAAAAAAAAAAAAAA=="); }},
                      TamperRow{"not_base64", [](QSettings& s) { s.setValue("Facebook", "plain text"); }},
                      TamperRow{"old_unkeyed_hash_form", [](QSettings& s) { s.setValue("Hash", QString(64, 'a')); }}),
    [](const ::testing::TestParamInfo<TamperRow>& info) { return info.param.name; });

// Opening a group that has no Check succeeds and writes none. The next Set adds one, and that
// check then passes on Open.
TEST_F(CredentialStoreTest, GroupWithoutCheckIsAcceptedAndGetsOneWithTheNextChange)
{
    {
        CredentialStore store(QString::fromStdString(Path()));
        ASSERT_TRUE(store.Open("bob", "pw"));
        store.Set("Facebook", "fb");
    }
    {
        QSettings settings(QString::fromStdString(Path()), QSettings::IniFormat);
        settings.remove("Credentials_bob/Check");
    }
    CredentialStore store(QString::fromStdString(Path()));
    ASSERT_TRUE(store.Open("bob", "pw"));
    EXPECT_EQ(std::string::npos, FileText().find("Check="));
    store.Set("Twitter", "tw");
    EXPECT_NE(std::string::npos, FileText().find("Check="));
    EXPECT_TRUE(store.Open("bob", "pw"));
}

TEST_F(CredentialStoreTest, EmptyNameUsesTheDefaultGroup)
{
    CredentialStore store(QString::fromStdString(Path()));
    // An empty name is accepted and maps to the group Credentials_Default.
    ASSERT_TRUE(store.Open("", "pw"));
    store.Set("Facebook", "fb");
    EXPECT_EQ("Credentials_Default", store.GroupName());
    EXPECT_EQ(QStringList{"Credentials_Default"}, Groups());
}

TEST_F(CredentialStoreTest, RemovingTheLastValueRemovesTheGroup)
{
    CredentialStore store(QString::fromStdString(Path()));
    ASSERT_TRUE(store.Open("bob", "pw"));
    store.Set("Facebook", "fb");
    store.Set("Twitter", "tw");
    store.Remove("Facebook");
    EXPECT_EQ("", store.Get("Facebook"));
    EXPECT_EQ("tw", store.Get("Twitter"));
    // Opening again after a Remove still works, so the check follows the remaining values.
    EXPECT_TRUE(store.Open("bob", "pw"));
    store.Remove("Twitter");
    // Removing the last value deletes the whole group, and a later Open still succeeds with no
    // group present.
    EXPECT_TRUE(Groups().isEmpty());
    EXPECT_TRUE(store.Open("bob", "pw"));
}

TEST_F(CredentialStoreTest, CopyKeyCopiesAtMost32Bytes)
{
    CredentialStore store(QString::fromStdString(Path()));
    unsigned char buffer[64];
    std::memset(buffer, 0xee, sizeof buffer);
    // Before Open, the requested 16 bytes are written as zeros and buffer[16] keeps its fill, so
    // nothing past the count is touched.
    EXPECT_EQ(16, store.CopyKey(buffer, 16));  // before Open: zeros
    EXPECT_EQ(std::string(16, '\0'), std::string(reinterpret_cast<char*>(buffer), 16));
    EXPECT_EQ(0xee, buffer[16]);
    EXPECT_TRUE(store.Name().isEmpty());

    ASSERT_TRUE(store.Open("bob", "pw"));
    unsigned char whole[64];
    std::memset(whole, 0xee, sizeof whole);
    // After Open, at most 32 bytes are copied, and a 16-byte copy matches the first half of the
    // same key.
    EXPECT_EQ(32, store.CopyKey(whole, sizeof whole));
    EXPECT_EQ(0xee, whole[32]);
    EXPECT_EQ(16, store.CopyKey(buffer, 16));
    EXPECT_EQ(0, std::memcmp(buffer, whole, 16));
    EXPECT_NE(std::string(32, '\0'), std::string(reinterpret_cast<char*>(whole), 32));
}

// Built on AccountsTest, so XDG_CONFIG_HOME points into the test's own folder, where the user's
// secret is kept.
class CredentialSecretTest : public AccountsTest {};

TEST_F(CredentialSecretTest, SignInWithoutPasswordUsesTheUsersSecret)
{
    const std::string path = Folder() / "veskconnect.cfg";
    unsigned char first[32];
    unsigned char second[32];
    {
        CredentialStore store(QString::fromStdString(path));
        // With an empty password, the store derives its key from the user's secret instead.
        ASSERT_TRUE(store.Open("guest", ""));
        store.Set("Facebook", "fb");
        store.CopyKey(first, sizeof first);
    }
    CredentialStore store(QString::fromStdString(path));
    ASSERT_TRUE(store.Open("guest", ""));
    store.CopyKey(second, sizeof second);
    // Two stores over the same file and the same secret derive the same key.
    EXPECT_EQ(0, std::memcmp(first, second, 32));
    EXPECT_EQ("fb", store.Get("Facebook"));

    // The key is that of the user's secret, not of an empty password.
    const std::string secret = ReadOrCreateUserSecret("CredentialSecret");
    ASSERT_EQ(64u, secret.size());
    QSettings settings(QString::fromStdString(path), QSettings::IniFormat);
    // The group stores its salt as base64; it is decoded here to repeat the derivation.
    const std::string salt =
        QByteArray::fromBase64(settings.value("Credentials_guest/Salt").toByteArray()).toStdString();
    unsigned char fromSecret[32];
    unsigned char fromEmpty[32];
    ASSERT_TRUE(CredentialCipher::DeriveKey(secret, salt, fromSecret));
    ASSERT_TRUE(CredentialCipher::DeriveKey("", salt, fromEmpty));
    EXPECT_EQ(0, std::memcmp(first, fromSecret, 32));
    EXPECT_NE(0, std::memcmp(first, fromEmpty, 32));
    // Another user (another persistent store) cannot read it.
    const std::string other = Folder() / "other-config";
    ::setenv("XDG_CONFIG_HOME", other.c_str(), 1);
    // With XDG_CONFIG_HOME moved, another secret store is used and the derived key no longer opens
    // the group; TearDown restores the variable.
    CredentialStore foreign(QString::fromStdString(path));
    EXPECT_FALSE(foreign.Open("guest", ""));
}

TEST(CredentialCipherTest, ValuesAreBoundToTheirKeyName)
{
    unsigned char key[32] = {1, 2, 3};
    const std::string text = CredentialCipher::EncryptValue(key, "Facebook", "value");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ("value", CredentialCipher::DecryptValue(key, "Facebook", text).value_or("<none>"));
    // DecryptValue gives an empty optional when the name differs, when one key bit differs, or
    // when the text is empty or the short "AAAA".
    EXPECT_FALSE(CredentialCipher::DecryptValue(key, "Twitter", text));
    key[0] ^= 1;
    EXPECT_FALSE(CredentialCipher::DecryptValue(key, "Facebook", text));
    EXPECT_FALSE(CredentialCipher::DecryptValue(key, "Facebook", ""));
    EXPECT_FALSE(CredentialCipher::DecryptValue(key, "Facebook", "AAAA"));
    // The check covers names and values apart: ("ab","c") and ("a","bc") differ.
    EXPECT_NE(CredentialCipher::CheckText(key, {{"ab", "c"}}), CredentialCipher::CheckText(key, {{"a", "bc"}}));
    // Even with no values, the check text has 64 characters.
    EXPECT_EQ(64u, CredentialCipher::CheckText(key, {}).size());
}

}  // namespace
}  // namespace ZEL::test
