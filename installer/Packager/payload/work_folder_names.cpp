// Names around the work folder: the plain-name check and the move-aside name.
#include "payload/work_folder_names.h"

namespace {

// Lower case without padding: 31 gives "1f". The loop body runs before the test, so 0 gives "0",
// not an empty text.
std::wstring Hex(std::uint32_t value) {
  static const wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring text;
  do {
    text.insert(text.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  return text;
}

}  // namespace

bool IsPlainFolderName(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  return name.find_first_of(L"\\/:*?\"<>|") == std::wstring::npos;
}

// ("abc", 4660, 255, 0) gives "abc.1234-ff-0.old". The caller raises `attempt` each time, so names
// differ even within one tick.
std::wstring MoveAsideName(const std::wstring& name, std::uint32_t processId, std::uint32_t tick,
                           std::uint32_t attempt) {
  return name + L"." + Hex(processId) + L"-" + Hex(tick) + L"-" + Hex(attempt) + L".old";
}
