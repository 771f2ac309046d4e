// The calls that need no fault, each with its reason (fault_allowed_calls.h).
#include "fault_allowed_calls.h"

#include <windows.h>

#include "fault_table.h"

namespace faults {

// Filters notes about imports and lookups that were not intercepted down to those that no table
// row accounts for. UnlistedCalls takes the module and name out of each note and asks Allowed,
// which searches kAllowedCalls; whatever finds no row goes back to the caller. IsRuntimesOwnCall
// answers a separate question from kRuntimeCalls, where a function is excused only together with
// the code that calls it. Both tables are constant and the functions keep no state, so they can be
// called in any order.
const AllowedCall kAllowedCalls[] = {
    {"kernel32.dll", "CloseHandle", "closing a handle the launcher owns; nothing is left to retry"},
    {"kernel32.dll", "FindClose", "closing a search handle the launcher owns"},
    {"kernel32.dll", "FreeLibrary", "unloading a library the launcher loaded; nothing follows that needs it gone"},
    {"kernel32.dll", "LocalFree", "freeing memory the system handed out"},
    {"kernel32.dll", "FreeEnvironmentStringsW", "freeing the environment block the system handed out"},
    {"kernel32.dll", "GetLastError", "reads the thread's last error"},
    {"kernel32.dll", "SetLastError", "sets the thread's last error"},
    {"kernel32.dll", "GetCurrentProcess", "a pseudo-handle, always valid"},
    {"kernel32.dll", "GetCurrentThread", "a pseudo-handle, always valid"},
    {"kernel32.dll", "GetCurrentProcessId", "reads an id"},
    {"kernel32.dll", "GetCurrentThreadId", "reads an id"},
    {"kernel32.dll", "GetTickCount", "reads the clock"},
    {"kernel32.dll", "Sleep", "returns nothing"},
    {"kernel32.dll", "GetSystemInfo", "returns nothing"},
    {"kernel32.dll", "GetStartupInfoW", "returns nothing (the C runtime's start-up)"},
    {"kernel32.dll", "GetUserDefaultLangID", "returns a language id, never a failure"},
    {"kernel32.dll", "IsDBCSLeadByteEx", "a character classification"},
    {"kernel32.dll", "InitializeCriticalSection", "returns nothing"},
    {"kernel32.dll", "DeleteCriticalSection", "returns nothing"},
    {"kernel32.dll", "EnterCriticalSection", "returns nothing"},
    {"kernel32.dll", "LeaveCriticalSection", "returns nothing"},
    {"kernel32.dll", "TlsGetValue", "reads a slot the runtime allocated (TlsAlloc is intercepted)"},
    {"kernel32.dll", "TlsFree", "frees a slot at exit"},
    {"kernel32.dll", "ExitProcess", "does not return"},
    {"kernel32.dll", "RaiseException", "exception dispatch: does not return normally"},
    {"kernel32.dll", "RtlCaptureContext", "exception unwinding: reads registers"},
    {"kernel32.dll", "RtlLookupFunctionEntry", "exception unwinding: reads the image's own tables"},
    {"kernel32.dll", "RtlUnwindEx", "exception unwinding: does not return normally"},
    {"kernel32.dll", "RtlVirtualUnwind", "exception unwinding: reads the image's own tables"},
    {"kernel32.dll", "__C_specific_handler", "exception unwinding: the system's handler"},
    {"kernel32.dll", "SetUnhandledExceptionFilter", "returns the previous filter, never a failure"},
    {"advapi32.dll", "EqualSid", "a comparison, not a failure"},
    {"advapi32.dll", "IsValidSid", "a comparison, not a failure"},
    {"advapi32.dll", "FreeSid", "frees a SID the launcher allocated"},
    {"advapi32.dll", "RegCloseKey", "closing a key the launcher opened"},
    {"user32.dll", "DefWindowProcW", "the default window procedure: its result is the message's, not a failure"},
    {"user32.dll", "DispatchMessageW", "returns the window procedure's result, not a failure"},
    {"user32.dll", "PeekMessageW", "returns whether a message is waiting, not a failure"},
    {"user32.dll", "TranslateMessage", "returns whether a character message was made, not a failure"},
    {"user32.dll", "PostQuitMessage", "returns nothing"},
    {"user32.dll", "ShowWindow", "returns the window's previous visibility, not a failure"},
    {"msvcrt.dll", "__set_app_type", "the runtime's start-up: returns nothing"},
    {"msvcrt.dll", "__setusermatherr", "the runtime's start-up: returns nothing"},
    {"msvcrt.dll", "__wgetmainargs",
     "the runtime's start-up, before the launcher's code: its allocations are the intercepted malloc"},
    {"msvcrt.dll", "__winitenv", "data: the runtime's environment pointer"},
    {"msvcrt.dll", "_wcmdln", "data: the runtime's command line pointer"},
    {"msvcrt.dll", "_commode", "data: the runtime's file mode"},
    {"msvcrt.dll", "_fmode", "data: the runtime's file mode"},
    {"msvcrt.dll", "_initterm", "the runtime's start-up: runs the static constructors"},
    {"msvcrt.dll", "_onexit", "the runtime's start-up: registers exit handlers in a table it made"},
    {"msvcrt.dll", "_amsg_exit", "the runtime's fatal exit: does not return"},
    {"msvcrt.dll", "_cexit", "the runtime's exit: runs the exit handlers"},
    {"msvcrt.dll", "exit", "does not return"},
    {"msvcrt.dll", "abort", "does not return"},
    {"msvcrt.dll", "signal", "sets a handler for a valid signal"},
    {"msvcrt.dll", "___lc_codepage_func", "reads the locale's code page"},
    {"msvcrt.dll", "___mb_cur_max_func", "reads the locale's character size"},
    {"msvcrt.dll", "__iob_func", "the standard streams' table"},
    {"msvcrt.dll", "_errno", "the thread's errno"},
    {"msvcrt.dll", "localeconv", "reads the locale"},
    {"msvcrt.dll", "strerror", "returns the text of an error number"},
    {"msvcrt.dll", "ferror", "reads a stream's error indicator"},
    {"msvcrt.dll", "free", "frees memory the runtime handed out"},
    {"msvcrt.dll", "_close",
     "closing a descriptor the launcher owns (after its stream's fclose, which is intercepted)"},
    {"msvcrt.dll", "_wcsicmp", "a string comparison"},
    {"msvcrt.dll", "memchr", "memory and string functions"},
    {"msvcrt.dll", "memcmp", "memory and string functions"},
    {"msvcrt.dll", "memcpy", "memory and string functions"},
    {"msvcrt.dll", "memmove", "memory and string functions"},
    {"msvcrt.dll", "memset", "memory and string functions"},
    {"msvcrt.dll", "strcmp", "memory and string functions"},
    {"msvcrt.dll", "strlen", "memory and string functions"},
    {"msvcrt.dll", "strncmp", "memory and string functions"},
    {"msvcrt.dll", "wcslen", "memory and string functions"},
    // The 32-bit runtime's own forms of the above.
    {"msvcrt.dll", "__p__commode", "data: the runtime's file mode"},
    {"msvcrt.dll", "__p__fmode", "data: the runtime's file mode"},
    {"msvcrt.dll", "__p__wcmdln", "data: the runtime's command line pointer"},
    {"msvcrt.dll", "__mb_cur_max", "data: the locale's character size"},
    {"msvcrt.dll", "_iob", "data: the standard streams' table"},
    {"msvcrt.dll", "strchr", "memory and string functions"},
    {"msvcrt.dll", "atoi", "memory and string functions"},
    {"", "RtlNtStatusToDosError", "a table lookup"},
    {"", "wine_get_version", "only looked up, to tell Wine from Windows; never called for a result that can fail"},
    {"", "RCVCLN_UninstPQCOMUSB",
     "the cleanup library's own entry, not a system call (its lookup is the intercepted GetProcAddress)"},
};
// Derived from the array itself, so adding or removing a row needs no second edit.
const unsigned kAllowedCallCount = sizeof kAllowedCalls / sizeof kAllowedCalls[0];

// These rows excuse a function for the named callers alone, whereas a row of kAllowedCalls holds
// whoever makes the call. The second column can list several callers separated by "|", without
// spaces and without a bar at either end, because IsRuntimesOwnCall adds the outer bars itself.
const RuntimeCall kRuntimeCalls[] = {
    {"GetModuleHandleA", "__gcc_register_frame",
     "the 32-bit runtime's start-up (libgcc's frame registration) asks whether a shared libgcc is loaded: none "
     "is, the image carries its own, and NULL is the answer it expects"},
    {"LoadLibraryA", "__gcc_register_frame",
     "the 32-bit runtime's start-up pins a shared libgcc only when one is loaded: never"},
    {"setlocale", "setlocale_codepage_hack",
     "the 32-bit runtime's code page lookup (msvcrt's ___lc_codepage_func where the system lacks it) asks only "
     "for the current locale's name (a null locale)"},
};
// Counts rows, not callers: a row that lists several callers still counts once.
const unsigned kRuntimeCallCount = sizeof kRuntimeCalls / sizeof kRuntimeCalls[0];

namespace {

// The name must match exactly, including case, while the module is compared without regard to
// case, so "KERNEL32.dll" finds the "kernel32.dll" rows. A row with an empty module matches only
// an empty module, which is how UnlistedCalls asks about lookups. The row for
// "RtlNtStatusToDosError" therefore covers a lookup of that name but not an import of it from a
// named DLL.
bool Allowed(const std::string& module, const std::string& name) {
  for (const AllowedCall& call : kAllowedCalls) {
    if (name == call.name && (*call.module == '\0' ? module.empty() : lstrcmpiA(call.module, module.c_str()) == 0)) {
      return true;
    }
  }
  return false;
}

// Giving rfind the start position 0 lets it match at the beginning only, so the rest of the text
// is not searched. A text shorter than the prefix gives false.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

// Both the function and its caller have to match one row. A row with the right function but other
// callers does not end the search, so the same function may appear in several rows.
bool IsRuntimesOwnCall(const std::string& function, const std::string& caller) {
  for (const RuntimeCall& call : kRuntimeCalls) {
    if (function != call.function) continue;
    // The bars on both sides make the search match whole names: "|setlocale_codepage|" is not
    // found in "|setlocale_codepage_hack|", though the bare text would be.
    const std::string callers = std::string("|") + call.callers + "|";
    // An empty caller is turned away first, since it would search for "||", which a row with an
    // empty caller list would contain.
    if (!caller.empty() && callers.find("|" + caller + "|") != std::string::npos) return true;
  }
  return false;
}

// Keeps the order of the notes and does not merge repeats, so a call noted twice is returned
// twice. Notes that start with neither prefix are passed over, and an empty result means that each
// import or lookup noted has its row.
std::vector<std::string> UnlistedCalls(const std::vector<std::string>& notes) {
  // Both prefixes must equal the text of the notes to the letter, including the space after the
  // colon. A note worded differently would be skipped, not returned as unlisted.
  static const char kImport[] = "# import not intercepted: ";
  static const char kLookup[] = "# lookup not intercepted: ";
  std::vector<std::string> unlisted;
  for (const std::string& note : notes) {
    if (StartsWith(note, kImport)) {
      // sizeof counts the closing NUL, hence the minus one: "# import not intercepted:
      // kernel32.dll!Sleep" leaves "kernel32.dll!Sleep".
      const std::string call = note.substr(sizeof kImport - 1);
      const std::size_t bang = call.find('!');
      const std::string module = call.substr(0, bang);
      // Without a "!" the whole text is taken as the module and the name stays empty. No row has
      // an empty name, so such a note is returned as unlisted.
      const std::string name = bang == std::string::npos ? std::string() : call.substr(bang + 1);
      // A table row imported from another DLL than its row's is not intercepted either.
      if (!Allowed(module, name)) unlisted.push_back("import " + call);
    } else if (StartsWith(note, kLookup)) {
      // A lookup note carries a name and no module, so only rows with an empty module can cover
      // it. A looked-up "CloseHandle" is thus returned, although importing it from kernel32.dll is
      // allowed.
      const std::string name = note.substr(sizeof kLookup - 1);
      if (!Allowed(std::string(), name)) unlisted.push_back("lookup " + name);
    }
  }
  return unlisted;
}

}  // namespace faults
