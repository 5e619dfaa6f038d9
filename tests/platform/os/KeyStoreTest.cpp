/*
 * Checks the binary form of KeyRecord and how KeyStore maps backslash-separated key paths onto
 * ".key" files below a root folder. A record's named, typed values are encoded byte for byte and
 * decoded only when the bytes match exactly. The fixture tests create keys, rewrite, read, list
 * and delete them, refuse paths that would leave the root, and run registry-style operations that
 * report errno codes. Each fixture test works in a fresh folder made by mkdtemp and removed whole
 * in TearDown. Other tests cover where the volatile store is placed and, when run as root, handing
 * files to another owner.
 */
#include "os/KeyStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace ZEL::os {
namespace {

// The expected bytes trace the layout: "ZKEY", a 32-bit 1, then the entry count 3, all
// little-endian. Each entry is a 32-bit name length, the name, a 32-bit type (kText gives 1,
// SetU32 gives 4, SetU64 gives 11), a 32-bit data length and the data. "Name" takes 4+4+4+4+4 = 20
// bytes, "Id" takes 18 and "W" takes 21, so the whole record is 12+20+18+21 = 71 bytes.
TEST(KeyRecord, EncodesTheKeyFileByteForByte)
{
    KeyRecord record;
    const uint8_t text[] = {'a', 0, 0, 0};
    record.Set("Name", KeyRecord::kText, text, sizeof(text));
    // Stored little-endian, so 0x01020304 appears as the bytes 4, 3, 2, 1.
    record.SetU32("Id", 0x01020304);
    record.SetU64("W", 0xfffffffffffffffeull);
    // clang-format off
    const std::vector<uint8_t> expected = {
        'Z', 'K', 'E', 'Y', 1, 0, 0, 0, 3, 0, 0, 0,
        4, 0, 0, 0, 'N', 'a', 'm', 'e', 1, 0, 0, 0, 4, 0, 0, 0, 'a', 0, 0, 0,
        2, 0, 0, 0, 'I', 'd', 4, 0, 0, 0, 4, 0, 0, 0, 4, 3, 2, 1,
        1, 0, 0, 0, 'W', 11, 0, 0, 0, 8, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    };
    // clang-format on
    EXPECT_EQ(expected, record.Encode());

    KeyRecord decoded;
    ASSERT_TRUE(KeyRecord::Decode(expected.data(), expected.size(), decoded));
    uint32_t id = 0;
    uint64_t window = 0;
    EXPECT_TRUE(decoded.GetU32("Id", id));
    EXPECT_EQ(0x01020304u, id);
    EXPECT_TRUE(decoded.GetU64("W", window));
    EXPECT_EQ(0xfffffffffffffffeull, window);
    // The getter checks the stored type, so a value of kind 11 is not read as 32 bits even though
    // eight bytes are there.
    EXPECT_FALSE(decoded.GetU32("W", id));  // another type
    EXPECT_EQ(nullptr, decoded.Find("Missing"));

    // Every cut-short or extended form is refused.
    for (size_t size = 0; size < expected.size(); ++size) {
        // Every prefix from 0 to 70 bytes must fail, so Decode has to check each length against
        // the bytes that remain.
        EXPECT_FALSE(KeyRecord::Decode(expected.data(), size, decoded)) << size;
    }
    std::vector<uint8_t> longer = expected;
    longer.push_back(0);
    // A trailing byte is refused too: Decode must use up the buffer exactly.
    EXPECT_FALSE(KeyRecord::Decode(longer.data(), longer.size(), decoded));
    std::vector<uint8_t> hugeCount = expected;
    // Bytes 8 and 11 are the low and high bytes of the count, so the record now claims 0xFF0000FF
    // entries in 71 bytes, and Decode has to reject it.
    hugeCount[8] = 0xff;
    hugeCount[11] = 0xff;
    EXPECT_FALSE(KeyRecord::Decode(hugeCount.data(), hugeCount.size(), decoded));
}

class KeyStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the X's in place, so the template must be a writable array.
        char folder[] = "/tmp/zel-keystore-XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(folder));
        base = folder;
    }
    void TearDown() override { std::filesystem::remove_all(base); }
    std::string base;
};

