/*
 * Tells whether a process shows a window on the X display by matching the _NET_WM_PID property of
 * mapped windows against its pid. Each call opens its own connection, looks up the atom without
 * creating it, and walks each screen's root: its viewable top-level children and, one level down,
 * their children, where a reparenting window manager puts client windows. Replies are freed with
 * std::free through Reply.
 */
#include "os/x11/ProcessWindow.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace ZEL::os {
namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

xcb_atom_t FindAtom(xcb_connection_t* connection, const char* name)
{
    // only_if_exists is 1: an atom no client has interned yet comes back as XCB_ATOM_NONE instead
    // of being created.
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::vector<xcb_window_t> Children(xcb_connection_t* connection, xcb_window_t window)
{
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    if (tree == nullptr) {
        return {};
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return std::vector<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.get()));
}

bool BelongsTo(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t pidAtom, uint32_t pid)
{
    // Asks for one 32-bit CARDINAL; a missing property, another type or format, or a value shorter
    // than 4 bytes means the window is not this process's.
    Reply<xcb_get_property_reply_t> property(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (property == nullptr || property->format != 32 || xcb_get_property_value_length(property.get()) < 4) {
        return false;
    }
    uint32_t value = 0;
    std::memcpy(&value, xcb_get_property_value(property.get()), sizeof value);
    return value == pid;
}

bool IsViewable(xcb_connection_t* connection, xcb_window_t window)
{
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    return attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

}  // namespace

ProcessWindowState FindProcessWindow(uint32_t pid)
{
    std::unique_ptr<xcb_connection_t, Disconnect> connection(xcb_connect(nullptr, nullptr));
    if (connection == nullptr || xcb_connection_has_error(connection.get()) != 0) {
        // An X server that cannot be reached gives kNoDisplay, distinct from a display where the
        // window is just absent.
        return ProcessWindowState::kNoDisplay;
    }
    xcb_connection_t* c = connection.get();
    const xcb_atom_t pidAtom = FindAtom(c, "_NET_WM_PID");
    // Without the atom no window can carry a pid, so nothing of the process is shown.
    if (pidAtom == XCB_ATOM_NONE) {
        return ProcessWindowState::kNotShown;
    }
    for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(c)); screen.rem != 0;
         xcb_screen_next(&screen)) {
        for (const xcb_window_t top : Children(c, screen.data->root)) {
            if (!IsViewable(c, top)) {
                continue;
            }
            if (BelongsTo(c, top, pidAtom, pid)) {
                return ProcessWindowState::kShown;
            }
            // Inner windows are searched only under a viewable top-level window, and an inner
            // window must be viewable itself.
            for (const xcb_window_t inner : Children(c, top)) {
                if (BelongsTo(c, inner, pidAtom, pid) && IsViewable(c, inner)) {
                    return ProcessWindowState::kShown;
                }
            }
        }
    }
    return ProcessWindowState::kNotShown;
}

}  // namespace ZEL::os
