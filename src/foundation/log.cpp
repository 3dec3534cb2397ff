#include "foundation/log.h"

#include <atomic>

namespace davoravevor {

CQuillet2* GetLogInstance(bool create) {
  static std::atomic<CQuillet2*> instance = nullptr;
  if (create) {
    // Closed at exit but never destroyed: a host may exit while players are still running and logging.
    static CQuillet2* const made = instance = new CQuillet2(GetOwnModuleHandle());
    return made;
  }
  return instance;
}

void CloseLog() {
  if (CQuillet2* log = GetLogInstance(false)) log->Close();
}

}  // namespace davoravevor
