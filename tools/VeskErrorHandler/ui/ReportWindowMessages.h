#pragma once
// The window messages the reporter sends and answers (through the platform layer's window
// sockets): the two the patcher's main window accepts when a crashed game is handed back to
// it, and the two a report dialog answers for another reporter.
#include <cstdint>
#include <string>

namespace ZEL {

constexpr uint32_t WM_USER = 0x0400;
constexpr uint32_t WM_APP = 0x8000;
// To the patcher's main window: wParam the realm id.
constexpr uint32_t WM_SET_REALM = WM_USER + 6;
// To the patcher's main window: wParam the high, lParam the low 32 bits of the character id.
constexpr uint32_t WM_SET_CHARACTER = WM_USER + 7;
// To a report dialog: press the button wParam; answers 1 when a page was open.
constexpr uint32_t TDM_CLICK_BUTTON = WM_USER + 102;
// To a report dialog: answers HashWindowTitle of its window title (the window text a sibling
// compares its own title with; a text cannot travel in a window message here).
constexpr uint32_t WM_GET_TITLE_HASH = WM_APP + 0x5A1;

// 64-bit FNV-1a over the UTF-16 units of a title; never 0 (0 is every other window's answer).
inline int64_t HashWindowTitle(const std::u16string& title)
{
    uint64_t hash = 14695981039346656037ull;
    for (char16_t unit : title) {
        hash = (hash ^ static_cast<uint64_t>(unit & 0xFF)) * 1099511628211ull;
        hash = (hash ^ static_cast<uint64_t>(unit >> 8)) * 1099511628211ull;
    }
    return static_cast<int64_t>(hash == 0 ? 1 : hash);
}

}  // namespace ZEL
