// Folder access rules as POSIX ACLs: opening a folder up for one user adds exactly one entry for
// that user to the folder's access and default rules, and the rules read before come back entry
// for entry.
#include <gtest/gtest.h>

#include <acl/libacl.h>
#include <sys/acl.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "os/AccessControl.h"
#include "support/TempFolder.h"

namespace ZEL::os {
namespace {

// The rules in their short text form ("u::rwx,u:4242:rwx,g::r-x,m::rwx,o::r-x").
std::string AclText(const std::string& path, acl_type_t type)
{
    acl_t acl = ::acl_get_file(path.c_str(), type);
    if (acl == nullptr) {
        return "error";
    }
    char* text = ::acl_to_any_text(acl, nullptr, ',', TEXT_ABBREVIATE | TEXT_NUMERIC_IDS);
    std::string result = text != nullptr ? text : "error";
    ::acl_free(text);
    ::acl_free(acl);
    return result;
}

class AccessControl : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_folder / "Title");
        std::filesystem::permissions(m_folder / "Title", std::filesystem::perms(0755));
        const AclResult probe = GrantUserFolderAccess(m_folder / "Title", 4242);
        if (IsAclUnsupported(probe.error)) {
            GTEST_SKIP() << "the temporary folder's file system keeps no access rules";
        }
        ASSERT_TRUE(probe) << probe.call << " " << probe.error;
        ::acl_delete_def_file((m_folder / "Title").c_str());
        acl_t plain = ::acl_from_mode(0755);
        ::acl_set_file((m_folder / "Title").c_str(), ACL_TYPE_ACCESS, plain);
        ::acl_free(plain);
    }
    test::TempFolder m_folder;
};

TEST_F(AccessControl, GrantAddsOneEntryAndRestoreBringsTheOldRulesBack)
{
    const std::string title = m_folder / "Title";
    FolderAcl before;
    ASSERT_TRUE(ReadFolderAcl(title, before));
    EXPECT_FALSE(before.access.empty());
    EXPECT_TRUE(before.defaults.empty());

    ASSERT_TRUE(GrantUserFolderAccess(title, 4242));
    EXPECT_EQ("u::rwx,u:4242:rwx,g::r-x,m::rwx,o::r-x", AclText(title, ACL_TYPE_ACCESS));
    EXPECT_EQ("u::rwx,u:4242:rwx,g::r-x,m::rwx,o::r-x", AclText(title, ACL_TYPE_DEFAULT));
    // A second grant, or an older entry of the same user, leaves exactly one entry.
    ASSERT_TRUE(GrantUserFolderAccess(title, 4242));
    EXPECT_EQ("u::rwx,u:4242:rwx,g::r-x,m::rwx,o::r-x", AclText(title, ACL_TYPE_ACCESS));
    // What is created inside inherits the entry.
    std::filesystem::create_directory(m_folder / "Title/data");
    EXPECT_EQ("u::rwx,u:4242:rwx,g::r-x,m::rwx,o::r-x", AclText(m_folder / "Title/data", ACL_TYPE_ACCESS));

    // Another user's entry stays beside the new one.
    ASSERT_TRUE(GrantUserFolderAccess(title, 4343));
    EXPECT_EQ("u::rwx,u:4242:rwx,u:4343:rwx,g::r-x,m::rwx,o::r-x", AclText(title, ACL_TYPE_ACCESS));

    ASSERT_TRUE(WriteFolderAcl(title, before));
    FolderAcl after;
    ASSERT_TRUE(ReadFolderAcl(title, after));
    EXPECT_EQ(before.access, after.access);
    EXPECT_TRUE(after.defaults.empty());
    EXPECT_EQ("u::rwx,g::r-x,o::r-x", AclText(title, ACL_TYPE_ACCESS));
}

// Rules are kept as their entries (type, user or group, rights), so two reads of the same rules
// are equal whatever the heap held before each, and rules made up as entries can be written.
TEST_F(AccessControl, RulesAreKeptAsTheirEntries)
{
    using Tag = AclEntry::Tag;
    const std::string title = m_folder / "Title";
    ASSERT_TRUE(GrantUserFolderAccess(title, 4242));
    ASSERT_TRUE(GrantUserFolderAccess(title, 4343));
    FolderAcl first;
    ASSERT_TRUE(ReadFolderAcl(title, first));
    const std::vector<AclEntry> expected = {{Tag::kOwner, 0, 7},       {Tag::kUser, 4242, 7}, {Tag::kUser, 4343, 7},
                                            {Tag::kOwningGroup, 0, 5}, {Tag::kMask, 0, 7},    {Tag::kOther, 0, 5}};
    EXPECT_EQ(expected, first.access);
    EXPECT_EQ(expected, first.defaults);
    EXPECT_EQ(AclText(title, ACL_TYPE_ACCESS), FormatAclEntries(first.access));

    // Leftovers in freed memory that a structure's padding could pick up.
    for (int round = 0; round < 64; ++round) {
        std::vector<std::unique_ptr<char[]>> blocks;
        for (size_t size = 16; size <= 512; size += 16) {
            blocks.emplace_back(new char[size]);
            std::memset(blocks.back().get(), 0x40 + round, size);
        }
    }
    FolderAcl second;
    ASSERT_TRUE(ReadFolderAcl(title, second));
    EXPECT_EQ(first, second);

    const FolderAcl made = {{{Tag::kOwner, 0, 7},
                             {Tag::kOwningGroup, 0, 5},
                             {Tag::kGroup, 4444, 5},
                             {Tag::kMask, 0, 5},
                             {Tag::kOther, 0, 0}},
                            {}};
    ASSERT_TRUE(WriteFolderAcl(title, made));
    EXPECT_EQ("u::rwx,g::r-x,g:4444:r-x,m::r-x,o::---", AclText(title, ACL_TYPE_ACCESS));
    FolderAcl back;
    ASSERT_TRUE(ReadFolderAcl(title, back));
    EXPECT_EQ(made, back);
}

TEST_F(AccessControl, MissingFolderNamesTheFailingCall)
{
    FolderAcl acl;
    const AclResult read = ReadFolderAcl(m_folder / "missing", acl);
    EXPECT_EQ(ENOENT, read.error);
    EXPECT_STREQ("acl_get_file", read.call);
    EXPECT_EQ(ENOENT, GrantUserFolderAccess(m_folder / "missing", 4242).error);
    EXPECT_TRUE(IsAclUnsupported(EOPNOTSUPP));
    EXPECT_FALSE(IsAclUnsupported(ENOENT));
}

}  // namespace
}  // namespace ZEL::os
