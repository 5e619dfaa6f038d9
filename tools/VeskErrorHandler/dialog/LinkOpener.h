#pragma once
// Opens the address of a link that the player clicked in a dialog (a vendor's support page, the
// reports folder) through the desktop, never through a shell: only http, https and file
// addresses, and absolute local paths (as file addresses), are opened; anything else is refused.
#include <functional>
#include <string>

#include <QUrl>

namespace ZEL {

class LinkOpener {
public:
    // The address as the URL that would be opened; an empty URL when it is refused.
    static QUrl ToSafeUrl(const std::u16string& address);
    // Opens the address; false when it was refused or the desktop could not open it.
    static bool Open(const std::u16string& address);

    // Replaces the desktop's opener (tests record instead); an empty function restores it.
    static void SetOpenerForTesting(std::function<bool(const QUrl&)> opener);
};

}  // namespace ZEL
