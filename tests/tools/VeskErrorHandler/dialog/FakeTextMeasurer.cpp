/*
 * Computes text sizes from fixed character cells, so layout tests can predict every pixel. Each
 * call is recorded before measuring, including calls with empty text, which measure as zero. With
 * prefix set, an ampersand is dropped and the character after it is kept. Without a wrap width the
 * text is one line, as wide as its shown characters.
 */
#include "FakeTextMeasurer.h"

#include <algorithm>

namespace ZEL::test {

TextSize FakeTextMeasurer::Measure(TaskDialogFont font, const std::u16string& text, int wrapWidth, bool prefix) const
{
    m_calls.push_back(Call{font, text, wrapWidth, prefix});
    if (text.empty())
        return TextSize{};
    const int charWidth = font == TaskDialogFont::Large ? kLargeWidth : kNormalWidth;
    const int lineHeight = font == TaskDialogFont::Large ? kLargeHeight : kNormalHeight;
    std::u16string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        // "&&" shows one ampersand, and a trailing ampersand stays because no character follows
        // it.
        if (prefix && text[i] == u'&' && i + 1 < text.size())
            ++i;
        shown.push_back(text[i]);
    }
    if (wrapWidth <= 0)
        return TextSize{static_cast<int>(shown.size()) * charWidth, lineHeight};
    // Paragraphs at line feeds; words placed greedily with one space between them.
    int lines = 0;
    int widest = 0;
    size_t start = 0;
    while (start <= shown.size()) {
        size_t feed = shown.find(u'\n', start);
        std::u16string paragraph = shown.substr(start, feed == std::u16string::npos ? feed : feed - start);
        int line = 0;
        ++lines;
        size_t at = 0;
        while (at <= paragraph.size()) {
            size_t space = paragraph.find(u' ', at);
            int word = static_cast<int>((space == std::u16string::npos ? paragraph.size() : space) - at) * charWidth;
            // Example in the normal font with wrap 80: "ab cd" gives 16 and then 16 + 8 + 16 = 40;
            // a further 6-letter word would give 40 + 8 + 48 = 96 > 80 and starts a new line.
            int next = line == 0 ? word : line + charWidth + word;
            // A word wider than the wrap width still goes alone onto a fresh line, so the result
            // can be wider than wrapWidth.
            if (line != 0 && next > wrapWidth) {
                widest = std::max(widest, line);
                ++lines;
                line = word;
            } else {
                line = next;
            }
            if (space == std::u16string::npos)
                break;
            at = space + 1;
        }
        // The last line of each paragraph counts toward the widest, and an empty paragraph still
        // adds one line of height.
        widest = std::max(widest, line);
        if (feed == std::u16string::npos)
            break;
        start = feed + 1;
    }
    return TextSize{widest, lines * lineHeight};
}

bool FakeTextMeasurer::Measured(const std::u16string& text) const
{
    return std::any_of(m_calls.begin(), m_calls.end(), [&](const Call& call) { return call.text == text; });
}

}  // namespace ZEL::test
