// The built launcher's resources, read through the platform's resource calls: the raw-data
// payload against the payload folder it was built from, both string tables, icon group 115, the
// version block and the manifest.
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "launcher_process.h"
#include "payload/payload_table.h"
#include "payload/resource_extraction_win32.h"

namespace {

constexpr WORD kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);  // 1033
constexpr WORD kJapanese = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);   // 1041

// The launcher loaded for its resources only; its code never runs.
HMODULE Launcher() {
  static HMODULE module = LoadLibraryExW(LauncherExe().c_str(), nullptr,
                                         LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  return module;
}

bool ResourceBytes(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language, std::string* bytes) {
  HRSRC found = FindResourceExW(module, type, name, language);
  if (found == nullptr) return false;
  const DWORD size = SizeofResource(module, found);
  HGLOBAL loaded = LoadResource(module, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (data == nullptr) return false;
  bytes->assign(static_cast<const char*>(data), size);
  return true;
}

BOOL CALLBACK CollectName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR out) {
  // Named resources are recorded as -1: the launcher has only integer ids.
  const long id = IS_INTRESOURCE(name) ? static_cast<long>(reinterpret_cast<ULONG_PTR>(name)) : -1;
  reinterpret_cast<std::vector<long>*>(out)->push_back(id);
  return TRUE;
}

std::vector<long> ResourceIds(HMODULE module, LPCWSTR type) {
  std::vector<long> ids;
  EnumResourceNamesW(module, type, CollectName, reinterpret_cast<LONG_PTR>(&ids));
  return ids;
}

BOOL CALLBACK CollectLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR out) {
  reinterpret_cast<std::set<WORD>*>(out)->insert(language);
  return TRUE;
}

std::set<WORD> Languages(HMODULE module, LPCWSTR type, LPCWSTR name) {
  std::set<WORD> languages;
  EnumResourceLanguagesW(module, type, name, CollectLanguage, reinterpret_cast<LONG_PTR>(&languages));
  return languages;
}

std::wstring PayloadFilePath(const PayloadEntry& entry) {
  std::wstring path = PayloadDir() + L"\\";
  if (entry.row == 0) {
    path += L"cleanup\\";
  } else {
    const std::wstring folder = FindPayloadFolder(entry.folderNumber)->relativePath;
    if (!folder.empty()) path += folder + L"\\";
  }
  return path + entry.fileName;
}

std::vector<const PayloadEntry*> AllPayload() {
  std::vector<const PayloadEntry*> all;
  for (const PayloadEntry& e : InstallPayload) all.push_back(&e);
  for (const PayloadEntry& e : CleanupPayload) all.push_back(&e);
  return all;
}

class LauncherResources : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Launcher(), nullptr) << "cannot load " << Utf8(LauncherExe()) << " for its resources, error "
                                   << GetLastError();
  }
};

// --- Raw data -----------------------------------------------------------------------------------

TEST_F(LauncherResources, RawDataIdsAreExactlyThePayloadTablesIds) {
  std::set<long> expected;
  for (const PayloadEntry* e : AllPayload()) expected.insert(e->resourceId);
  const std::vector<long> found = ResourceIds(Launcher(), RT_RCDATA);
  const std::set<long> unique(found.begin(), found.end());
  EXPECT_EQ(found.size(), unique.size());
  EXPECT_EQ(unique, expected);
}

TEST_F(LauncherResources, EveryRawDataResourceIsEnglishOnlyAndHoldsItsPayloadFileUnchanged) {
  for (const PayloadEntry* e : AllPayload()) {
    SCOPED_TRACE("resource " + std::to_string(e->resourceId) + " " + Utf8(PayloadFilePath(*e)));
    EXPECT_EQ(Languages(Launcher(), RT_RCDATA, MAKEINTRESOURCEW(e->resourceId)), std::set<WORD>{kEnglish});
    std::string bytes;
    ASSERT_TRUE(ResourceBytes(Launcher(), RT_RCDATA, MAKEINTRESOURCEW(e->resourceId), kEnglish, &bytes));
    ASSERT_TRUE(FileExists(PayloadFilePath(*e)));
    const std::string file = ReadFileBytes(PayloadFilePath(*e));
    EXPECT_EQ(bytes.size(), file.size());
    EXPECT_TRUE(bytes == file) << "the resource's bytes differ from the file's";
  }
}

