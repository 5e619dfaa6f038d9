#pragma once
// A patch server for one test: an old (1.0) and a new (2.0) tree, their server files made by
// the builder, served on 127.0.0.1, and an installation of 1.0 with its manifest.
#include <memory>
#include <string>

#include "cinder/director/PatchingDirector.h"
#include "support/TempFolder.h"
#include "support/TestServer.h"

namespace ZEL::test {

class PatchServerFixture {
public:
    explicit PatchServerFixture(bool compress = true);

    // Points a director at the server and the fixture's folders.
    void Configure(PatchingDirector& director) const;

    std::string Install() const { return m_dir / "install"; }
    std::string OldTree() const { return m_dir / "old"; }
    std::string NewTree() const { return m_dir / "new"; }
    std::string Server() const { return m_dir / "server"; }
    std::string Work(const std::string& name) const { return m_dir / name; }
    TestServer& Http() { return *m_server; }

    // The installation holds exactly the files of a tree (its manifest file aside).
    bool InstallEquals(const std::string& tree) const;

private:
    TempFolder m_dir;
    std::unique_ptr<TestServer> m_server;
};

}  // namespace ZEL::test
