/* The least that a host needs of a window toolkit. */
#ifndef EXAMPLES_WINDOW_H
#define EXAMPLES_WINDOW_H

#include <davoravevor/davoravevor.h>

/* Opens the program's window. 0 when there is no display. */
HWND OpenWindow(const char* title, int width, int height);

/* Waits for this long. 0 once the user has closed the window. */
int KeepWindowOpen(int ms);

#endif