// --- String tables ------------------------------------------------------------------------------

const std::map<unsigned, std::wstring> kSameInBothLanguages = {
    {60, L"Vantrel PQ Virtual Port Driver Ver.8.70a"},
    {111, L"PQ Virtual Port Driver Installer"},
    {123, L"{5B1E02C4-7D9A-4E63-9F28-C0A4D1B76E35}"},
};

const std::map<unsigned, std::wstring> kEnglishMessages = {
    {101, L"This installer is already running."},
    {102, L"This operating system is not supported.\r\nInstallation canceled."},
    {104, L"Please log on administrator account."},
    {1001, L"Installation failed."},
    {1168, L"Failed to run installer.\r\nYou may not log on administrator account.\r\n"
           L"You must run this installer in Administrator rights."},
};

const std::map<unsigned, std::wstring> kJapaneseMessages = {
    {101, L"本インストーラはすでに起動しています。"},
    {102, L"サポート対象外のOSの為、インストールできません。\r\nインストールを中止します。"},
    {104, L"管理者権限で実行してください。"},
    {1001, L"インストールに失敗しました。"},
    {1168, L"インストーラ起動に失敗しました。\r\n管理者権限で実行していない可能性があります。\r\n"
           L"管理者権限で実行していることを確認してください。"},
};

// Every entry of one language's string table. LoadStringW picks a language by itself, so the
// blocks are found with an explicit language and decoded: 16 counted UTF-16 strings each.
std::map<unsigned, std::wstring> StringTable(WORD language, std::string* problem) {
  std::map<unsigned, std::wstring> strings;
  for (long block : ResourceIds(Launcher(), RT_STRING)) {
    std::string bytes;
    if (block <= 0 ||
        !ResourceBytes(Launcher(), RT_STRING, MAKEINTRESOURCEW(block), language, &bytes)) {
      *problem += "block " + std::to_string(block) + " missing; ";
      continue;
    }
    std::size_t at = 0;
    for (unsigned index = 0; index < 16; ++index) {
      std::uint16_t length = 0;
      if (at + 2 > bytes.size()) {
        *problem += "block " + std::to_string(block) + " truncated; ";
        break;
      }
      std::memcpy(&length, bytes.data() + at, 2);
      at += 2;
      if (at + 2u * length > bytes.size()) {
        *problem += "block " + std::to_string(block) + " truncated; ";
        break;
      }
      if (length > 0) {
        std::wstring text(length, L'\0');
        std::memcpy(&text[0], bytes.data() + at, 2u * length);
        strings[static_cast<unsigned>((block - 1) * 16) + index] = text;
      }
      at += 2u * length;
    }
  }
  return strings;
}

std::map<unsigned, std::wstring> ExpectedStrings(const std::map<unsigned, std::wstring>& messages) {
  std::map<unsigned, std::wstring> expected = kSameInBothLanguages;
  for (const PayloadEntry* e : AllPayload()) expected[e->nameStringId] = e->fileName;
  for (const auto& [id, text] : messages) expected[id] = text;
  return expected;
}

TEST_F(LauncherResources, StringTablesHoldExactlyTheTextsOfEachLanguage) {
  const struct {
    WORD language;
    const std::map<unsigned, std::wstring>* messages;
  } tables[] = {{kEnglish, &kEnglishMessages}, {kJapanese, &kJapaneseMessages}};
  for (const auto& table : tables) {
    SCOPED_TRACE("language " + std::to_string(table.language));
    std::string problem;
    const std::map<unsigned, std::wstring> found = StringTable(table.language, &problem);
    EXPECT_EQ(problem, "");
    const std::map<unsigned, std::wstring> expected = ExpectedStrings(*table.messages);
    for (const auto& [id, text] : expected) {
      const auto it = found.find(id);
      if (it == found.end()) {
        ADD_FAILURE() << "string " << id << " missing";
      } else {
        EXPECT_TRUE(it->second == text) << "string " << id << " is \"" << Utf8(it->second) << "\", expected \""
                                        << Utf8(text) << "\"";
      }
    }
    for (const auto& [id, text] : found) {
      EXPECT_EQ(expected.count(id), 1u) << "unexpected string " << id << " \"" << Utf8(text) << "\"";
    }
  }
}

