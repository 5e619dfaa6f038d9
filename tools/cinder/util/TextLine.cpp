/*
 * Reads one line with getc_unlocked, keeping at most maxLength characters and reporting longer
 * lines as TooLong.
 */
#include "cinder/util/TextLine.h"

namespace ZEL {

TextLineResult ReadTextLine(FILE* file, std::string& line, size_t maxLength)
{
    line.clear();
    bool any = false;
    bool tooLong = false;
    for (;;) {
        int c = getc_unlocked(file);
        if (c == EOF)
            break;
        any = true;
        if (c == '\n')
            break;
        if (line.size() < maxLength)
            line.push_back(static_cast<char>(c));
        else
            tooLong = true;
    }
    if (!any)
        return TextLineResult::End;
    if (tooLong) {
        line.clear();
        return TextLineResult::TooLong;
    }
    // Cutting at the first CR drops a CRLF ending: "ab\r\n" gives "ab". A final line with no line
    // feed still counts as a line.
    size_t cut = line.find_first_of("\r\n");
    if (cut != std::string::npos)
        line.resize(cut);
    return TextLineResult::Line;
}

}  // namespace ZEL
