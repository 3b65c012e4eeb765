/*
 * Opens a separate xcb connection to `display`, creates a small input-output window on the first
 * screen's root and maps it. It then polls the window's parent until it is no longer the root,
 * which counts as the window manager having framed it. The window is re-mapped every second while
 * waiting. Once the connection opens, the window is destroyed and the connection closed on both
 * the success and the timeout path.
 */
#include "desktop/support/WindowManagerProbe.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdlib>
#include <thread>

namespace quorvane::testing {
namespace {

// A map request that was passed over is not handled later: ask again after this long.
constexpr qint64 kRemapAfterMilliseconds = 1000;

// Asks the server synchronously for the window's parent. A null reply counts as not framed, and
// the reply buffer is released with free.
bool isReparented(xcb_connection_t* connection, xcb_window_t window, xcb_window_t root) {
    auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    const bool framed = tree && tree->parent != root;
    std::free(tree);
    return framed;
}

}  // namespace

bool windowManagerManagesWindows(const std::string& display, std::chrono::milliseconds timeout) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    // xcb_connect returns a connection object even when it fails, so it still has to be
    // disconnected.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    // The screen number is not asked for, so the first screen's root is used.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 16, 16, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(connection, window);
    xcb_flush(connection);

    QElapsedTimer elapsed;
    QElapsedTimer sinceMapped;
    elapsed.start();
    sinceMapped.start();
    bool managed = false;
    // The assignment keeps the last check, so `managed` is still right when the loop ends by
    // timeout.
    while (!(managed = isReparented(connection, window, screen->root)) &&
           elapsed.elapsed() < timeout.count()) {
        // For example, with a 3000 ms timeout the window is unmapped and mapped again at about 1 s
        // and 2 s.
        if (sinceMapped.elapsed() > kRemapAfterMilliseconds) {
            xcb_unmap_window(connection, window);
            xcb_map_window(connection, window);
            xcb_flush(connection);
            sinceMapped.restart();
        }
        // Each round takes at least about 10 ms, plus up to 20 ms of Qt event work.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    xcb_destroy_window(connection, window);
    xcb_flush(connection);
    xcb_disconnect(connection);
    return managed;
}

}  // namespace quorvane::testing
