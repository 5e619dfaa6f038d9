#pragma once
// Where the publisher portal leaves its sign-in data: one format of the desktop's clipboard.
// The system's clipboard is reached through Qt on the GUI thread (SystemClipboard); tests put
// a clipboard of their own in its place.
#include <functional>
#include <string>
#include <string_view>

namespace ZEL {

class PortalClipboard {
public:
    // Called with the bytes the clipboard holds under the format, while the clipboard is held;
    // true when they were taken (good data).
    using Consumer = std::function<bool(std::string_view data)>;

    virtual ~PortalClipboard() = default;

    // Reads the data of `format` and hands it to `consume`, in one step on the clipboard. When
    // `consume` returns true and `clearAfterRead` is set, the format's data is removed from the
    // clipboard so that it can be read only once (other formats stay). False when the clipboard
    // cannot be reached or holds no data of the format (`consume` is then not called), else
    // what `consume` returned.
    virtual bool Take(const std::string& format, bool clearAfterRead, const Consumer& consume) = 0;
};

}  // namespace ZEL
