// Owners of kernel handles, registry keys and find handles, closing them on every path out.
#pragma once
#include <windows.h>

// Small owners that close what an operation opened, on every path out of it.
template <typename Handle, typename Traits>
class ScopedHandle {
 public:
  ScopedHandle() = default;
  explicit ScopedHandle(Handle handle) : handle_(handle) {}
  ~ScopedHandle() { reset(); }
  // A copy would close the same handle a second time. Declaring these also leaves the class
  // without move operations.
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;

  bool valid() const { return Traits::IsValid(handle_); }
  Handle get() const { return handle_; }
  // For calls that return a handle through a pointer. The old handle is closed first, since the
  // call overwrites the field directly; if the call fails without writing, the field stays invalid
  // and nothing is closed later.
  Handle* receive() {
    reset();
    return &handle_;
  }
  void reset(Handle handle = Traits::Invalid()) {
    if (Traits::IsValid(handle_)) Traits::Close(handle_);
    handle_ = handle;
  }

 private:
  Handle handle_ = Traits::Invalid();
};

struct KernelHandleTraits {
  static HANDLE Invalid() { return nullptr; }
  // Win32 calls differ in how they report failure: CreateMutexW returns null, CreateFileW returns
  // INVALID_HANDLE_VALUE.
  static bool IsValid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { CloseHandle(h); }
};
struct RegistryKeyTraits {
  static HKEY Invalid() { return nullptr; }
  static bool IsValid(HKEY h) { return h != nullptr; }
  static void Close(HKEY h) { RegCloseKey(h); }
};
// Search handles share the HANDLE type but need FindClose instead of CloseHandle, hence their own
// traits.
struct FindHandleTraits {
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static bool IsValid(HANDLE h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
  static void Close(HANDLE h) { FindClose(h); }
};

using ScopedKernelHandle = ScopedHandle<HANDLE, KernelHandleTraits>;
using ScopedRegistryKey = ScopedHandle<HKEY, RegistryKeyTraits>;
using ScopedFindHandle = ScopedHandle<HANDLE, FindHandleTraits>;