TEST_F(LauncherResources, EveryStringBlockExistsInEnglishAndJapaneseOnly) {
  const std::vector<long> blocks = ResourceIds(Launcher(), RT_STRING);
  EXPECT_FALSE(blocks.empty());
  for (long block : blocks) {
    EXPECT_EQ(Languages(Launcher(), RT_STRING, MAKEINTRESOURCEW(block)), (std::set<WORD>{kEnglish, kJapanese}))
        << "block " << block;
  }
}

TEST_F(LauncherResources, LoadResourceStringReadsEveryNameTheFlowsLoad) {
  for (const PayloadEntry* e : AllPayload()) {
    EXPECT_TRUE(LoadResourceString(Launcher(), e->nameStringId) == e->fileName)
        << "string " << e->nameStringId << " read as \"" << Utf8(LoadResourceString(Launcher(), e->nameStringId))
        << "\"";
  }
  for (const auto& [id, text] : kSameInBothLanguages) {
    EXPECT_TRUE(LoadResourceString(Launcher(), static_cast<std::uint16_t>(id)) == text) << "string " << id;
  }
}

// --- Icon ---------------------------------------------------------------------------------------

#pragma pack(push, 2)
struct GroupIconEntry {
  BYTE width, height, colorCount, reserved;
  WORD planes, bitCount;
  DWORD bytesInRes;
  WORD id;
};
#pragma pack(pop)
static_assert(sizeof(GroupIconEntry) == 14, "GRPICONDIRENTRY is 14 bytes");

std::uint32_t Crc32(const std::string& bytes, std::size_t from, std::size_t count) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = from; i < from + count; ++i) {
    crc ^= static_cast<unsigned char>(bytes[i]);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::uint32_t BigEndian32(const std::string& bytes, std::size_t at) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
         static_cast<unsigned char>(bytes[at + 3]);
}

// A PNG of size x size RGBA pixels whose chunks all carry a correct CRC, IHDR first, IEND last.
void ExpectWellFormedPng(const std::string& png, unsigned size) {
  ASSERT_GE(png.size(), 8u + 25u + 12u);
  ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  std::vector<std::string> chunks;
  std::size_t at = 8;
  while (at + 12 <= png.size()) {
    const std::uint32_t length = BigEndian32(png, at);
    ASSERT_LE(at + 12 + length, png.size());
    const std::string kind = png.substr(at + 4, 4);
    EXPECT_EQ(Crc32(png, at + 4, 4 + length), BigEndian32(png, at + 8 + length)) << "chunk " << kind;
    if (kind == "IHDR") {
      EXPECT_EQ(BigEndian32(png, at + 8), size);
      EXPECT_EQ(BigEndian32(png, at + 12), size);
      EXPECT_EQ(png[at + 16], 8) << "bit depth";
      EXPECT_EQ(png[at + 17], 6) << "colour type RGBA";
    }
    chunks.push_back(kind);
    at += 12 + length;
  }
  EXPECT_EQ(at, png.size());
  ASSERT_FALSE(chunks.empty());
  EXPECT_EQ(chunks.front(), "IHDR");
  EXPECT_EQ(chunks.back(), "IEND");
}

