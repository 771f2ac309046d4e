// ExtractResourceToFile on real files: the raw-data fixtures compiled into this test program
// (wine_test_fixtures.rc) and the payload of the built launcher.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "folder_handles.h"
#include "launcher_process.h"
#include "payload/payload_table.h"
#include "payload/resource_extraction_win32.h"
#include "fixtures/wine_test_fixture_ids.h"

namespace {

constexpr std::uint16_t kLongFixture = IDR_LONG_FIXTURE;
constexpr std::uint16_t kShortFixture = IDR_SHORT_FIXTURE;
constexpr std::uint16_t kNoSuchResource = IDR_NO_SUCH_FIXTURE;
constexpr std::uint16_t kEmptyFixture = IDR_EMPTY_FIXTURE;
constexpr std::size_t kExtractionBuffer = 522;  // folder + "\" + name + terminator

// The resource's bytes as the platform hands them out: what an extracted file must hold.
std::string RawData(HMODULE module, std::uint16_t id) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_RCDATA);
  if (found == nullptr) return std::string();
  HGLOBAL loaded = LoadResource(module, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  return data ? std::string(static_cast<const char*>(data), SizeofResource(module, found)) : std::string();
}

// A folder argument `length` characters long that names `folder` itself: "\." steps are
// dropped when the path is resolved, so only the length check can keep a file out of it.
std::wstring LongSpellingOf(const std::wstring& folder, std::size_t length) {
  std::wstring spelled = folder;
  while (spelled.size() + 2 <= length) spelled += L"\\.";
  if (spelled.size() < length) spelled += L"\\";
  return spelled;
}

enum class Folder { Plain, TrailingBackslash, Missing, PathOf521, PathOf522, PathOf1000 };
enum class Before { Nothing, OtherFileThere, HeldOpenWithoutSharing, HeldOpenSharingAll };
enum class After { HoldsResource, KeepsOtherFile, NoFile };

struct ExtractionCase {
  const char* label;
  std::uint16_t id;
  Folder folder;
  Before before;
  std::set<DWORD> results;
  After after;
  // Not 0: SizeofResource fails as the system does, returning 0 with this last error.
  DWORD sizeCallError = ERROR_SUCCESS;
};

const ExtractionCase kCases[] = {
    {"new file", kLongFixture, Folder::Plain, Before::Nothing, {ERROR_SUCCESS}, After::HoldsResource},
    {"folder with a trailing backslash", kLongFixture, Folder::TrailingBackslash, Before::Nothing,
     {ERROR_SUCCESS}, After::HoldsResource},
    // The file is made new in the folder: whatever stands at its name stays as it is.
    {"a file already there", kShortFixture, Folder::Plain, Before::OtherFileThere,
     {ERROR_FILE_EXISTS, ERROR_ALREADY_EXISTS}, After::KeepsOtherFile},
    {"unknown id", kNoSuchResource, Folder::Plain, Before::Nothing,
     {ERROR_RESOURCE_TYPE_NOT_FOUND, ERROR_RESOURCE_NAME_NOT_FOUND}, After::NoFile},
    {"unknown id leaves an existing file alone", kNoSuchResource, Folder::Plain, Before::OtherFileThere,
     {ERROR_RESOURCE_TYPE_NOT_FOUND, ERROR_RESOURCE_NAME_NOT_FOUND}, After::KeepsOtherFile},
    // An empty payload file is a file: a size of 0 with no error set.
    {"empty resource", kEmptyFixture, Folder::Plain, Before::Nothing, {ERROR_SUCCESS}, After::HoldsResource},
    {"empty resource where a file stands", kEmptyFixture, Folder::Plain, Before::OtherFileThere,
     {ERROR_FILE_EXISTS, ERROR_ALREADY_EXISTS}, After::KeepsOtherFile},
    // The size call failing reads as 0 too; its last error ends the extraction before any file.
    {"size call fails", kLongFixture, Folder::Plain, Before::Nothing, {ERROR_NOT_ENOUGH_MEMORY}, After::NoFile,
     ERROR_NOT_ENOUGH_MEMORY},
    {"size call fails on an empty resource", kEmptyFixture, Folder::Plain, Before::Nothing,
     {ERROR_RESOURCE_DATA_NOT_FOUND}, After::NoFile, ERROR_RESOURCE_DATA_NOT_FOUND},
    {"size call fails where a file stands", kShortFixture, Folder::Plain, Before::OtherFileThere,
     {ERROR_INVALID_HANDLE}, After::KeepsOtherFile, ERROR_INVALID_HANDLE},
    // No folder handle: the name alone reaches nothing.
    {"missing folder", kLongFixture, Folder::Missing, Before::Nothing,
     {ERROR_BAD_PATHNAME, ERROR_INVALID_HANDLE, ERROR_PATH_NOT_FOUND, ERROR_INVALID_NAME}, After::NoFile},
    {"target held open without sharing", kLongFixture, Folder::Plain, Before::HeldOpenWithoutSharing,
     {ERROR_FILE_EXISTS, ERROR_ALREADY_EXISTS, ERROR_SHARING_VIOLATION}, After::KeepsOtherFile},
    {"target held open by a reader that shares everything", kLongFixture, Folder::Plain,
     Before::HeldOpenSharingAll, {ERROR_FILE_EXISTS, ERROR_ALREADY_EXISTS, ERROR_SHARING_VIOLATION},
     After::KeepsOtherFile},
    {"path of 521 characters still fits", kLongFixture, Folder::PathOf521, Before::Nothing, {ERROR_SUCCESS},
     After::HoldsResource},
    {"path of 522 characters does not fit", kLongFixture, Folder::PathOf522, Before::Nothing,
     {ERROR_FILENAME_EXCED_RANGE}, After::NoFile},
    {"path far too long", kLongFixture, Folder::PathOf1000, Before::Nothing, {ERROR_FILENAME_EXCED_RANGE},
     After::NoFile},
    {"path too long leaves an existing file alone", kShortFixture, Folder::PathOf522, Before::OtherFileThere,
     {ERROR_FILENAME_EXCED_RANGE}, After::KeepsOtherFile},
};

