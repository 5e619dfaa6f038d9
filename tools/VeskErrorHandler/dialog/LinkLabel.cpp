/*
 * Turns text with <a> tags into the label's rich text. Parse splits the markup into runs: plain
 * runs are marked -1, and link runs carry their index into the link list. ToHtml escapes every
 * run, turns line feeds into <br> and rebuilds only the anchors with escaped addresses, so no
 * other markup in the input reaches the label. The case-insensitive helpers lower only ASCII
 * letters.
 */
#include "VeskErrorHandler/dialog/LinkLabel.h"

namespace ZEL {
namespace {

char16_t Lower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool StartsWithNoCase(const std::u16string& text, size_t at, std::u16string_view prefix)
{
    // The prefix must already be lower case, since only the text side is lowered.
    if (at + prefix.size() > text.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (Lower(text[at + i]) != prefix[i])
            return false;
    }
    return true;
}

size_t FindNoCase(const std::u16string& text, size_t from, std::u16string_view what)
{
    for (size_t at = from; at + what.size() <= text.size(); ++at) {
        if (StartsWithNoCase(text, at, what))
            return at;
    }
    return std::u16string::npos;
}

// The value of href in the attributes of an opening tag (between "<a" and ">"); empty when
// there is none.
std::u16string FindHref(const std::u16string& attributes)
{
    size_t at = FindNoCase(attributes, 0, u"href");
    if (at == std::u16string::npos)
        return std::u16string();
    // Spaces, but not tabs, are skipped around the equals sign: " href = 'x'" gives the address x.
    at += 4;
    while (at < attributes.size() && attributes[at] == u' ')
        ++at;
    if (at >= attributes.size() || attributes[at] != u'=')
        return std::u16string();
    ++at;
    while (at < attributes.size() && attributes[at] == u' ')
        ++at;
    if (at >= attributes.size())
        return std::u16string();
    char16_t quote = attributes[at];
    if (quote == u'"' || quote == u'\'') {
        size_t end = attributes.find(quote, at + 1);
        if (end == std::u16string::npos)
            return std::u16string();
        return attributes.substr(at + 1, end - at - 1);
    }
    // An unquoted value runs to the next space or the end; a quoted value with no closing quote
    // gives no address.
    size_t end = attributes.find(u' ', at);
    return attributes.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at);
}

QString Escape(const std::u16string& text)
{
    return QString::fromStdU16String(text).toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
}

}  // namespace

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setOpenExternalLinks(false);
    // Links react to mouse and keyboard, but the label does not open them itself; Qt reports a
    // click through linkActivated.
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setContentsMargins(0, 0, 0, 0);
}

void LinkLabel::SetMarkup(const std::u16string& markup)
{
    setText(ToHtml(markup));
}

LinkLabel::Parsed LinkLabel::Parse(const std::u16string& markup)
{
    Parsed parsed;
    std::u16string plain;
    size_t at = 0;
    while (at < markup.size()) {
        size_t open = FindNoCase(markup, at, u"<a");
        // "<a" must be the whole tag name: "<a>" or "<a " followed by attributes.
        while (open != std::u16string::npos && open + 2 < markup.size() && markup[open + 2] != u'>' &&
               markup[open + 2] != u' ')
            open = FindNoCase(markup, open + 1, u"<a");
        // A tag with no '>' or no closing </a> after it ends the parse, and the rest, tag
        // included, stays plain text.
        size_t tagEnd = open == std::u16string::npos ? open : markup.find(u'>', open);
        size_t close = tagEnd == std::u16string::npos ? tagEnd : FindNoCase(markup, tagEnd + 1, u"</a>");
        if (close == std::u16string::npos) {
            plain += markup.substr(at);
            break;
        }
        // Text before the tag is flushed as its own plain run.
        plain += markup.substr(at, open - at);
        if (!plain.empty())
            parsed.runs.emplace_back(std::move(plain), -1);
        plain.clear();
        Link link;
        // "See <a href="x">docs</a>." gives the runs "See " (-1), "docs" (0) and "." (-1), with
        // one link whose address is x.
        link.address = FindHref(markup.substr(open + 2, tagEnd - open - 2));
        link.text = markup.substr(tagEnd + 1, close - tagEnd - 1);
        parsed.runs.emplace_back(link.text, static_cast<int>(parsed.links.size()));
        parsed.links.push_back(std::move(link));
        // Resumes after the four characters of "</a>"; the link text is taken as it stands between
        // the tags.
        at = close + 4;
    }
    if (!plain.empty())
        parsed.runs.emplace_back(std::move(plain), -1);
    return parsed;
}

QString LinkLabel::ToHtml(const std::u16string& markup)
{
    Parsed parsed = Parse(markup);
    QString html;
    for (const auto& [text, link] : parsed.runs) {
        if (link < 0) {
            html += Escape(text);
        } else {
            html += QLatin1String("<a href=\"") +
                    QString::fromStdU16String(parsed.links[link].address).toHtmlEscaped() + QLatin1String("\">") +
                    Escape(text) + QLatin1String("</a>");
        }
    }
    return html;
}

}  // namespace ZEL
