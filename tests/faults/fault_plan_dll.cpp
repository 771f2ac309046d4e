// The fault plan: a test-only library that the fault runner loads into a launcher it started
// suspended (fault_injection.cpp), before the launcher's own code runs. Never linked into the
// product.
//
// Where calls are intercepted: on load, the library rewrites the launcher module's import
// address table, so every call the launcher's code (and the C runtime linked into it) makes to a
// function of fault_table.h goes through an intercepting function here; GetProcAddress is one of
// them, and a run-time lookup of a name in the table returns the intercepting function too, so
// the calls found at run time (ntdll's Nt* calls, newer kernel32 calls) are covered the same way.
// Each intercepted call gets the next order number, 1, 2, 3, ... across the whole run.
//
// The plan comes from the environment the runner starts the launcher with:
//   FAULT_PLAN_LOG=<path>     one line per intercepted call: "<n> <function> <call site>", the
//                             call site being the return address as an offset into the
//                             launcher's image (hex), for an allocation also " via=<offset>,...":
//                             the code that called the C++ runtime's operator new and its
//                             callers (found on the stack, nearest first); the faulted call's line ends with
//                             " FAULT <error>". Lines starting with '#' list the imports and
//                             lookups that are not intercepted ("# import not intercepted:
//                             <dll>!<name>" or "<dll>!#<ordinal>", "# lookup not intercepted:
//                             <name>" or "#<ordinal>") and a plan this library cannot follow
//                             ("# plan not followed: <why>").
//   FAULT_PLAN_AT=<n>         make the n-th intercepted call fail (none: count only)
//   FAULT_PLAN_SITE=<function> <call site> <k>
//                             or make the k-th call of that function from that call site fail
//                             (the call site "outside" stands for every caller outside the image):
//                             the same call as FAULT_PLAN_AT names in a run that made a call
//                             more or fewer elsewhere (Wine delivers a window message now and
//                             then, and the window procedure allocates)
//   FAULT_PLAN_ERROR=<name>   with which of its row's errors (default: the row's first)
//                             (either may be padded with spaces; "none" stands for no plan)
//
// How an error is chosen: the runner picks one of the function's rows in fault_table.h; the call
// does not reach the system and returns what the system returns on that failure (see the table's
// `how`), except a short write, which writes half and reports that count as success.
//
// Why a run counts as a pass is the runner's business (fault_invariants.cpp): this library only
// counts and fails calls.
#include <windows.h>
#include <aclapi.h>
#include <commctrl.h>
#include <io.h>
#include <sddl.h>
#include <winternl.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "fault_table.h"

// The table's calls that the SDK headers here do not declare, as the system exports them: the
// hooks take their argument counts and calling conventions from these declarations.
extern "C" {
NTSTATUS NTAPI NtWriteFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apc, PVOID apcContext, PIO_STATUS_BLOCK io,
                           PVOID buffer, ULONG length, PLARGE_INTEGER offset, PULONG key);
NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apc, PVOID apcContext,
                                    PIO_STATUS_BLOCK io, PVOID buffer, ULONG length, FILE_INFORMATION_CLASS infoClass,
                                    BOOLEAN single, PUNICODE_STRING fileName, BOOLEAN restart);
DWORD WINAPI GetTempPath2W(DWORD size, LPWSTR buffer);
}

