#!/usr/bin/env bash
# How the INF installer's time grows with its input: a script of many sections and a
# registry file of many keys (up to the installer's 1 MiB for a script), each run at two
# sizes. Linear reading shows as a ratio near
# the ratio of the sizes (2); a search inside a loop shows as about 4.
#   tools/installer_scaling.sh [installer program]   (default: build/dist/system/setupapi.dll)
set -euo pipefail
cd "$(dirname "$0")/.."
installer=$(realpath "${1:-build/dist/system/setupapi.dll}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

seconds() { local start end; start=$(date +%s.%N); "$@" >/dev/null 2>&1 || true; end=$(date +%s.%N)
            awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b / a }'; }

script_of() {  # sections
  { printf '[Version]\r\nSignature="$Chicago$"\r\n[Go]\r\nAddReg=Reg\r\n[Reg]\r\nHKLM,Software\\App,Name,,"x"\r\n'
    awk -v n="$1" 'BEGIN { for (i = 0; i < n; ++i) printf "[s%d]\r\n", i }'; } >"$work/big.inf"
}
registry_of() {  # keys
  mkdir -p "$work/data/almaquin/drive_c/windows"
  { printf 'REGEDIT4\r\n\r\n'
    awk -v n="$1" 'BEGIN { for (i = 0; i < n; ++i)
      printf "[HKEY_LOCAL_MACHINE\\Software\\Vendor%d\\Product]\r\n\"Value\"=\"some text %d\"\r\n\r\n", i, i }'
  } >"$work/data/almaquin/drive_c/windows/registry.reg"
}

printf '%-34s %10s %10s %7s\n' "input" "n" "2n" "ratio"
small=$(script_of 43000; seconds "$installer" InstallHinfSection "Go 132 $work/big.inf")
large=$(script_of 86000; seconds "$installer" InstallHinfSection "Go 132 $work/big.inf")
printf '%-34s %9.2fs %9.2fs %7.2f\n' "script, 43000/86000 sections" "$small" "$large" "$(ratio "$small" "$large")"
script_of 0
small=$(registry_of 20000; seconds "$installer" InstallHinfSection "Go 132 $work/big.inf")
large=$(registry_of 40000; seconds "$installer" InstallHinfSection "Go 132 $work/big.inf")
printf '%-34s %9.2fs %9.2fs %7.2f\n' "registry file, 20000/40000 keys" "$small" "$large" "$(ratio "$small" "$large")"