TEST_F(LauncherResources, IconGroup115HoldsTenImagesInOrder) {
  struct Image {
    unsigned size, bitsPerPixel;
    bool png;
  };
  const Image images[] = {{48, 4, false}, {32, 4, false}, {16, 4, false}, {48, 8, false},  {32, 8, false},
                          {16, 8, false}, {256, 32, true}, {48, 32, false}, {32, 32, false}, {16, 32, false}};

  EXPECT_EQ(ResourceIds(Launcher(), RT_GROUP_ICON), std::vector<long>{115});
  EXPECT_EQ(Languages(Launcher(), RT_GROUP_ICON, MAKEINTRESOURCEW(115)), std::set<WORD>{kEnglish});
  std::string group;
  ASSERT_TRUE(ResourceBytes(Launcher(), RT_GROUP_ICON, MAKEINTRESOURCEW(115), kEnglish, &group));
  ASSERT_GE(group.size(), 6u);
  WORD header[3];
  std::memcpy(header, group.data(), 6);
  EXPECT_EQ(header[0], 0);
  EXPECT_EQ(header[1], 1) << "an icon directory";
  ASSERT_EQ(header[2], std::size(images));
  ASSERT_EQ(group.size(), 6 + sizeof(GroupIconEntry) * std::size(images));

  std::set<long> iconIds;
  for (long id : ResourceIds(Launcher(), RT_ICON)) iconIds.insert(id);
  EXPECT_EQ(iconIds.size(), std::size(images)) << "RT_ICON images outside the group";

  for (std::size_t i = 0; i < std::size(images); ++i) {
    const Image& want = images[i];
    SCOPED_TRACE("entry " + std::to_string(i + 1) + ": " + std::to_string(want.size) + " px " +
                 std::to_string(want.bitsPerPixel) + " bpp");
    GroupIconEntry entry;
    std::memcpy(&entry, group.data() + 6 + i * sizeof entry, sizeof entry);
    const unsigned dimension = want.size == 256 ? 0 : want.size;
    EXPECT_EQ(entry.width, dimension);
    EXPECT_EQ(entry.height, dimension);
    EXPECT_EQ(entry.bitCount, want.bitsPerPixel);
    EXPECT_EQ(entry.planes, 1);
    EXPECT_EQ(entry.colorCount, want.bitsPerPixel == 4 ? 16 : 0);
    EXPECT_EQ(entry.id, i + 1);

    std::string image;
    ASSERT_TRUE(ResourceBytes(Launcher(), RT_ICON, MAKEINTRESOURCEW(entry.id), kEnglish, &image));
    EXPECT_EQ(image.size(), entry.bytesInRes);
    if (want.png) {
      ExpectWellFormedPng(image, want.size);
    } else {
      ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
      BITMAPINFOHEADER dib;
      std::memcpy(&dib, image.data(), sizeof dib);
      EXPECT_EQ(dib.biSize, sizeof dib);
      EXPECT_EQ(dib.biWidth, static_cast<LONG>(want.size));
      EXPECT_EQ(dib.biHeight, static_cast<LONG>(2 * want.size)) << "colour bits and mask";
      EXPECT_EQ(dib.biBitCount, want.bitsPerPixel);
      EXPECT_EQ(dib.biCompression, static_cast<DWORD>(BI_RGB));
      const std::size_t palette = want.bitsPerPixel <= 8 ? 4u << want.bitsPerPixel : 0;
      const std::size_t colorRow = (want.size * want.bitsPerPixel + 31) / 32 * 4;
      const std::size_t maskRow = (want.size + 31) / 32 * 4;
      EXPECT_EQ(image.size(), sizeof dib + palette + (colorRow + maskRow) * want.size);
    }
    // The platform itself must be able to make an icon of it.
    HICON icon = CreateIconFromResourceEx(reinterpret_cast<PBYTE>(&image[0]), static_cast<DWORD>(image.size()),
                                          TRUE, 0x00030000, static_cast<int>(want.size),
                                          static_cast<int>(want.size), LR_DEFAULTCOLOR);
    EXPECT_NE(icon, nullptr);
    if (icon) DestroyIcon(icon);
  }
}

// --- Version block ------------------------------------------------------------------------------

// One node of a version resource: key, value bytes and children.
struct VersionNode {
  std::wstring key;
  std::string value;
  WORD type = 0;
  std::vector<VersionNode> children;
};

std::size_t Align4(std::size_t at) { return (at + 3) & ~static_cast<std::size_t>(3); }