namespace {

using faults::How;
using faults::kRowCount;
using faults::kRows;

enum RowId : int {
#define FAULT_ID(name, ...) k_##name,
  FAULT_TABLE(FAULT_ID)
#undef FAULT_ID
};

// How an intercepting function takes its arguments. All of the table's arguments are integers or
// pointers. Where the caller cleans the stack (every call on x86-64; the C runtime's calls on
// 32-bit x86), an intercepting function takes twelve pointer-sized arguments and passes them on:
// a callee reads only the arguments it declares, so the extra ones read are the caller's own
// stack (for fprintf, its variable arguments) and are passed on unused. A 32-bit system call
// (WINAPI, NTAPI) removes its own arguments from the stack on return, so its intercepting
// function must take exactly the stack words the declaration takes, and call the real one so too.
using Args = std::uintptr_t;
constexpr std::size_t kCallerCleansArgs = 12;
template <std::size_t>
using Word = Args;

// A declaration's convention and the stack words its arguments take (found by overload
// resolution on the function's address, which keeps the declaration's other attributes).
struct Convention {
  bool calleeCleans;
  std::size_t words;
};
#ifdef _WIN64
template <typename R, typename... A>
constexpr Convention ConventionOf(R (*)(A...)) {
  return {false, kCallerCleansArgs};
}
template <typename R, typename... A>
constexpr Convention ConventionOf(R (*)(A..., ...)) {
  return {false, kCallerCleansArgs};
}
#else
template <typename R, typename... A>
constexpr Convention ConventionOf(R(__stdcall*)(A...)) {
  // One stack word per argument, so that the failing paths find argument k at a[k].
  static_assert(((sizeof(A) <= sizeof(Args)) && ...), "an argument wider than a stack word");
  return {true, sizeof...(A)};
}
template <typename R, typename... A>
constexpr Convention ConventionOf(R(__cdecl*)(A...)) {
  return {false, kCallerCleansArgs};
}
template <typename R, typename... A>
constexpr Convention ConventionOf(R(__cdecl*)(A..., ...)) {
  return {false, kCallerCleansArgs};
}
#endif

// Each row's calling convention, from the function's declaration.
template <int Row>
struct Declared;
#define FAULT_DECLARED(name, ...)                                                                            \
  template <>                                                                                                \
  struct Declared<k_##name> {                                                                                \
    static constexpr bool calleeCleans = ConventionOf(&::name).calleeCleans;                                 \
    static constexpr std::size_t words = ConventionOf(&::name).words;                                        \
  };                                                                                                         \
  static_assert(Declared<k_##name>::words <= kCallerCleansArgs, #name " takes more arguments than are kept");
FAULT_TABLE(FAULT_DECLARED)
#undef FAULT_DECLARED

using AnyCall = void*;  // a real or intercepting function, of the row's own type

AnyCall g_real[kRowCount];
std::uintptr_t g_imageBase;
std::uintptr_t g_imageEnd;
std::uintptr_t g_codeStart;  // the image's .text
std::uintptr_t g_codeEnd;
HANDLE g_log = INVALID_HANDLE_VALUE;
long g_count;
long g_faultAt;          // 0: count only
int g_siteRow = -1;      // FAULT_PLAN_SITE: the function's row, call site and occurrence
std::uintptr_t g_siteOffset;
bool g_siteOutside;      // the planned call site is "outside": any caller outside the image
long g_siteOccurrence;
long g_siteCalls;
const char* g_errorName; // from FAULT_PLAN_ERROR, or null for the row's first

void WriteLog(const char* text, std::size_t size) {
  if (g_log == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(g_log, text, static_cast<DWORD>(size), &written, nullptr);
}

// The error of `row` named by the plan, or null when the row has no such error.
const faults::Error* ChosenError(int row) {
  const faults::Row& r = kRows[row];
  if (g_errorName == nullptr) return &r.errors[0];
  for (unsigned i = 0; i < r.errorCount; ++i) {
    if (std::strcmp(r.errors[i].name, g_errorName) == 0) return &r.errors[i];
  }
  return nullptr;
}

// For an allocation made inside the C++ runtime linked into the launcher (operator new), the
// launcher code that asked for it: the values above on the stack that point into the image's
// code just after a call instruction, other than the direct call site, nearest first (up to
// `max`, never past the thread's stack). The launcher has no unwind tables to walk; the runner
// names the allocation by the first of them that is the launcher's own code, not the runtime's
// string or container code between (whose names differ between the word sizes).
int OuterSites(std::uintptr_t site, const std::uintptr_t* stack, std::uintptr_t* found, int max) {
  // The stack from here up to its base is one committed region.
  MEMORY_BASIC_INFORMATION region;
  if (VirtualQuery(stack, &region, sizeof region) == 0) return 0;
  const auto* end = reinterpret_cast<const std::uintptr_t*>(static_cast<const char*>(region.BaseAddress) +
                                                            region.RegionSize);
  int count = 0;
  for (int i = 0; i < 256 && count < max && stack + i < end; ++i) {
    const std::uintptr_t value = stack[i];
    if (value == site || value < g_codeStart + 5 || value >= g_codeEnd) continue;
    if (reinterpret_cast<const unsigned char*>(value)[-5] == 0xE8) found[count++] = value;  // call rel32
  }
  return count;
}

// Numbers and logs the call; returns the error to fail it with, or null to let it through.
const faults::Error* Enter(int row, void* returnAddress, const std::uintptr_t* stack) {
  const long n = InterlockedIncrement(&g_count);
  const auto site = reinterpret_cast<std::uintptr_t>(returnAddress);
  bool fault = n == g_faultAt;
  const bool inside = site >= g_imageBase && site < g_imageEnd;
  if (row == g_siteRow && (g_siteOutside ? !inside : inside && site - g_imageBase == g_siteOffset)) {
    fault = ++g_siteCalls == g_siteOccurrence;
  }
  const faults::Error* error = fault ? ChosenError(row) : nullptr;
  char line[320];
  int size = 0;
  if (inside) {
    size = std::snprintf(line, sizeof line, "%ld %s %llx", n, kRows[row].name,
                         static_cast<unsigned long long>(site - g_imageBase));
    std::uintptr_t outer[8];
    const int outers = row == k_malloc || row == k_calloc || row == k_realloc ? OuterSites(site, stack, outer, 8) : 0;
    for (int i = 0; i < outers; ++i) {
      size += std::snprintf(line + size, sizeof line - size, i == 0 ? " via=%llx" : ",%llx",
                            static_cast<unsigned long long>(outer[i] - g_imageBase));
    }
  } else {
    size = std::snprintf(line, sizeof line, "%ld %s outside", n, kRows[row].name);
  }
  if (fault) {
    size += std::snprintf(line + size, sizeof line - size, error ? " FAULT %s" : " FAULT-UNKNOWN-ERROR %s",
                          error ? error->name : g_errorName);
  }
  line[size++] = '\n';
  WriteLog(line, static_cast<std::size_t>(size));
  return error;
}

// Sets the error indicator of the C runtime's stream `stream` (msvcrt's FILE, whose _flag bit
// _IOERR ferror reports); a null stream is left alone.
void MarkStreamFailed(Args stream) {
  if (stream != 0) reinterpret_cast<FILE*>(stream)->_flag |= _IOERR;
}

// Calls a row's real function with the words of `a` as its arguments.
using RealCall = std::uintptr_t (*)(const Args* a);

// What the failing call returns, with its out-parameters as the real call leaves them.
std::uintptr_t Fail(int row, const faults::Error& error, Args* a, RealCall real) {
  switch (row) {
    case k_WriteFile:
      if (a[3] != 0) *reinterpret_cast<DWORD*>(a[3]) = 0;
      break;
    case k_RegOpenKeyExW:
    case k_RegOpenKeyExA:
      if (a[4] != 0) *reinterpret_cast<HKEY*>(a[4]) = nullptr;
      break;
    case k_GetSecurityInfo:
      for (int i = 3; i <= 7; ++i) {
        if (a[i] != 0) *reinterpret_cast<void**>(a[i]) = nullptr;
      }
      break;
    // A failed write leaves the stream's error indicator set, as the runtime's own failure does.
    case k_fwrite:
      MarkStreamFailed(a[3]);
      break;
    case k_fputs:
    case k_fputc:
    case k_fprintf:
    case k_vfprintf:
      MarkStreamFailed(row == k_fprintf || row == k_vfprintf ? a[0] : a[1]);
      break;
    case k_fflush:
      MarkStreamFailed(a[0]);
      break;
    case k_fclose:
      real(a);
      break;
    default:
      break;
  }
  switch (kRows[row].how) {
    case How::FalseLastError:
    case How::NullLastError:
      SetLastError(error.code);
      return 0;
    case How::InvalidLastError:
      SetLastError(error.code);
      return row == k_GetFileAttributesW ? INVALID_FILE_ATTRIBUTES
                                         : reinterpret_cast<std::uintptr_t>(INVALID_HANDLE_VALUE);
    case How::WaitFailed:
      SetLastError(error.code);
      return WAIT_FAILED;
    case How::ReturnsError:
      return error.code;
    case How::NullErrno:
      errno = static_cast<int>(error.code);
      return 0;
    case How::MinusOneErrno:
    case How::ClosedMinusOneErrno:
      errno = static_cast<int>(error.code);
      return static_cast<std::uintptr_t>(-1);
  }
  return 0;
}

AnyCall HookFor(int row);

template <int Row, std::size_t... I>
std::uintptr_t CallRealWith(const Args* a, std::index_sequence<I...>) {
  if constexpr (Declared<Row>::calleeCleans) {
    return reinterpret_cast<std::uintptr_t(WINAPI*)(Word<I>...)>(g_real[Row])(a[I]...);
  } else {
    return reinterpret_cast<std::uintptr_t(__cdecl*)(Word<I>...)>(g_real[Row])(a[I]...);
  }
}
template <int Row>
std::uintptr_t CallReal(const Args* a) {
  return CallRealWith<Row>(a, std::make_index_sequence<Declared<Row>::words>());
}

// The intercepted call of row `Row` with its arguments `a`, made from `returnAddress`.
template <int Row>
std::uintptr_t Intercept(Args* a, void* returnAddress, const std::uintptr_t* stack) {
  const faults::Error* error = Enter(Row, returnAddress, stack);
  if (error != nullptr && error->code == FAULT_SHORT_WRITE) {
    if (Row == k_WriteFile) a[2] /= 2;
    if (Row == k_NtWriteFile) a[6] /= 2;
    error = nullptr;
  }
  if (error != nullptr) return Fail(Row, *error, a, &CallReal<Row>);
  const std::uintptr_t result = CallReal<Row>(a);
  // Wine now and then fails to start a process, or the started one ends with an exception
  // before it runs a line of its own. Either would turn a run into a failure the plan did not
  // make; the note lets the runner tell it from the launcher's.
  char unplanned[96];
  int unplannedSize = 0;
  if (Row == k_CreateProcessW && result == 0) {
    unplannedSize = std::snprintf(unplanned, sizeof unplanned, "# unplanned failure: CreateProcessW error %lu\n",
                                  GetLastError());
  } else if (Row == k_GetExitCodeProcess && result != 0 && a[1] != 0 &&
             *reinterpret_cast<const DWORD*>(a[1]) >= 0xC0000000ul) {
    unplannedSize = std::snprintf(unplanned, sizeof unplanned,
                                  "# unplanned failure: the started program ended with 0x%lx\n",
                                  static_cast<unsigned long>(*reinterpret_cast<const DWORD*>(a[1])));
  }
  if (unplannedSize > 0) WriteLog(unplanned, static_cast<std::size_t>(unplannedSize));
  if (Row == k_GetProcAddress && result != 0 && (a[1] >> 16) != 0) {
    // A run-time lookup: hand out the intercepting function of a name in the table.
    const char* name = reinterpret_cast<const char*>(a[1]);
    const int found = faults::FindRow(name);
    if (found >= 0 && found != k_GetProcAddress) {
      g_real[found] = reinterpret_cast<AnyCall>(result);
      return reinterpret_cast<std::uintptr_t>(HookFor(found));
    }
    char line[200];
    const int size = std::snprintf(line, sizeof line, "# lookup not intercepted: %s\n", name);
    WriteLog(line, static_cast<std::size_t>(size));
  } else if (Row == k_GetProcAddress && result != 0) {
    char line[64];
    const int size = std::snprintf(line, sizeof line, "# lookup not intercepted: #%u\n", static_cast<unsigned>(a[1]));
    WriteLog(line, static_cast<std::size_t>(size));
  }
  return result;
}

// The intercepting functions, one of each convention; the return address and the frame are
// taken here, where they are the caller's.
template <int Row, std::size_t... I>
std::uintptr_t WINAPI CalleeCleansHook(Word<I>... words) {
  Args a[kCallerCleansArgs] = {words...};
  return Intercept<Row>(a, __builtin_return_address(0), static_cast<const std::uintptr_t*>(__builtin_frame_address(0)));
}
template <int Row, std::size_t... I>
std::uintptr_t __cdecl CallerCleansHook(Word<I>... words) {
  Args a[kCallerCleansArgs] = {words...};
  return Intercept<Row>(a, __builtin_return_address(0), static_cast<const std::uintptr_t*>(__builtin_frame_address(0)));
}

template <int Row, std::size_t... I>
AnyCall HookOf(std::index_sequence<I...>) {
  if constexpr (Declared<Row>::calleeCleans) {
    return reinterpret_cast<AnyCall>(&CalleeCleansHook<Row, I...>);
  } else {
    return reinterpret_cast<AnyCall>(&CallerCleansHook<Row, I...>);
  }
}

template <std::size_t... R>
AnyCall HookAt(int row, std::index_sequence<R...>) {
  static const AnyCall hooks[] = {HookOf<static_cast<int>(R)>(std::make_index_sequence<Declared<static_cast<int>(R)>::words>())...};
  return hooks[row];
}
AnyCall HookFor(int row) { return HookAt(row, std::make_index_sequence<kRowCount>()); }

// Points the launcher's imports of the table's functions at their intercepting functions.
void RewriteImports(HMODULE image) {
  auto* base = reinterpret_cast<BYTE*>(image);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  g_imageEnd = g_imageBase + nt->OptionalHeader.SizeOfImage;
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
    if (std::strncmp(reinterpret_cast<const char*>(section->Name), ".text", 8) == 0) {
      g_codeStart = g_imageBase + section->VirtualAddress;
      g_codeEnd = g_codeStart + section->Misc.VirtualSize;
    }
  }
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (dir.VirtualAddress == 0) return;
  for (auto* desc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); desc->Name != 0; ++desc) {
    const char* module = reinterpret_cast<const char*>(base + desc->Name);
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + (desc->OriginalFirstThunk ? desc->OriginalFirstThunk
                                                                                         : desc->FirstThunk));
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      char line[200];
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
        // No row names a call by ordinal: such an import is counted as not intercepted.
        const int size = std::snprintf(line, sizeof line, "# import not intercepted: %s!#%u\n", module,
                                       static_cast<unsigned>(IMAGE_ORDINAL(names->u1.Ordinal)));
        WriteLog(line, static_cast<std::size_t>(size));
        continue;
      }
      const char* name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name;
      const int row = faults::FindRow(name);
      if (row < 0 || lstrcmpiA(kRows[row].module, module) != 0) {
        const int size = std::snprintf(line, sizeof line, "# import not intercepted: %s!%s\n", module, name);
        WriteLog(line, static_cast<std::size_t>(size));
        continue;
      }
      DWORD old = 0;
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old);
      g_real[row] = reinterpret_cast<AnyCall>(slots->u1.Function);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(HookFor(row));
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
    }
  }
}

