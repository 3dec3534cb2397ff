// The same host as C++.
#include "void_handle_host.c"
