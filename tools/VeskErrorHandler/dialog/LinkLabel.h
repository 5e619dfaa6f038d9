#pragma once
// A text control that shows link markup as links: <a href="address">text</a>, in any letter
// case. A click on a link reports its address through QLabel::linkActivated.
#include <string>
#include <vector>

#include <QLabel>

namespace ZEL {

class LinkLabel : public QLabel {
public:
    explicit LinkLabel(QWidget* parent);

    void SetMarkup(const std::u16string& markup);

    struct Link {
        std::u16string address;
        std::u16string text;
    };
    // The text split into plain runs and links; malformed markup stays plain text.
    struct Parsed {
        std::vector<std::pair<std::u16string, int>> runs;  // text, index into links or -1
        std::vector<Link> links;
    };
    static Parsed Parse(const std::u16string& markup);
    // The markup as the rich text the label shows.
    static QString ToHtml(const std::u16string& markup);
};

}  // namespace ZEL