// A copy of the environment variable's value that lives as long as the process, or null.
char* Variable(const char* name) {
  char buffer[1024];
  const DWORD n = GetEnvironmentVariableA(name, buffer, sizeof buffer);
  if (n == 0 || n >= sizeof buffer) return nullptr;
  char* copy = static_cast<char*>(std::malloc(n + 1));
  std::memcpy(copy, buffer, n + 1);
  return copy;
}

// A plan variable's value without the runner's padding; null for "none" (no plan) or none.
char* PlanVariable(const char* name) {
  char* value = Variable(name);
  if (value == nullptr) return nullptr;
  std::size_t size = std::strlen(value);
  while (size > 0 && value[size - 1] == ' ') value[--size] = '\0';
  return std::strcmp(value, "none") == 0 ? nullptr : value;
}

void Start() {
  if (const char* log = Variable("FAULT_PLAN_LOG")) {
    g_log = CreateFileA(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (const char* at = Variable("FAULT_PLAN_AT")) g_faultAt = std::strtol(at, nullptr, 10);
  if (const char* site = PlanVariable("FAULT_PLAN_SITE")) {
    char function[128] = {};
    char offset[32] = {};
    char* end = nullptr;
    if (std::sscanf(site, "%127s %31s %ld", function, offset, &g_siteOccurrence) == 3) {
      g_siteOutside = std::strcmp(offset, "outside") == 0;
      g_siteOffset = static_cast<std::uintptr_t>(std::strtoull(offset, &end, 16));
      if (g_siteOutside || (end != offset && *end == '\0')) g_siteRow = faults::FindRow(function);
    }
    // The runner fails a run whose plan was not followed; this line says why.
    if (g_siteRow < 0 || g_siteOccurrence < 1) {
      char line[300];
      const int size = std::snprintf(line, sizeof line, "# plan not followed: FAULT_PLAN_SITE=%s\n", site);
      WriteLog(line, static_cast<std::size_t>(size));
      g_siteRow = -1;
    }
  }
  g_errorName = PlanVariable("FAULT_PLAN_ERROR");
  const HMODULE image = GetModuleHandleW(nullptr);
  g_imageBase = reinterpret_cast<std::uintptr_t>(image);
  RewriteImports(image);
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) Start();
  return TRUE;
}