const std::string kOtherContent = "content written before the extraction, longer than the short fixture";

// SizeofResource failing as the system does: 0, with the case's error as the last error.
DWORD failingSizeError = ERROR_SUCCESS;
DWORD WINAPI FailingSizeofResource(HMODULE, HRSRC) {
  SetLastError(failingSizeError);
  return 0;
}
const ResourceCalls kFailingSizeCall = {FailingSizeofResource};

// Every case on this program's own image, as the launcher extracts from its own.
TEST(ResourceExtraction, CasesOnThisProgramsOwnFixtures) {
  HMODULE self = GetModuleHandleW(nullptr);
  ASSERT_GT(RawData(self, kLongFixture).size(), RawData(self, kShortFixture).size());
  ASSERT_LT(RawData(self, kShortFixture).size(), kOtherContent.size());
  ASSERT_FALSE(RawData(self, kShortFixture).empty());
  // The empty fixture exists and has no bytes; the size call says so without an error.
  HRSRC empty = FindResourceW(self, MAKEINTRESOURCEW(kEmptyFixture), RT_RCDATA);
  ASSERT_NE(empty, nullptr);
  SetLastError(ERROR_SUCCESS);
  ASSERT_EQ(SizeofResource(self, empty), 0u);
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

  {
    int number = 0;
    for (const ExtractionCase& c : kCases) {
      const std::wstring label = L"own-" + std::to_wstring(++number);
      SCOPED_TRACE(c.label);
      const std::wstring real = FreshScratchFolder(L"extract-" + label);
      const std::wstring name = L"extracted.bin";
      const std::wstring target = real + L"\\" + name;

      std::wstring folder = real;
      switch (c.folder) {
        case Folder::Plain: break;
        case Folder::TrailingBackslash: folder += L"\\"; break;
        case Folder::Missing: folder += L"\\missing"; break;
        case Folder::PathOf521: folder = LongSpellingOf(real, kExtractionBuffer - 1 - 1 - name.size()); break;
        case Folder::PathOf522: folder = LongSpellingOf(real, kExtractionBuffer - 1 - name.size()); break;
        case Folder::PathOf1000: folder = LongSpellingOf(real, 1000); break;
      }
      if (c.folder == Folder::PathOf521) {
        ASSERT_EQ(folder.size() + 1 + name.size(), kExtractionBuffer - 1);
      }
      if (c.folder == Folder::PathOf522) {
        ASSERT_EQ(folder.size() + 1 + name.size(), kExtractionBuffer);
      }

      HANDLE holder = INVALID_HANDLE_VALUE;
      if (c.before != Before::Nothing) {
        WriteFileBytes(target, kOtherContent);
        ASSERT_EQ(ReadFileBytes(target), kOtherContent);
      }
      if (c.before == Before::HeldOpenWithoutSharing || c.before == Before::HeldOpenSharingAll) {
        const DWORD share = c.before == Before::HeldOpenSharingAll
                                ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
                                : 0;
        holder = CreateFileW(target.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
      }

      const ScopedKernelHandle opened = OpenFolderHandle(c.folder == Folder::Missing ? folder : real);
      failingSizeError = c.sizeCallError;
      const ResourceCalls* before =
          c.sizeCallError != ERROR_SUCCESS ? SetResourceCallsForTesting(&kFailingSizeCall) : nullptr;
      const DWORD result = ExtractResourceToFile(self, c.id, opened.valid() ? opened.get() : nullptr, folder, name);
      if (c.sizeCallError != ERROR_SUCCESS) SetResourceCallsForTesting(before);
      if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);

      EXPECT_EQ(c.results.count(result), 1u) << "result " << result;
      switch (c.after) {
        case After::HoldsResource:
          EXPECT_TRUE(FileExists(target));
          EXPECT_TRUE(ReadFileBytes(target) == RawData(self, c.id)) << "the file does not hold exactly the resource";
          EXPECT_EQ(FolderEntries(real), std::vector<std::wstring>{name});
          break;
        case After::KeepsOtherFile:
          EXPECT_EQ(ReadFileBytes(target), kOtherContent);
          EXPECT_EQ(FolderEntries(real), std::vector<std::wstring>{name});
          break;
        case After::NoFile:
          EXPECT_TRUE(FolderEntries(real).empty()) << "something was written";
          break;
      }
      if (c.folder == Folder::Missing) {
        EXPECT_FALSE(FolderExists(folder)) << "the folder was created";
      }
    }
  }
}

