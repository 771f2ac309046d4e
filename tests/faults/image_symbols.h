// Naming call sites: the functions of an unstripped copy of the launcher, by image offset.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace faults {

// The demangled source name of a COFF symbol of an image for `machine` (IMAGE_FILE_MACHINE_...).
std::string SymbolName(const std::string& raw, WORD machine);

class ImageSymbols {
 public:
  // Reads the COFF symbol table of `symbolsImage` and keeps it only when that file's code
  // section is byte for byte the one of `launcher` (so its offsets are the launcher's); `why`
  // says otherwise.
  bool Load(const std::wstring& symbolsImage, const std::wstring& launcher, std::string& why);
  // Functions given by their start offsets and names, as Load would keep them (for tests).
  static ImageSymbols Of(std::vector<std::pair<std::uint64_t, std::string>> functions);
  // The (demangled) function holding `offset`, or empty.
  std::string FunctionAt(std::uint64_t offset) const;
  bool loaded() const { return !functions_.empty(); }

 private:
  std::vector<std::pair<std::uint64_t, std::string>> functions_;  // start offset, name; sorted
};

}  // namespace faults
