/*
 * Sets up, per test, an old and a new file tree in one temporary folder, copies the old tree into
 * an install folder, runs the patch server builder over both trees, and starts a test HTTP server
 * over the files it produced. The builder also writes the old version's manifest into the install
 * folder. Configure then points a director at that server and at work folders beside the install.
 * InstallEquals checks the result of a patch run by comparing file contents. Configure and Http
 * dereference m_server, which the constructor sets only as its last step.
 */
#include "tools/cinder/director/PatchServerFixture.h"

#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "cinder/prepare/PatchServerBuilder.h"

namespace ZEL::test {

namespace {

// Maps each regular file's path, relative to root, to its contents by walking the tree
// recursively. A missing root gives an empty map, so two missing trees compare equal.
std::map<std::string, std::string> ReadTree(const std::string& root)
{
    std::map<std::string, std::string> files;
    if (!std::filesystem::exists(root))
        return files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
        if (!item.is_regular_file())
            continue;
        std::string relative = std::filesystem::relative(item.path(), root).string();
        // Only a top-level manifest.txt matches this name, because nested files come back as
        // "dir/manifest.txt"; the install keeps its manifest there and the plain trees have none.
        if (relative == "manifest.txt")
            continue;
        files[relative] = TempFolder::Read(item.path().string());
    }
    return files;
}

}  // namespace

PatchServerFixture::PatchServerFixture(bool compress)
{
    // Each file gets a different second argument. Between the trees core.pak stays the same,
    // Vesk.exe and readme.txt change, gone.pak is removed and new.pak is added.
    std::string exe = PatternBytes(200000, 1);
    std::string core = PatternBytes(300000, 2);
    m_dir.Write("old/Vesk.exe", exe);
    m_dir.Write("old/data/core.pak", core);
    m_dir.Write("old/data/gone.pak", PatternBytes(50000, 3));
    m_dir.Write("old/readme.txt", "version 1.0\n");
    std::string exe2 = exe;
    // Replacing 3000 bytes with 3000 bytes keeps exe2 at 200000 bytes, so the new Vesk.exe differs
    // from the old one only in bytes 100000 to 102999.
    exe2.replace(100000, 3000, PatternBytes(3000, 4));
    m_dir.Write("new/Vesk.exe", exe2);
    m_dir.Write("new/data/core.pak", core);
    m_dir.Write("new/data/new.pak", PatternBytes(70000, 5));
    m_dir.Write("new/readme.txt", "version 2.0, with more text\n");

    // The install starts as an exact copy of 1.0; the builder then adds its manifest at the path
    // given in oldManifestFile.
    std::filesystem::copy(OldTree(), Install(), std::filesystem::copy_options::recursive);
    PatchServerBuilder::Options options;
    options.oldFolder = OldTree();
    options.oldVersion = "1.0";
    options.newFolder = NewTree();
    options.newVersion = "2.0";
    options.serverFolder = Server();
    options.compress = compress;
    options.oldManifestFile = Install() + "/manifest.txt";
    PatchServerBuilder builder(options);
    // A failed build is reported with the builder's error text, but construction goes on and the
    // server is started anyway.
    EXPECT_TRUE(builder.Build()) << builder.Error();
    m_server = std::make_unique<TestServer>(Server());
}

void PatchServerFixture::Configure(PatchingDirector& director) const
{
    // The download, apply and old-files folders are siblings of the install inside the same
    // temporary folder, named through Work.
    director.SetRemoteUrl(m_server->HttpUrl().c_str());
    director.SetLocalDir(Install().c_str());
    director.SetDownloadDir(Work("download").c_str());
    director.SetApplyDir(Work("apply").c_str());
    director.SetOldDir(Work("oldfiles").c_str());
    director.SetDownloadType(1);
}

bool PatchServerFixture::InstallEquals(const std::string& tree) const
{
    // True only if both trees hold the same relative file names with byte-equal contents.
    return ReadTree(Install()) == ReadTree(tree);
}

}  // namespace ZEL::test