bool ParseVersionNode(const std::string& data, std::size_t at, std::size_t limit, VersionNode* node,
                      std::size_t* end) {
  if (at + 6 > limit) return false;
  WORD words[3];
  std::memcpy(words, data.data() + at, 6);
  const std::size_t length = words[0], valueLength = words[1];
  node->type = words[2];
  if (length < 6 || at + length > limit) return false;
  *end = at + length;
  std::size_t p = at + 6;
  for (;; p += 2) {
    if (p + 2 > *end) return false;
    wchar_t c;
    std::memcpy(&c, data.data() + p, 2);
    if (c == L'\0') break;
    node->key += c;
  }
  p = Align4(p + 2);
  const std::size_t valueBytes = node->type == 1 ? 2 * valueLength : valueLength;
  if (p + valueBytes > *end) return false;
  node->value = data.substr(p, valueBytes);
  p = Align4(p + valueBytes);
  while (p < *end) {
    VersionNode child;
    std::size_t childEnd = 0;
    if (!ParseVersionNode(data, p, *end, &child, &childEnd)) return false;
    node->children.push_back(child);
    p = Align4(childEnd);
  }
  return true;
}

const VersionNode* Child(const VersionNode& node, const std::wstring& key) {
  for (const VersionNode& c : node.children)
    if (c.key == key) return &c;
  return nullptr;
}

