#!/usr/bin/env bash
# The product inspection must catch what would keep the product from loading, let the loader
# take a DLL from the product's folder, or state a wrong version: small programs that import a
# function Windows 2000 lacks, from a DLL with no export list or from a DLL that is no KnownDLL,
# that delay-load a DLL or are not terminal-server aware, and the built product inspected against
# versions it does not carry. Two of the programs have import tables pefile reads on past without
# an error: a DLL whose function list is emptied (pefile leaves the DLL out) and a function name
# with a letter no export name has (pefile leaves the function out).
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
#include <commctrl.h>
#include <shlwapi.h>
__declspec(dllimport) int PlantedCall(void);
void start(void) {
  DWORD code = GetTickCount() == 0;
#ifdef NEWER
  code += SetDllDirectoryW(L"");
#endif
#ifdef UNLISTED_DLL
  code += PathFileExistsW(L"C:\\");
#endif
#if defined COMCTL32 || defined COMCTL32_EMPTIED
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
  code += InitCommonControlsEx(&controls);
#endif
#ifdef DELAYED
  code += PlantedCall();
#endif
  ExitProcess(code);
}
C
# A delay-import library for planted.dll. GNU ld links its descriptor but leaves the image's
# delay-import directory empty; the fixture fills it in as other linkers do (below).
printf 'LIBRARY planted.dll\nEXPORTS\n  PlantedCall\n' >"$work/planted.def"
i686-w64-mingw32-dlltool --input-def "$work/planted.def" --output-delaylib "$work/libplanted_delay.a" ||
  fail "no delay-import library"
# case: defines | linker option | expected outcome | text the failure must name
cases=(
  "-DPLAIN|-Wl,--tsaware|pass|"
  "-DNEWER|-Wl,--tsaware|fail|KERNEL32.dll!SetDllDirectoryW"
  "-DUNLISTED_DLL|-Wl,--tsaware|fail|imports from SHLWAPI.dll, which has no export list"
  "-DCOMCTL32|-Wl,--tsaware|fail|imports COMCTL32.DLL, which is no KnownDLL"
  "-DDELAYED|-Wl,--tsaware|fail|the image has a delay-import table"
  "-DCOMCTL32_EMPTIED|-Wl,--tsaware|fail|imports COMCTL32.DLL, which is no KnownDLL"
  "-DNAME_INVALID|-Wl,--tsaware|fail|imports 2 functions from KERNEL32.dll, 1 of them readable"
  "-DPLAIN|-Wl,--disable-tsaware|fail|the image is not marked terminal-server aware"
)
for case in "${cases[@]}"; do
  IFS='|' read -r defines link expected text <<<"$case"
  program=$work/imports${defines#-D}${link#-Wl,-}.exe
  if ! "$cc" -O0 -municode -nostdlib -Wl,--entry=_start "$link" "$defines" -o "$program" "$work/imports.c" \
      -L"$work" -lplanted_delay -lkernel32 -lshlwapi -lcomctl32 -lmingwex -lkernel32 >"$work/cc.log" 2>&1; then
    cat "$work/cc.log"; fail "$defines: the test program does not build"; continue
  fi
  if [ "$defines" = -DDELAYED ]; then
    descriptor=$(i686-w64-mingw32-nm "$program" | sed -n 's/^\([0-9a-f]*\) T __DELAY_IMPORT_DESCRIPTOR_.*/\1/p')
    /usr/bin/python3 - "$program" "$descriptor" <<'EOF' || fail "cannot point the delay-import directory at its descriptor"
import sys, pefile
pe = pefile.PE(sys.argv[1])
entry = pe.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY['IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT']]
entry.VirtualAddress = int(sys.argv[2], 16) - pe.OPTIONAL_HEADER.ImageBase
entry.Size = 2 * 32  # the descriptor and the empty one that ends the table
data = pe.write()
pe.close()
open(sys.argv[1], 'wb').write(data)
EOF
  fi
  case $defines in
    -DCOMCTL32_EMPTIED | -DNAME_INVALID)
      /usr/bin/python3 - "$program" "${defines#-D}" <<'EOF' || fail "$defines: cannot damage the import table"
import struct, sys, pefile
pe = pefile.PE(sys.argv[1])
data = bytearray(pe.__data__)
for dll in pe.DIRECTORY_ENTRY_IMPORT:
    if sys.argv[2] == 'COMCTL32_EMPTIED' and dll.dll == b'COMCTL32.DLL':
        # Both of its tables start at their ending zero: the DLL is listed, with no function.
        descriptor = dll.struct.get_file_offset()
        lookup, address = dll.struct.OriginalFirstThunk, dll.struct.FirstThunk
        n = len(dll.imports)
        struct.pack_into('<I', data, descriptor, lookup + 4 * n)
        struct.pack_into('<I', data, descriptor + 16, address + 4 * n)
    if sys.argv[2] == 'NAME_INVALID' and dll.dll == b'KERNEL32.dll':
        # A letter of its last function's name made one no export name has.
        name = pe.get_offset_from_rva(dll.imports[-1].hint_name_table_rva) + 2
        data[name + 3] = ord('-')
pe.close()
open(sys.argv[1], 'wb').write(data)
EOF
      ;;
  esac
  /usr/bin/python3 "$root/tools/inspect_product.py" "$program" --arch x86 --folders - --files - \
    --version 0.0.0.0 --manifest-version 0.0.0.0 --oldest-system-exports "$lists" --only-imports \
    >"$work/out.log" 2>&1
  rc=$?
  if [ "$expected" = pass ]; then
    [ $rc -eq 0 ] || { cat "$work/out.log"; fail "$defines: the inspection refused a program it must pass"; }
  else
    [ $rc -ne 0 ] || fail "$defines $link: the inspection passed it"
    grep -qF "$text" "$work/out.log" || { cat "$work/out.log"; fail "$defines $link: no failure naming '$text'"; }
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
echo "import_check_test: the inspection refuses newer imports, unlisted DLLs, DLLs that are no KnownDLL, delay imports, images not terminal-server aware and other versions"
