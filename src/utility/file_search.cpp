/*
 * Walks folders along a pattern, one wildcard component at a time. Files lists the folder before
 * the wildcard, then goes on in each match with the rest of the pattern, until no wildcard is left
 * and a single status query settles it. Tree runs Files in a folder and then in those below. Paths
 * stay narrow on the way, and names take the caller's character type only when they are added.
 */
#include "utility/file_search.h"

#include "foundation/ascii.h"
#include "foundation/text_convert.h"
#include "utility/folders.h"

namespace davoravevor {
namespace {

// A pattern, cut round its first component with a wildcard.
struct Step {
  std::string folder;    // empty or ending in '/'
  std::string wildcard;  // that component
  std::string rest;      // empty or beginning with '/'
};

std::optional<Step> FirstStep(const std::string& pattern) {
  const size_t mark = pattern.find_first_of("*?");
  if (mark == pattern.npos) return std::nullopt;
  const size_t begin = pattern.rfind('/', mark) + 1;
  const size_t end = std::min(pattern.find('/', mark), pattern.size());
  return Step{pattern.substr(0, begin), pattern.substr(begin, end - begin), pattern.substr(end)};
}

// After a mismatch only the latest '*' needs to take one more character, which keeps the work quadratic at worst.
bool Matches(std::wstring_view wildcard, std::wstring_view name) {
  size_t w = 0;
  // Just behind the latest '*', thus at least 1 once there is one; 0 means none yet.
  size_t after_star = 0;
  size_t star_end = 0;
  for (size_t n = 0; n < name.size();) {
    const wchar_t wanted = w < wildcard.size() ? wildcard[w] : 0;
    if (wanted == '*') {
      after_star = ++w;
      star_end = n;
    } else if (wanted == '?' || ToLowerAscii(wanted) == ToLowerAscii(name[n])) {
      ++w;
      ++n;
    } else if (after_star != 0) {
      // With "*ab" and "aab", 'b' fails on the second 'a'. The star then takes the first 'a', and
      // matching resumes at n = 1.
      w = after_star;
      n = ++star_end;
    } else {
      return false;
    }
  }
  // The name is used up, so what remains must be able to match nothing: stars, or the ".*" that
  // lets "clip.*" find "clip".
  const std::wstring_view left = wildcard.substr(std::min(wildcard.find_first_not_of('*', w), wildcard.size()));
  return left.empty() || left == L".*";
}

std::vector<FolderEntry> ListMatches(const std::string& folder, const std::string& wildcard) {
  // A folder that can't be listed counts as empty, so the search goes on elsewhere.
  auto entries = ListFolder(folder.empty() ? "." : folder).value_or(std::vector<FolderEntry>());
  const std::wstring wide = FromAnsi<wchar_t>(wildcard);
  std::erase_if(entries, [&](const FolderEntry& entry) { return !Matches(wide, FromAnsi<wchar_t>(entry.name)); });
  return entries;
}

// The way that has been walked, `base`, is kept apart from the pattern: real names may hold '*' and '?' too.
template <typename Char>
class Search {
 public:
  Search(std::vector<FoundFile<Char>>* found, bool full_path) : found_(found), full_path_(full_path) {}

  bool Files(const std::string& base, const std::string& pattern) {
    const auto step = FirstStep(pattern);
    if (!step) return OneFile(base + pattern);
    const std::string folder = base + step->folder;
    for (const FolderEntry& entry : ListMatches(folder, step->wildcard)) {
      if (step->rest.empty()) {
        Add(folder + entry.name, entry);
      } else if (entry.is_folder) {
        Files(folder + entry.name, step->rest);
      }
    }
    // Finding nothing is no failure, here or in OneFile.
    return true;
  }

  bool Tree(const std::string& base, const std::string& root, const std::string& pattern) {
    if (root.empty()) return false;
    const Step step = FirstStep(root).value_or(Step{WithTrailingSlash(root), "*", ""});
    const std::string folder = base + step.folder;
    Files(folder, pattern);
    for (const FolderEntry& entry : ListMatches(folder, step.wildcard)) {
      // A link could lead back to a folder above, and nothing else bounds the recursion. The "/"
      // stands in for an empty rest, which would be refused as a root.
      if (entry.is_folder && !entry.is_link) Tree(folder + entry.name, step.rest.empty() ? "/" : step.rest, pattern);
    }
    return true;
  }

 private:
  bool OneFile(const std::string& path) {
    if (path.empty() || path.ends_with('/')) return false;
    if (const auto status = ReadFileStatus(path, Links::kDescribe)) Add(path, *status);
    return true;
  }

  void Add(std::string_view path, const FileStatus& status) {
    if (status.is_folder) return;
    found_->push_back({status, FromAnsi<Char>(full_path_ ? path : path.substr(path.rfind('/') + 1))});
  }

  std::vector<FoundFile<Char>>* const found_;
  const bool full_path_;
};

}  // namespace

bool FindFilesA(const std::string& pattern, std::vector<FoundFileA>* found, bool full_path) {
  return Search(found, full_path).Files("", pattern);
}

bool FindFilesW(const std::wstring& pattern, std::vector<FoundFileW>* found, bool full_path) {
  return Search(found, full_path).Files("", ToAnsi(pattern));
}

bool FindFilesRecursiveA(const std::string& root, const std::string& pattern, std::vector<FoundFileA>* found,
                         bool full_path) {
  return Search(found, full_path).Tree("", root, pattern);
}

bool FindFilesRecursiveW(const std::wstring& root, const std::wstring& pattern, std::vector<FoundFileW>* found,
                         bool full_path) {
  return Search(found, full_path).Tree("", ToAnsi(root), ToAnsi(pattern));
}

}  // namespace davoravevor
