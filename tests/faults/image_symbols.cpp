// The COFF symbol table that mingw's linker leaves in an image it did not strip.
#include "image_symbols.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "launcher_process.h"

namespace faults {
namespace {

// nt and sections point into bytes, so bytes must be filled before Parse and left unchanged while
// they are in use.
struct Image {
  std::string bytes;
  const IMAGE_NT_HEADERS* nt = nullptr;
  const IMAGE_SECTION_HEADER* sections = nullptr;

  bool Parse() {
    if (bytes.size() < sizeof(IMAGE_DOS_HEADER)) return false;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes.data());
    if (static_cast<std::size_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS) > bytes.size()) return false;
    nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(bytes.data() + dos->e_lfanew);
    sections = IMAGE_FIRST_SECTION(nt);
    return true;
  }
  const IMAGE_SECTION_HEADER* Section(const char* name) const {
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
      // A section name of exactly 8 characters has no terminating null, hence the bounded compare.
      if (std::strncmp(reinterpret_cast<const char*>(sections[i].Name), name, 8) == 0) return &sections[i];
    }
    return nullptr;
  }
  std::string Contents(const IMAGE_SECTION_HEADER& s) const {
    // The raw size is rounded up to the file alignment. Taking the smaller size drops that
    // padding: a virtual size of 0x1234 with a raw size of 0x1400 gives 0x1234 bytes.
    return bytes.substr(s.PointerToRawData, std::min<std::size_t>(s.Misc.VirtualSize, s.SizeOfRawData));
  }
};

// A symbol's name as the source spells it. A 32-bit x86 image's symbols carry the C prefix '_'
// ("__Z..." for C++ names) and, for a __stdcall function, the suffix "@<argument bytes>"; a
// 64-bit image's carry neither.
std::string SourceName(std::string name, WORD machine) {
  if (machine != IMAGE_FILE_MACHINE_I386) return name;
  // Exactly one underscore goes, since the rest belong to the name: "__Z3fooi@4" becomes
  // "_Z3fooi@4" here and "_Z3fooi" once the suffix is cut, which the demangler accepts.
  if (!name.empty() && name[0] == '_') name.erase(0, 1);
  const std::size_t at = name.rfind('@');
  if (at != std::string::npos && at > 0 && at + 1 < name.size() &&
      name.find_first_not_of("0123456789", at + 1) == std::string::npos) {
    name.erase(at);
  }
  return name;
}

std::string Demangled(const std::string& name) {
  int status = 0;
  // The demangler returns a malloc'ed buffer that the caller frees, or null for a name that is not
  // mangled, such as wWinMain, which is then kept as it is.
  char* plain = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
  if (plain == nullptr) return name;
  std::string result = plain;
  std::free(plain);
  return result;
}

}  // namespace

std::string SymbolName(const std::string& raw, WORD machine) { return Demangled(SourceName(raw, machine)); }

bool ImageSymbols::Load(const std::wstring& symbolsImage, const std::wstring& launcher, std::string& why) {
  Image symbols;
  Image product;
  symbols.bytes = ReadFileBytes(symbolsImage);
  product.bytes = ReadFileBytes(launcher);
  if (!symbols.Parse() || !product.Parse()) {
    why = "unreadable image";
    return false;
  }
  const IMAGE_SECTION_HEADER* text = symbols.Section(".text");
  const IMAGE_SECTION_HEADER* productText = product.Section(".text");
  if (text == nullptr || productText == nullptr || text->VirtualAddress != productText->VirtualAddress ||
      symbols.Contents(*text) != product.Contents(*productText)) {
    why = "its code differs from the launcher's";
    return false;
  }
  const IMAGE_FILE_HEADER& file = symbols.nt->FileHeader;
  const std::size_t table = file.PointerToSymbolTable;
  // The string table directly follows the last symbol record, so its start is computed from the
  // symbol count.
  const std::size_t strings = table + static_cast<std::size_t>(file.NumberOfSymbols) * IMAGE_SIZEOF_SYMBOL;
  if (table == 0 || strings > symbols.bytes.size()) {
    why = "no symbol table";
    return false;
  }
  for (DWORD i = 0; i < file.NumberOfSymbols; ++i) {
    IMAGE_SYMBOL symbol;
    // Records are packed at 18 bytes and may lie unaligned, so each is copied out before its
    // fields are read.
    std::memcpy(&symbol, symbols.bytes.data() + table + i * IMAGE_SIZEOF_SYMBOL, IMAGE_SIZEOF_SYMBOL);
    // Section numbers start at 1; zero and negative values mark undefined, absolute and debug
    // symbols, which have no section header to index.
    const bool inCode = symbol.SectionNumber > 0 &&
                        &symbols.sections[symbol.SectionNumber - 1] == text;
    if (inCode && ISFCN(symbol.Type)) {
      std::string name;
      // A nonzero first half means the name is stored inline, with no terminator when it fills all
      // 8 bytes. Otherwise the second half is an offset into the string table.
      if (symbol.N.Name.Short != 0) {
        name.assign(reinterpret_cast<const char*>(symbol.N.ShortName), strnlen(reinterpret_cast<const char*>(symbol.N.ShortName), 8));
      } else if (strings + symbol.N.Name.Long < symbols.bytes.size()) {
        name = symbols.bytes.c_str() + strings + symbol.N.Name.Long;
      }
      functions_.emplace_back(text->VirtualAddress + symbol.Value, SymbolName(name, file.Machine));
    }
    // Auxiliary records take up slots in the same table and must not be read as symbols: one at
    // index 10 with 1 auxiliary record leads on to index 12.
    i += symbol.NumberOfAuxSymbols;
  }
  std::sort(functions_.begin(), functions_.end());
  if (functions_.empty()) why = "no function symbols";
  return !functions_.empty();
}

ImageSymbols ImageSymbols::Of(std::vector<std::pair<std::uint64_t, std::string>> functions) {
  ImageSymbols symbols;
  symbols.functions_ = std::move(functions);
  std::sort(symbols.functions_.begin(), symbols.functions_.end());
  return symbols;
}

std::string ImageSymbols::FunctionAt(std::uint64_t offset) const {
  // Finds the first function that starts after the offset; the one before it is the answer. With
  // starts 0x1000 and 0x1200, 0x11ff gives the first, 0x1200 the second and 0xfff an empty name.
  // No end addresses are kept, so any offset beyond the last start gets the last function's name.
  auto it = std::upper_bound(functions_.begin(), functions_.end(), std::make_pair(offset, std::string()),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
  if (it == functions_.begin()) return std::string();
  return std::prev(it)->second;
}

}  // namespace faults
