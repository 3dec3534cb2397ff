#include "window.h"

#include <string.h>
#include <time.h>
#include <xcb/xcb.h>

static xcb_connection_t* connection;

HWND OpenWindow(const char* title, int width, int height) {
  connection = xcb_connect(NULL, NULL);
  if (xcb_connection_has_error(connection)) {
    connection = NULL;
    return 0;
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const xcb_window_t window = xcb_generate_id(connection);
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, width, height, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, &screen->black_pixel);
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, strlen(title),
                      title);
  /* The library has a connection of its own, so the server must know the window before the library is told of it. */
  return xcb_request_check(connection, xcb_map_window_checked(connection, window)) ? 0 : window;
}

int KeepWindowOpen(int ms) {
  const struct timespec time = {ms / 1000, ms % 1000 * 1000000L};
  nanosleep(&time, NULL);
  if (!connection) return 1;
  xcb_poll_for_event(connection); /* notices when the window manager has cut the connection */
  return !xcb_connection_has_error(connection);
}
