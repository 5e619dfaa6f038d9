/*
 * Finds another process's top-level windows on the X display through XCB, and asks them to close.
 * Each public call opens its own connection with Connect; when the display cannot be reached, that
 * call returns an empty list or zero. WindowsOf keeps the root's children whose _NET_WM_PID
 * property holds the pid. ShownWindowsOf narrows that list to viewable windows and reads their
 * titles, while CloseWindowsOf sends every one of them a WM_DELETE_WINDOW client message. Each
 * request waits for its reply, and ReplyPtr frees the reply with free.
 */
#include "support/X11Windows.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace ZEL::test {
namespace {

struct ConnectionCloser {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

Connection Connect()
{
    // xcb_connect returns a connection object even when it fails, so one that reports an error is
    // still disconnected: returning nullptr destroys it through ConnectionCloser.
    Connection connection(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection.get()) != 0)
        return nullptr;
    return connection;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    // The second argument, only_if_exists 0, lets the server create a missing atom. A failed
    // request yields XCB_ATOM_NONE.
    ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::string Property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    ReplyPtr<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, type, 0, 4096), nullptr));
    if (reply == nullptr)
        return std::string();
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<size_t>(xcb_get_property_value_length(reply.get())));
}

// The top-level windows of the process (children of the root whose _NET_WM_PID names it).
std::vector<xcb_window_t> WindowsOf(xcb_connection_t* connection, uint32_t pid)
{
    std::vector<xcb_window_t> windows;
    const xcb_atom_t pidAtom = Atom(connection, "_NET_WM_PID");
    // Only the first screen's root is searched, and its children come in stacking order from
    // bottom to top.
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    ReplyPtr<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, screen->root), nullptr));
    if (tree == nullptr)
        return windows;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const std::string owner = Property(connection, children[i], pidAtom, XCB_ATOM_CARDINAL);
        uint32_t value = 0;
        // A child without a 4-byte CARDINAL value keeps value 0, so it is taken only when pid is
        // 0.
        if (owner.size() >= 4)
            std::memcpy(&value, owner.data(), 4);
        if (value == pid)
            windows.push_back(children[i]);
    }
    return windows;
}

void SendDelete(xcb_connection_t* connection, xcb_window_t window)
{
    // Per ICCCM, the event has format 32, WM_PROTOCOLS as its type, the protocol atom in data32[0]
    // and a timestamp in data32[1].
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = Atom(connection, "WM_PROTOCOLS");
    event.data.data32[0] = Atom(connection, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask, the server delivers the event to the client that created the
    // window.
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
}

}  // namespace

std::vector<ShownWindow> ShownWindowsOf(uint32_t pid)
{
    std::vector<ShownWindow> shown;
    const Connection connection = Connect();
    if (connection == nullptr)
        return shown;
    const xcb_atom_t netName = Atom(connection.get(), "_NET_WM_NAME");
    const xcb_atom_t utf8 = Atom(connection.get(), "UTF8_STRING");
    for (xcb_window_t window : WindowsOf(connection.get(), pid)) {
        ReplyPtr<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
            connection.get(), xcb_get_window_attributes(connection.get(), window), nullptr));
        // Viewable means the window is mapped and so are all its ancestors; unmapped or vanished
        // windows are skipped.
        if (attributes == nullptr || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        std::string title = Property(connection.get(), window, netName, utf8);
        if (title.empty())
            title = Property(connection.get(), window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        shown.push_back({window, title});
    }
    return shown;
}

void CloseWindow(uint32_t window)
{
    const Connection connection = Connect();
    if (connection == nullptr)
        return;
    SendDelete(connection.get(), window);
    // xcb_send_event only queues the request; the flush sends it before the connection closes.
    xcb_flush(connection.get());
}

int CloseWindowsOf(uint32_t pid)
{
    const Connection connection = Connect();
    if (connection == nullptr)
        return 0;
    const std::vector<xcb_window_t> windows = WindowsOf(connection.get(), pid);
    for (xcb_window_t window : windows)
        SendDelete(connection.get(), window);
    xcb_flush(connection.get());
    // The count is of messages sent, not of windows that actually closed, and it includes unmapped
    // windows.
    return static_cast<int>(windows.size());
}

}  // namespace ZEL::test
