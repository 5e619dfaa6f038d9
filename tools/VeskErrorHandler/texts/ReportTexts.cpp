/*
 * Reads the reporter's texts out of the string table, in the language ReportLanguage picked or in
 * a given one, and builds the error number shown on error pages, whose system-error part switches
 * from four decimal digits to eight hexadecimal ones above 9999.
 */
#include "VeskErrorHandler/texts/ReportTexts.h"

#include <string_view>

#include "VeskErrorHandler/texts/ReportLanguage.h"
#include "VeskErrorHandler/texts/ReportStringTable.h"

namespace ZEL {

bool LoadText(uint16_t id, std::u16string& out)
{
    return LoadTextIn(ReportLanguage::GetId(), id, out);
}

bool LoadTextIn(uint16_t language, uint16_t id, std::u16string& out)
{
    const char16_t* text = ReportStringTable::Find(language, id);
    // A missing entry and an empty one both fail the same way, and `out` is left as it was.
    if (text == nullptr || *text == 0)
        return false;
    std::u16string_view view(text);
    out.assign(view.substr(0, kMaxLoadedText));
    return true;
}

std::u16string FormatErrorNumber(uint32_t code, uint32_t systemError)
{
    if (systemError == 0)
        return FormatTextString(u"{0}", code);
    if (systemError <= 9999)
        return FormatTextString(u"{0}:{1:D4}", code, systemError);
    // Codes past 9999 are shown in hexadecimal: code 1006 with system error 12029 gives
    // "1006:00002EFD", while 7 gives "1006:0007".
    return FormatTextString(u"{0}:{1:X8}", code, systemError);
}

}  // namespace ZEL