TEST_F(KeyStoreTest, WritesReadsAndDeletesKeys)
{
    // The root does not exist yet, and WriteKey has to create every folder on the way.
    KeyStore store(base + "/vesk/registry");
    KeyRecord record;
    record.SetU32("ProcessId", 42);
    ASSERT_TRUE(store.WriteKey("SOFTWARE\\Morva\\Instances\\veskpatch", record));
    // Each backslash-separated part becomes one folder level, and the last part is the file name
    // with ".key" added.
    const std::string file = base + "/vesk/registry/SOFTWARE/Morva/Instances/veskpatch.key";
    EXPECT_EQ(file, store.KeyFilePath("SOFTWARE\\Morva\\Instances\\veskpatch"));
    EXPECT_TRUE(std::filesystem::exists(file));
    // Folders created for keys get owner-only read, write and execute permissions (0700).
    EXPECT_EQ(std::filesystem::perms::owner_all,
              std::filesystem::status(base + "/vesk/registry/SOFTWARE").permissions());

    record.SetU32("ProcessId", 43);
    ASSERT_TRUE(store.WriteKey("SOFTWARE\\Morva\\Instances\\veskpatch", record));
    KeyRecord read;
    uint32_t pid = 0;
    ASSERT_TRUE(store.ReadKey("SOFTWARE\\Morva\\Instances\\veskpatch", read));
    EXPECT_TRUE(read.GetU32("ProcessId", pid));
    EXPECT_EQ(43u, pid);
    // No temporary file is left beside the key.
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(base + "/vesk/registry/SOFTWARE/Morva/Instances"),
                               std::filesystem::directory_iterator()));

    EXPECT_TRUE(store.DeleteKey("SOFTWARE\\Morva\\Instances\\veskpatch"));
    EXPECT_FALSE(store.ReadKey("SOFTWARE\\Morva\\Instances\\veskpatch", read));
    // Deleting a key that is already gone still counts as success.
    EXPECT_TRUE(store.DeleteKey("SOFTWARE\\Morva\\Instances\\veskpatch"));  // already gone
}

TEST_F(KeyStoreTest, SubKeysAreListedByName)
{
    KeyStore store(base + "/registry");
    // Listing under a key that does not exist gives an empty list, not an error.
    EXPECT_TRUE(store.ListSubKeys("SOFTWARE\\Morva\\Instances").empty());
    KeyRecord record;
    ASSERT_TRUE(store.WriteKey("SOFTWARE\\Morva\\Instances\\vesk", record));
    ASSERT_TRUE(store.WriteKey("SOFTWARE\\Morva\\Instances\\veskpatch", record));
    ASSERT_TRUE(store.WriteKey("SOFTWARE\\Morva\\Instances\\veskpatch\\Deeper", record));
    // "veskpatch" shows up once, although it exists both as a .key file and as the folder that
    // holds "Deeper".
    EXPECT_EQ((std::vector<std::string>{"vesk", "veskpatch"}), store.ListSubKeys("SOFTWARE\\Morva\\Instances"));
    // "Morva" holds only the folder "Instances", with no "Instances.key" beside it, so no sub-key
    // is listed.
    EXPECT_TRUE(store.ListSubKeys("SOFTWARE\\Morva").empty());  // a folder on the way, no key
    EXPECT_TRUE(store.ListSubKeys("..").empty());
}

TEST_F(KeyStoreTest, KeyPathsThatLeaveTheStoreAreRefused)
{
    KeyStore store(base + "/store");
    KeyRecord record;
    // Refused: an empty path, "." or ".." parts, the empty parts made by a doubled, leading or
    // trailing backslash, and forward slashes.
    const char* paths[] = {"", "..", "a\\..\\b", "a\\\\b", "a/b", ".", "a\\", "\\a", "a\\.\\b"};
    for (const char* path : paths) {
        EXPECT_FALSE(store.WriteKey(path, record)) << path;
        EXPECT_EQ("", store.KeyFilePath(path)) << path;
    }
    // A refused path must not create even the store's root folder.
    EXPECT_FALSE(std::filesystem::exists(base + "/store"));
}

TEST_F(KeyStoreTest, DamagedKeyFileReadsAsMissing)
{
    KeyStore store(base);
    // The file exists, but its bytes are not a valid encoding, so ReadKey reports it the same way
    // as a missing key.
    std::ofstream(base + "/Broken.key") << "not a key";
    KeyRecord read;
    EXPECT_FALSE(store.ReadKey("Broken", read));
}

TEST(KeyStore, VolatileStoreLivesInTheRuntimeFolderOrAPrivateFallback)
{
    ::setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
    // An absolute XDG_RUNTIME_DIR places the store at "vesk/registry" below it.
    EXPECT_EQ("/run/user/4242/vesk/registry", KeyStore::CurrentUserVolatile().Root());
    ::unsetenv("XDG_RUNTIME_DIR");
    const std::string fallback = "/tmp/vesk-" + std::to_string(::geteuid());
    EXPECT_EQ(fallback + "/registry", KeyStore::CurrentUserVolatile().Root());
    // The fallback folder under /tmp is named after the effective user id and has owner-only
    // permissions.
    EXPECT_EQ(std::filesystem::perms::owner_all, std::filesystem::status(fallback).permissions());
    ::setenv("XDG_RUNTIME_DIR", "relative/path", 1);
    // A relative XDG_RUNTIME_DIR is ignored, and the fallback is used.
    EXPECT_EQ(fallback + "/registry", KeyStore::CurrentUserVolatile().Root());
}

