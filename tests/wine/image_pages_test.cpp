// Image pages of a written resource given back: the image still reads the same afterwards.
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <string>
#include <vector>

#include "launcher_process.h"
#include "payload/image_pages_win32.h"
#include "payload/payload_table.h"

namespace {

SIZE_T ResidentBytes() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? counters.WorkingSetSize : 0;
}

// The launcher's larger payload resources, loaded as an image the way the launcher's own is:
// once read, they are resident; given back, they no longer are, and every byte still reads as
// it did (the pages come back from the image file, not as zeros), for whole pages and for the
// partial pages at either end.
TEST(ImagePages, AReleasedResourceLeavesResidentMemoryAndStillReadsTheSame) {
  HMODULE launcher = LoadLibraryExW(LauncherExe().c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(launcher, nullptr) << GetLastError();
  struct Read {
    std::uint16_t id;
    const char* bytes;
    std::string copy;
  };
  std::vector<Read> reads;
  SIZE_T total = 0;
  for (const PayloadEntry& entry : InstallPayload) {
    HRSRC resource = FindResourceW(launcher, MAKEINTRESOURCEW(entry.resourceId), MAKEINTRESOURCEW(10));
    ASSERT_NE(resource, nullptr) << entry.resourceId;
    const DWORD size = SizeofResource(launcher, resource);
    if (size < 256 * 1024) continue;
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(launcher, resource)));
    ASSERT_NE(bytes, nullptr);
    reads.push_back({entry.resourceId, bytes, std::string(bytes, size)});
    total += size;
  }
  ASSERT_GT(total, 4u << 20);
  const SIZE_T residentBefore = ResidentBytes();

  for (const Read& read : reads) ReleaseImagePages(read.bytes, read.copy.size());
  const SIZE_T residentAfter = ResidentBytes();

  EXPECT_GT(residentBefore, residentAfter + total / 2) << "before " << residentBefore << ", after " << residentAfter;
  for (const Read& read : reads) {
    EXPECT_TRUE(std::string(read.bytes, read.copy.size()) == read.copy) << "resource " << read.id << " changed";
  }
  FreeLibrary(launcher);
}

}  // namespace
