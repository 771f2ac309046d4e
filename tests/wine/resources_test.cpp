// The built launcher's resources as a running Windows process reads them: the launcher's own
// string loader and the platform's icon calls. What the resources hold, byte for byte, is the
// product inspection's (tools/inspect_product.py), which reads both builds' files.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "launcher_process.h"
#include "launcher_version.h"
#include "payload/payload_table.h"
#include "payload/resource_extraction_win32.h"
#include "resource_ids.h"

namespace {

constexpr WORD kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// The launcher loaded for its resources only; its code never runs.
HMODULE Launcher() {
  static HMODULE module = LoadLibraryExW(LauncherExe().c_str(), nullptr,
                                         LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  return module;
}

std::string ResourceBytes(LPCWSTR type, WORD id) {
  HRSRC found = FindResourceExW(Launcher(), type, MAKEINTRESOURCEW(id), kEnglish);
  HGLOBAL loaded = found ? LoadResource(Launcher(), found) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  return data ? std::string(static_cast<const char*>(data), SizeofResource(Launcher(), found)) : std::string();
}

class LauncherResources : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Launcher(), nullptr) << "cannot load " << Utf8(LauncherExe()) << " for its resources, error "
                                   << GetLastError();
  }
};

// Every string the flows and the control window load, through the same loader they use.
TEST_F(LauncherResources, LoadResourceStringReadsEveryStringTheLauncherLoads) {
  std::vector<std::pair<std::uint16_t, std::wstring>> expected = {
      {kWindowTitleStringId, L"" LAUNCHER_TITLE_TEXT},
      {kInstanceNameStringId, L"PQ Virtual Port Driver Installer"},
      {kProductCodeStringId, kProductCode},
  };
  for (const PayloadEntry& e : InstallPayload) expected.emplace_back(e.nameStringId, e.fileName);
  for (const PayloadEntry& e : CleanupPayload) expected.emplace_back(e.nameStringId, e.fileName);
  for (const auto& [id, text] : expected) {
    const std::wstring read = LoadResourceString(Launcher(), id);
    EXPECT_TRUE(read == text) << "string " << id << " read as \"" << Utf8(read) << "\", expected \"" << Utf8(text)
                              << "\"";
  }
}

// The platform makes an icon of every image of the launcher's icon group, and picks one from the
// group at each size a window or the shell asks for.
TEST_F(LauncherResources, PlatformMakesAnIconOfEveryImageOfTheIconGroup) {
  const std::string group = ResourceBytes(RT_GROUP_ICON, kLauncherIconId);
  ASSERT_GE(group.size(), 6u);
  WORD count = 0;
  std::memcpy(&count, group.data() + 4, 2);
  ASSERT_GT(count, 0);
  ASSERT_GE(group.size(), 6u + 14u * count);
  for (WORD i = 0; i < count; ++i) {
    const char* entry = group.data() + 6 + 14 * i;  // GRPICONDIRENTRY: width first, id last
    const int size = entry[0] == 0 ? 256 : static_cast<unsigned char>(entry[0]);
    WORD id = 0;
    std::memcpy(&id, entry + 12, 2);
    std::string image = ResourceBytes(RT_ICON, id);
    ASSERT_FALSE(image.empty()) << "icon image " << id;
    HICON icon = CreateIconFromResourceEx(reinterpret_cast<PBYTE>(&image[0]), static_cast<DWORD>(image.size()), TRUE,
                                          0x00030000, size, size, LR_DEFAULTCOLOR);
    EXPECT_NE(icon, nullptr) << "icon image " << id << " (" << size << " px)";
    if (icon) DestroyIcon(icon);
  }
  for (int size : {16, 32, 48, 256}) {
    HANDLE icon = LoadImageW(Launcher(), MAKEINTRESOURCEW(kLauncherIconId), IMAGE_ICON, size, size, LR_DEFAULTCOLOR);
    EXPECT_NE(icon, nullptr) << size << " px, error " << GetLastError();
    if (icon) DestroyIcon(static_cast<HICON>(icon));
  }
}

}  // namespace
