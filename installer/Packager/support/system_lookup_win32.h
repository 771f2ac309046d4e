// Looking system calls up at run time, for the calls the product must not import.
#pragma once
#include <windows.h>

constexpr wchar_t kKernel32[] = L"kernel32.dll";
constexpr wchar_t kNtdll[] = L"ntdll.dll";

// The export `name` of the loaded system DLL `module` as a `Fn`; null where this system lacks it.
// Calls newer than Windows 2000 are reached only this way: a static import of one would keep the
// launcher from loading there at all.
template <typename Fn>
Fn FindSystemFunction(const wchar_t* module, const char* name) {
  const HMODULE loaded = GetModuleHandleW(module);
  return loaded == nullptr ? nullptr : reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(loaded, name)));
}
