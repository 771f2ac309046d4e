// The launcher is created suspended; its entry point (the C runtime's start-up, which runs
// before any of the launcher's code) is replaced by a two-byte jump to itself; once the main
// thread spins there, the system DLLs are loaded and initialised, and a remote thread loads the
// fault plan library (LoadLibraryW), which rewrites the launcher's imports. Then the entry's
// bytes are put back and the main thread runs on from the entry as if nothing had happened.
#include "fault_injection.h"

#include <winternl.h>

#include <cstdint>
#include <cstdio>

namespace {

bool Fail(RunningProcess& running, std::string& why, const std::string& what) {
  why = what + " (error " + std::to_string(GetLastError()) + ")";
  TerminateProcess(running.info.hProcess, 999);
  WaitForSingleObject(running.info.hProcess, 5000);
  CloseHandle(running.info.hProcess);
  CloseHandle(running.info.hThread);
  running.info = {};
  return false;
}

bool Read(HANDLE process, std::uintptr_t at, void* out, std::size_t size) {
  SIZE_T got = 0;
  return ReadProcessMemory(process, reinterpret_cast<void*>(at), out, size, &got) && got == size;
}

bool Write(HANDLE process, std::uintptr_t at, const void* bytes, std::size_t size) {
  DWORD old = 0;
  if (!VirtualProtectEx(process, reinterpret_cast<void*>(at), size, PAGE_EXECUTE_READWRITE, &old)) return false;
  SIZE_T put = 0;
  const bool ok = WriteProcessMemory(process, reinterpret_cast<void*>(at), bytes, size, &put) && put == size;
  VirtualProtectEx(process, reinterpret_cast<void*>(at), size, old, &old);
  FlushInstructionCache(process, reinterpret_cast<void*>(at), size);
  return ok;
}

std::uintptr_t InstructionPointer(const CONTEXT& context) {
#ifdef _WIN64
  return context.Rip;
#else
  return context.Eip;
#endif
}

// The image base of the process, from its PEB.
bool ImageBase(HANDLE process, std::uintptr_t& base) {
  using QueryFn = LONG(WINAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
  const auto query = reinterpret_cast<QueryFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
  PROCESS_BASIC_INFORMATION info = {};
  ULONG size = 0;
  if (query == nullptr || query(process, ProcessBasicInformation, &info, sizeof info, &size) != 0) return false;
  // PEB.ImageBaseAddress: after four bytes of flags and the mutant handle, so at 0x10 in the
  // 64-bit PEB and at 0x08 in the 32-bit one (the runner has the launcher's word size).
  const std::uintptr_t offset = 2 * sizeof(void*);
  return Read(process, reinterpret_cast<std::uintptr_t>(info.PebBaseAddress) + offset, &base, sizeof base) && base != 0;
}

}  // namespace

bool StartWithLibrary(const std::wstring& program, const std::wstring& commandLine, const std::wstring& library,
                      RunningProcess& running, std::string& why) {
  std::wstring line = commandLine;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  if (!CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                      &startup, &running.info)) {
    why = "CreateProcessW failed (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  const HANDLE process = running.info.hProcess;
  std::uintptr_t base = 0;
  if (!ImageBase(process, base)) return Fail(running, why, "no image base");
  IMAGE_DOS_HEADER dos = {};
  IMAGE_NT_HEADERS nt = {};
  if (!Read(process, base, &dos, sizeof dos) || !Read(process, base + dos.e_lfanew, &nt, sizeof nt)) {
    return Fail(running, why, "image headers unreadable");
  }
  const std::uintptr_t entry = base + nt.OptionalHeader.AddressOfEntryPoint;
  unsigned char original[2] = {};
  const unsigned char spin[2] = {0xEB, 0xFE};  // jmp $
  if (!Read(process, entry, original, 2) || !Write(process, entry, spin, 2)) return Fail(running, why, "entry not patched");

  // Run until the main thread spins at the entry, then hold it there. Under the host's Wine
  // that takes milliseconds; a process start under emulation (the 32-bit guest) takes seconds.
  ResumeThread(running.info.hThread);
  CONTEXT context = {};
  bool atEntry = false;
  const ULONGLONG deadline = GetTickCount64() + 60000;
  for (int i = 0; GetTickCount64() < deadline && !atEntry; ++i) {
    // A suspension stops the thread for as long as the check takes: under emulation checks
    // close together would leave it hardly any time to run, so they thin out after a second.
    Sleep(i < 20 ? 1 : i < 200 ? 5 : 50);
    SuspendThread(running.info.hThread);
    context.ContextFlags = CONTEXT_CONTROL;
    atEntry = GetThreadContext(running.info.hThread, &context) && InstructionPointer(context) == entry;
    if (!atEntry) ResumeThread(running.info.hThread);
  }
  if (!atEntry) {
    char where[80];
    std::snprintf(where, sizeof where, " (last at %#llx, entry %#llx)",
                  static_cast<unsigned long long>(InstructionPointer(context)), static_cast<unsigned long long>(entry));
    return Fail(running, why, std::string("never reached its entry point") + where);
  }

  // LoadLibraryW is at the same address in every process of this Wine prefix: kernel32 is
  // mapped at its preferred base.
  const std::size_t bytes = (library.size() + 1) * sizeof(wchar_t);
  void* remote = VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  SIZE_T put = 0;
  if (remote == nullptr || !WriteProcessMemory(process, remote, library.c_str(), bytes, &put)) {
    return Fail(running, why, "library path not written");
  }
  const auto loadLibrary = reinterpret_cast<LPTHREAD_START_ROUTINE>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "LoadLibraryW")));
  HANDLE thread = CreateRemoteThread(process, nullptr, 0, loadLibrary, remote, 0, nullptr);
  if (thread == nullptr) return Fail(running, why, "CreateRemoteThread failed");
  DWORD loaded = 0;
  const bool ended = WaitForSingleObject(thread, 20000) == WAIT_OBJECT_0;
  GetExitCodeThread(thread, &loaded);
  CloseHandle(thread);
  if (!ended || loaded == 0) return Fail(running, why, "the fault plan library did not load");
  VirtualFreeEx(process, remote, 0, MEM_RELEASE);

  if (!Write(process, entry, original, 2)) return Fail(running, why, "entry not restored");
  ResumeThread(running.info.hThread);
  return true;
}
