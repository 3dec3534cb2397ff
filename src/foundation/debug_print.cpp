#include "foundation/debug_print.h"

#include "platform/debugger.h"
#include "platform/format.h"

namespace davoravevor {

void DebugPrint(const char* format, ...) {
  if (!HasDebugSink()) return;
  std::string text;
  va_list arguments;
  va_start(arguments, format);
  FormatV(&text, format, arguments);
  va_end(arguments);
  WriteToDebugger(text.substr(0, kMaxDebugLine) + '\n');
}

}  // namespace davoravevor
