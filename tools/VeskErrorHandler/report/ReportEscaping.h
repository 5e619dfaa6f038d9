#pragma once
// How report texts are escaped: element text of "system_info.xml", and the parts of the
// report archive's name.
#include <string>
#include <string_view>

namespace ZEL {

class PropertyMap;

// Appends the text with the double quote, ampersand, apostrophe, less-than and greater-than
// signs as their entity references and every UTF-16 unit below 0x20 or above 0x7F as
// "&#x<lower-case hexadecimal>;" (a character outside the basic plane gives two, one per
// surrogate).
void XmlEscape(std::u16string& out, std::u16string_view text);
std::u16string XmlEscapeToString(std::u16string_view text);

// ASCII letters and digits stay; every other UTF-16 unit becomes "%" and its value in
// lower-case hexadecimal, at least two digits ("_" -> "%5f", " " -> "%20", U+4E2D -> "%4e2d").
// So the escaped parts of a report name never hold "_".
std::u16string UrlEscape(std::u16string_view text);

// The property's value escaped for XML; "0" when it is empty or absent.
std::u16string GetPropertyForXml(const PropertyMap& map, const std::u16string& key);

}  // namespace ZEL
