/*
 * Walks the program headers of a 64-bit little-endian ELF file and searches its note segments for
 * the version note. A read that comes up short gives an empty string, from which Front takes
 * nothing, so a truncated part counts as absent.
 */
#include "platform/version_note.h"

#include <elf.h>

#include <algorithm>
#include <fstream>
#include <string_view>

#include "platform/bytes.h"

namespace davoravevor {
namespace {

// Checked before a segment is read, so that a huge size field can't cause a huge allocation.
constexpr uint64_t kMaxNotesSize = 65536;

// Empty unless all of it is there.
std::string ReadAt(std::ifstream& file, uint64_t offset, size_t size) {
  std::string bytes(size, '\0');
  // A failed read leaves its flags set, and the next seek would fail because of them.
  file.clear();
  if (!file.seekg(static_cast<std::streamoff>(offset)).read(bytes.data(), std::ssize(bytes))) bytes.clear();
  return bytes;
}

template <typename T>
std::optional<T> Front(std::string_view bytes) {
  if (bytes.size() < sizeof(T)) return std::nullopt;
  return Load<T>(ToBytes(bytes.data(), bytes.size()));
}

std::string_view UpToTerminator(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

std::optional<std::string> FindVersion(std::string_view notes, size_t alignment) {
  // After a 12-byte header and a 12-byte name the description starts at 24. If it has 6 bytes, it
  // ends at 30, and the next note starts at 32.
  const auto aligned = [=](size_t size) { return (size + alignment - 1) / alignment * alignment; };
  while (const auto note = Front<Elf64_Nhdr>(notes)) {
    const size_t description = aligned(sizeof *note + note->n_namesz);
    const size_t end = description + note->n_descsz;
    if (end > notes.size()) break;
    if (note->n_type == VERSION_NOTE_TYPE &&
        UpToTerminator(notes.substr(sizeof *note, note->n_namesz)) == VERSION_NOTE_OWNER) {
      return std::string(UpToTerminator(notes.substr(description, note->n_descsz)));
    }
    // The last note may lack its padding, so the step stops at the end.
    notes.remove_prefix(std::min(aligned(end), notes.size()));
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ReadVersionNote(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::string head = ReadAt(file, 0, sizeof(Elf64_Ehdr));
  const auto elf = Front<Elf64_Ehdr>(head);
  if (!elf || !head.starts_with(ELFMAG) || head[EI_CLASS] != ELFCLASS64 || head[EI_DATA] != ELFDATA2LSB) {
    return std::nullopt;
  }
  for (uint64_t i = 0; i < elf->e_phnum; ++i) {
    const auto segment = Front<Elf64_Phdr>(ReadAt(file, elf->e_phoff + i * elf->e_phentsize, sizeof(Elf64_Phdr)));
    if (!segment) break;
    if (segment->p_type != PT_NOTE || segment->p_filesz > kMaxNotesSize) continue;
    const std::string notes = ReadAt(file, segment->p_offset, segment->p_filesz);
    if (auto version = FindVersion(notes, segment->p_align == 8 ? 8 : 4)) return version;
  }
  return std::nullopt;
}

}  // namespace davoravevor