std::wstring TextValue(const VersionNode& node) {
  std::wstring text(node.value.size() / 2, L'\0');
  if (!text.empty()) std::memcpy(&text[0], node.value.data(), text.size() * 2);
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

TEST_F(LauncherResources, VersionBlockCarriesTheProductsVersionAndStrings) {
  EXPECT_EQ(ResourceIds(Launcher(), RT_VERSION), std::vector<long>{1});
  EXPECT_EQ(Languages(Launcher(), RT_VERSION, MAKEINTRESOURCEW(1)), std::set<WORD>{kEnglish});
  std::string data;
  ASSERT_TRUE(ResourceBytes(Launcher(), RT_VERSION, MAKEINTRESOURCEW(1), kEnglish, &data));
  VersionNode root;
  std::size_t end = 0;
  ASSERT_TRUE(ParseVersionNode(data, 0, data.size(), &root, &end));
  EXPECT_TRUE(root.key == L"VS_VERSION_INFO");

  ASSERT_EQ(root.value.size(), sizeof(VS_FIXEDFILEINFO));
  VS_FIXEDFILEINFO fixed;
  std::memcpy(&fixed, root.value.data(), sizeof fixed);
  EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed.dwFileVersionMS, MAKELONG(7, 8));
  EXPECT_EQ(fixed.dwFileVersionLS, 0u);
  EXPECT_EQ(fixed.dwProductVersionMS, MAKELONG(7, 8));
  EXPECT_EQ(fixed.dwProductVersionLS, 0u);
  EXPECT_EQ(fixed.dwFileFlagsMask, 0x17u);
  EXPECT_EQ(fixed.dwFileFlags, 0u);
  EXPECT_EQ(fixed.dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
  EXPECT_EQ(fixed.dwFileType, static_cast<DWORD>(VFT_APP));
  EXPECT_EQ(fixed.dwFileSubtype, 0u);

  const VersionNode* stringInfo = Child(root, L"StringFileInfo");
  ASSERT_NE(stringInfo, nullptr);
  ASSERT_EQ(stringInfo->children.size(), 1u);
  const VersionNode& table = stringInfo->children[0];
  EXPECT_TRUE(table.key == L"040904b0");
  const std::map<std::wstring, std::wstring> expected = {
      {L"CompanyName", L"Vantrel"},
      {L"FileDescription", L"Vantrel PQ Virtual Port Driver Installer"},
      {L"FileVersion", L"8, 7, 0, 0"},
      {L"LegalCopyright", L"Copyright (C) Vantrel"},
      {L"OriginalFilename", L"PQVirtualPortDriverSetup.exe"},
      {L"ProductName", L"Vantrel PQ Virtual Port Driver"},
      {L"ProductVersion", L"8.70"},
  };
  std::map<std::wstring, std::wstring> found;
  for (const VersionNode& value : table.children) found[value.key] = TextValue(value);
  for (const auto& [key, text] : expected) {
    EXPECT_TRUE(found.count(key) && found[key] == text) << Utf8(key) << " is \"" << Utf8(found[key]) << "\"";
  }
  EXPECT_EQ(found.size(), expected.size());

  const VersionNode* varInfo = Child(root, L"VarFileInfo");
  ASSERT_NE(varInfo, nullptr);
  const VersionNode* translation = Child(*varInfo, L"Translation");
  ASSERT_NE(translation, nullptr);
  const WORD expectedTranslation[2] = {0x0409, 0x04B0};
  EXPECT_EQ(translation->value, std::string(reinterpret_cast<const char*>(expectedTranslation), 4));
}

// --- Manifest -----------------------------------------------------------------------------------

// The attributes of every element named `tag` in `xml`, in document order.
std::vector<std::map<std::string, std::string>> Elements(const std::string& xml, const std::string& tag) {
  std::vector<std::map<std::string, std::string>> elements;
  for (std::size_t at = xml.find("<" + tag); at != std::string::npos; at = xml.find("<" + tag, at + 1)) {
    std::size_t p = at + 1 + tag.size();
    if (p >= xml.size() || !(xml[p] == ' ' || xml[p] == '/' || xml[p] == '>' || xml[p] == '\n' || xml[p] == '\r' ||
                             xml[p] == '\t')) {
      continue;
    }
    const std::size_t close = xml.find('>', p);
    if (close == std::string::npos) break;
    std::map<std::string, std::string> attributes;
    while (p < close) {
      const std::size_t eq = xml.find('=', p);
      if (eq == std::string::npos || eq > close) break;
      std::size_t nameStart = p;
      while (nameStart < eq && std::isspace(static_cast<unsigned char>(xml[nameStart]))) ++nameStart;
      const char quote = xml[eq + 1];
      const std::size_t valueEnd = xml.find(quote, eq + 2);
      if (valueEnd == std::string::npos) break;
      attributes[xml.substr(nameStart, eq - nameStart)] = xml.substr(eq + 2, valueEnd - eq - 2);
      p = valueEnd + 1;
    }
    elements.push_back(attributes);
  }
  return elements;
}

TEST_F(LauncherResources, ManifestRequiresAdministratorAndNamesThisBuildsArchitecture) {
#ifdef _WIN64
  const std::string architecture = "amd64";
#else
  const std::string architecture = "X86";
#endif
  EXPECT_EQ(ResourceIds(Launcher(), RT_MANIFEST), std::vector<long>{1});
  EXPECT_EQ(Languages(Launcher(), RT_MANIFEST, MAKEINTRESOURCEW(1)), std::set<WORD>{kEnglish});
  std::string xml;
  ASSERT_TRUE(ResourceBytes(Launcher(), RT_MANIFEST, MAKEINTRESOURCEW(1), kEnglish, &xml));

  const auto identities = Elements(xml, "assemblyIdentity");
  ASSERT_EQ(identities.size(), 2u) << xml;
  auto own = identities[0];
  EXPECT_EQ(own["type"], "win32");
  EXPECT_EQ(own["version"], "8.5.0.0");
  EXPECT_EQ(own["processorArchitecture"], architecture);
  EXPECT_NE(own["name"].find("Vantrel"), std::string::npos) << own["name"];
  const std::map<std::string, std::string> commonControls = {
      {"type", "win32"}, {"name", "Microsoft.Windows.Common-Controls"}, {"version", "6.0.0.0"},
      {"processorArchitecture", "*"}, {"publicKeyToken", "6595b64144ccf1df"}, {"language", "*"}};
  EXPECT_EQ(identities[1], commonControls);
  EXPECT_EQ(Elements(xml, "dependentAssembly").size(), 1u);

  const std::map<std::string, std::string> level = {{"level", "requireAdministrator"}, {"uiAccess", "false"}};
  EXPECT_EQ(Elements(xml, "requestedExecutionLevel"), (std::vector<std::map<std::string, std::string>>{level}));
  const std::map<std::string, std::string> windows7 = {{"Id", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"}};
  EXPECT_EQ(Elements(xml, "supportedOS"), (std::vector<std::map<std::string, std::string>>{windows7}));
  EXPECT_NE(xml.find("<description>PQ Virtual Port Driver Installer</description>"), std::string::npos);
}

}  // namespace