// The launcher's own payload, extracted from its image loaded as data: the largest, a small
// and a cleanup resource come out byte for byte like the files they were built from.
TEST(ResourceExtraction, LauncherPayloadComesOutAsItsFiles) {
  HMODULE launcher =
      LoadLibraryExW(LauncherExe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(launcher, nullptr) << GetLastError();
  const std::wstring folder = FreshScratchFolder(L"extract-launcher");

  const PayloadEntry* largest = nullptr;
  std::size_t largestSize = 0;
  const PayloadEntry* smallest = nullptr;
  std::size_t smallestSize = SIZE_MAX;
  for (const PayloadEntry& e : InstallPayload) {
    const std::size_t size = RawData(launcher, e.resourceId).size();
    if (size > largestSize) {
      largest = &e;
      largestSize = size;
    }
    if (size < smallestSize) {
      smallest = &e;
      smallestSize = size;
    }
  }
  ASSERT_NE(largest, nullptr);
  ASSERT_NE(smallest, nullptr);
  const PayloadEntry* picks[] = {largest, smallest, &CleanupPayload[0], &CleanupPayload[2]};
  for (const PayloadEntry* e : picks) {
    SCOPED_TRACE("resource " + std::to_string(e->resourceId));
    std::wstring source = PayloadDir() + L"\\";
    if (e->row == 0) {
      source += L"cleanup\\";
    } else if (*FindPayloadFolder(e->folderNumber)->relativePath) {
      source += std::wstring(FindPayloadFolder(e->folderNumber)->relativePath) + L"\\";
    }
    source += e->fileName;
    const ScopedKernelHandle opened = OpenFolderHandle(folder);
    EXPECT_EQ(ExtractResourceToFile(launcher, e->resourceId, opened.get(), folder, e->fileName),
              static_cast<DWORD>(ERROR_SUCCESS));
    const std::string written = ReadFileBytes(folder + L"\\" + e->fileName);
    EXPECT_FALSE(written.empty());
    EXPECT_TRUE(written == ReadFileBytes(source)) << "differs from " << Utf8(source);
  }
  FreeLibrary(launcher);
}

}  // namespace
