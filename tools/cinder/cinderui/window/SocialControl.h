#pragma once
// What the social sign-in screen asks of the main window.
#include <QString>

namespace ZEL {

class SocialControl {
public:
    virtual ~SocialControl() = default;
    // Shows again the page the window showed when the social page was opened.
    virtual void ReturnFromSocialPage() = 0;
    // Shows text in a balloon at the window's social button (the screen passes no key).
    virtual void ShowTooltip(const QString& key, const QString& text) = 0;
    // The launcher's two-letter language code, sent to the networks as "Accept-Language".
    virtual QString GetLanguage() const = 0;
};

}  // namespace ZEL
