// Giving back the image pages of a resource once its bytes have been written out.
#include "payload/image_pages_win32.h"

#include <windows.h>

#include <cstdint>

void ReleaseImagePages(const void* bytes, std::size_t size) {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  const std::uintptr_t page = system.dwPageSize;
  if (page == 0 || (page & (page - 1)) != 0) return;
  const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(bytes);
  const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
  const std::uintptr_t end = (begin + size) & ~(page - 1);
  if (end <= first) return;
  // The protection is ignored with MEM_RESET but must be a valid one.
  VirtualAlloc(reinterpret_cast<void*>(first), end - first, MEM_RESET, PAGE_NOACCESS);
}
