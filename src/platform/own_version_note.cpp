// The library's version. Linkers keep a note section although nothing refers to it, and so does strip.

#include "platform/version_note.h"

#define QUOTED(x) #x
#define AS_TEXT(x) QUOTED(x)

// In assembly, because a sanitizer would pad a variable with bytes that are no note.
// clang-format off
asm(".pushsection .note.file-version, \"a\", @note\n"
    ".balign 4\n"
    ".long 2f - 1f, 4f - 3f, " AS_TEXT(VERSION_NOTE_TYPE) "\n"
    "1: .asciz \"" VERSION_NOTE_OWNER "\"\n"
    "2: .balign 4\n"
    "3: .asciz \"" DAVORAVEVOR_VERSION "\"\n"
    "4: .balign 4\n"
    ".popsection");
// clang-format on
