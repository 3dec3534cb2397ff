#pragma once

#include <string>

namespace davoravevor {

// Code that is loaded at run time, and unloaded with this object.
class SharedLibrary {
 public:
  SharedLibrary() = default;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  ~SharedLibrary();

  // Takes only an absolute path, so that neither the working folder nor a search path decides what runs. A library
  // that is already open stays.
  bool Open(const std::string& path);

  // Null when there is no such symbol.
  template <typename Function>
  Function* Find(const char* name) const {
    return reinterpret_cast<Function*>(FindSymbol(name));
  }

 private:
  void* FindSymbol(const char* name) const;

  void* handle_ = nullptr;
};

}  // namespace davoravevor
