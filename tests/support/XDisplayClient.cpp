// A client of the X display in $DISPLAY that connects, makes one round trip and leaves, again and
// again, as a test program does that opens an application for each case: it checks that the
// display serves every connection, also the one that comes as the last client has just left.
//   x_display_client COUNT
// Prints "served COUNT" (exit 0), or which connection failed and how (exit 1).
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const int count = argc == 2 ? std::atoi(argv[1]) : 0;
    if (count <= 0) {
        std::fprintf(stderr, "usage: x_display_client COUNT\n");
        return 2;
    }
    for (int i = 1; i <= count; ++i) {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        int error = xcb_connection_has_error(connection);
        if (error == 0) {
            xcb_get_input_focus_reply_t* reply =
                xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
            error = reply != nullptr ? xcb_connection_has_error(connection) : -1;
            std::free(reply);
        }
        xcb_disconnect(connection);
        if (error != 0) {
            std::printf("connection %d of %d failed (%d)\n", i, count, error);
            return 1;
        }
    }
    std::printf("served %d\n", count);
    return 0;
}