// The registry's operations on the persistent store: a key is created once, values are set,
// asked for and deleted one by one, and a key goes only when it has no sub-keys left (taking its
// emptied folders along).
TEST_F(KeyStoreTest, RegistryOperationsKeepKeysAndSubKeysApart)
{
    KeyStore store(base + "/registry/HKEY_CURRENT_USER");
    bool created = false;
    // SetValue never creates the key; it reports ENOENT when the key is missing.
    EXPECT_EQ(ENOENT, store.SetValue("Software\\Game", "Name", KeyRecord::kText, "a\0", 2));
    ASSERT_EQ(0, store.CreateKey("Software", created));
    EXPECT_TRUE(created);
    ASSERT_EQ(0, store.CreateKey("Software", created));
    // Creating a key that exists succeeds and reports through `created` that nothing new was made.
    EXPECT_FALSE(created);
    ASSERT_EQ(0, store.CreateKey("Software\\Game", created));
    EXPECT_TRUE(created);
    EXPECT_TRUE(store.KeyExists("Software\\Game"));
    EXPECT_FALSE(store.ValueExists("Software\\Game", "Name"));
    ASSERT_EQ(0, store.SetValue("Software\\Game", "Name", KeyRecord::kText, "a\0", 2));
    ASSERT_EQ(0, store.SetValue("Software\\Game", "Size", KeyRecord::kU32, "\1\0\0\0", 4));
    EXPECT_TRUE(store.ValueExists("Software\\Game", "Name"));

    // "Software" still has the sub-key "Game", so it cannot be deleted.
    EXPECT_EQ(ENOTEMPTY, store.DeleteKeyWithoutSubKeys("Software"));
    EXPECT_EQ(0, store.DeleteValue("Software\\Game", "Name"));
    // Unlike DeleteKey, deleting a missing value reports ENOENT.
    EXPECT_EQ(ENOENT, store.DeleteValue("Software\\Game", "Name"));
    EXPECT_TRUE(store.ValueExists("Software\\Game", "Size"));
    // Values left in the key do not block deleting it; only sub-keys do.
    EXPECT_EQ(0, store.DeleteKeyWithoutSubKeys("Software\\Game"));
    EXPECT_EQ(ENOENT, store.DeleteKeyWithoutSubKeys("Software\\Game"));
    // With "Game.key" gone, the "Software" folder is empty and is removed, while "Software.key"
    // stays.
    EXPECT_FALSE(std::filesystem::exists(base + "/registry/HKEY_CURRENT_USER/Software"));
    EXPECT_EQ(0, store.DeleteKeyWithoutSubKeys("Software"));
    EXPECT_EQ(std::vector<std::string>(), [&] {
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(base + "/registry/HKEY_CURRENT_USER")) {
            left.push_back(entry.path().filename().string());
        }
        return left;
    }());
    // The persistent registry folder is "vesk/registry" under the given configuration folder.
    EXPECT_EQ("/home/u/.config/vesk/registry", KeyStore::PersistentRegistryFolder("/home/u/.config"));
}

// A store that writes for another user (a program running as root) gives that user the folders
// and key files it makes, and keeps writing into them.
TEST_F(KeyStoreTest, StoreOfAnotherOwnerGivesItsFilesAway)
{
    // Only root can give files to another user, so the test is skipped for other users.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give files to another user";
    }
    KeyStore store(base + "/config/vesk/registry/HKEY_CURRENT_USER");
    store.SetOwner(4242, 4343);
    bool created = false;
    ASSERT_EQ(0, store.CreateKey("Software\\Game", created));
    ASSERT_EQ(0, store.SetValue("Software\\Game", "Size", KeyRecord::kU32, "\1\0\0\0", 4));
    // "/config" lies above the store's root, so ownership is handed over for every folder the
    // store creates, not only those below its root.
    for (const char* path : {"/config", "/config/vesk/registry", "/config/vesk/registry/HKEY_CURRENT_USER/Software",
                             "/config/vesk/registry/HKEY_CURRENT_USER/Software/Game.key"}) {
        struct stat info;
        ASSERT_EQ(0, ::stat((base + path).c_str(), &info)) << path;
        EXPECT_EQ(4242u, info.st_uid) << path;
        EXPECT_EQ(4343u, info.st_gid) << path;
    }
}

}  // namespace
}  // namespace ZEL::os
