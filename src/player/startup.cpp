/*
 * Prepares the colour tables, the log and two globals on load; at process detach it only closes
 * the log.
 */
#include "player/startup.h"

#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/settings.h"
#include "video/colour.h"

namespace davoravevor {

bool DllMain(ModuleHandle instance, LoadEvent reason) {
  // Any reason other than process detach runs the set-up below.
  if (reason == LoadEvent::kProcessDetach) {
    CloseLog();
    return true;
  }
  InitYuvTables();
  CQuillet2& log = *GetLogInstance(true);
  log.SetLogName("davoravevor");
  g_hDllModule = instance;
  log.SetLevel(ReadConfigInt("LOG", "Level", CQuillet2::kDefaultLevel));
  g_nFixedDecoder = ReadConfigInt("FixedDecoder", "H264", -1);
  return true;
}

}  // namespace davoravevor
