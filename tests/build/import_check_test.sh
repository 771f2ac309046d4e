#!/usr/bin/env bash
# The product inspection must catch what would keep the product from loading or would state a
# wrong version: small programs that import a function Windows 2000 lacks or from a DLL with no
# export list, and the built product inspected against versions it does not carry.
#
# usage: import_check_test.sh SOURCE_DIR PRODUCT_EXE WORK_DIR
set -u
root=$1 exe=$2 work=$3
cc=i686-w64-mingw32-gcc
lists=$root/tools/win2000_exports
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
rm -rf "$work" && mkdir -p "$work"

# Programs without the C runtime, so their import tables hold just the calls below.
cat >"$work/imports.c" <<'C'
#include <windows.h>
#include <shlwapi.h>
void start(void) {
  DWORD code = GetTickCount() == 0;
#ifdef NEWER
  code += SetDllDirectoryW(L"");
#endif
#ifdef UNLISTED_DLL
  code += PathFileExistsW(L"C:\\");
#endif
  ExitProcess(code);
}
C
# case: defines | expected outcome | text the failure must name
cases=(
  "-DPLAIN|pass|"
  "-DNEWER|fail|KERNEL32.dll!SetDllDirectoryW"
  "-DUNLISTED_DLL|fail|imports from SHLWAPI.dll, which has no export list"
)
for case in "${cases[@]}"; do
  IFS='|' read -r defines expected text <<<"$case"
  program=$work/imports${defines#-D}.exe
  if ! "$cc" -O0 -municode -nostdlib -Wl,--entry=_start "$defines" -o "$program" "$work/imports.c" \
      -lkernel32 -lshlwapi >"$work/cc.log" 2>&1; then
    cat "$work/cc.log"; fail "$defines: the test program does not build"; continue
  fi
  python3 "$root/tools/inspect_product.py" "$program" --arch x86 --folders - --files - \
    --version 0.0.0.0 --manifest-version 0.0.0.0 --oldest-system-exports "$lists" --only-imports \
    >"$work/out.log" 2>&1
  rc=$?
  if [ "$expected" = pass ]; then
    [ $rc -eq 0 ] || { cat "$work/out.log"; fail "$defines: the inspection refused kernel32 calls Windows 2000 has"; }
  else
    [ $rc -ne 0 ] || fail "$defines: the inspection passed an import Windows 2000 lacks"
    grep -qF "$text" "$work/out.log" || { cat "$work/out.log"; fail "$defines: no failure naming '$text'"; }
  fi
done

# Each version text is compared with its source: a build given other versions fails on each.
bash "$root/scripts/inspect-product.sh" --version 8.7.1.2 --manifest-version 8.7.0.0 --version-letter b \
  "$exe" x86 >"$work/versions.log" 2>&1 && fail "the product passed the inspection against other versions"
for text in "expected 8.7.1.2" "'FileVersion': '8, 7, 1, 2'" "'ProductVersion': '8.71'" "Ver.8.71b'" \
            "expected win32 Vantrel 8.7.0.0"; do
  grep -qF "$text" "$work/versions.log" || fail "no version failure naming $text"
done

[ $failures -eq 0 ] || { cat "$work/versions.log"; exit 1; }
echo "import_check_test: the inspection refuses newer imports, unlisted DLLs and other versions"
