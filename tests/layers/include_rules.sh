#!/bin/bash
# The layers' rules, as the sources hold them: a folder includes its own
# headers and those of the folders below it, and above platform/ no file
# includes a header of the operating system: only the C++ library's, the
# compiler's and the five libraries the core is built on. The windows
# (app/gui/, app/win32/, one floor, neither including the other) and the
# program entries (app/velmora_main_*.cpp, the top floor) keep their own
# system calls and their toolkits' headers.
#
#   include_rules.sh [SOURCE_ROOT]
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/../.." && pwd)}"

# The C++17 library's headers, the C ones among them in their <c...> form.
standard=" algorithm any array atomic bitset cassert cctype cerrno cfenv cfloat charconv chrono
  cinttypes climits clocale cmath codecvt complex condition_variable csetjmp csignal cstdarg
  cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception execution
  filesystem forward_list fstream functional future initializer_list iomanip ios iosfwd iostream
  istream iterator limits list locale map memory memory_resource mutex new numeric optional
  ostream queue random ratio regex scoped_allocator set shared_mutex sstream stack stdexcept
  streambuf string string_view system_error thread tuple type_traits typeindex typeinfo
  unordered_map unordered_set utility valarray variant vector "
standard="$(echo "$standard" | tr -s ' \n' '  ')"

# The floor of each folder; a folder may include its own and lower ones.
floor_of() {
  case "$1" in
    base/*) echo 1 ;;
    platform/*) echo 2 ;;
    si/*) echo 3 ;;
    hardware/*) echo 4 ;;
    app/core/*) echo 5 ;;
    app/cli/*) echo 6 ;;
    app/gui/* | app/win32/*) echo 7 ;;
    app/velmora_main_posix.cpp | app/velmora_main_win.cpp) echo 8 ;;
    *) echo 99 ;;
  esac
}

# Whether a file of this floor may include system headers.
calls_system() { [ "$1" -le 2 ] || [ "$1" -ge 7 ]; }

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Every source of the layers: the folders' C++ files (a .cpp.in is one that
# CMake fills in) and the two entries.
sources() {
  local folder entry
  for folder in base platform si hardware app/core app/cli app/gui app/win32; do
    [ ! -d "$folder" ] || find "$folder" \( -name '*.h' -o -name '*.cpp' -o -name '*.cpp.in' \)
  done | sort
  for entry in app/velmora_main_posix.cpp app/velmora_main_win.cpp; do
    [ ! -f "$entry" ] || echo "$entry"
  done
}

cd "$root"
while IFS= read -r file; do
  floor="$(floor_of "$file")"
  while IFS= read -r line; do
    number="${line%%:*}"
    text="${line#*:}"
    if [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^>]+)\> ]]; then
      header="${BASH_REMATCH[1]}"
      ! calls_system "$floor" || continue
      case "$header" in
        CLI/* | nlohmann/* | cryptopp/* | zlib.h | qrencode.h) continue ;;  # the libraries
        sanitizer/* | *mmintrin.h | *intrin.h) continue ;;  # the compiler's
      esac
      if [[ "$standard" != *" $header "* ]]; then
        fail "$file:$number includes <$header>, a header of the system"
      fi
    elif [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      header="${BASH_REMATCH[1]}"
      included="$(floor_of "$header")"
      if [ "$included" -eq 99 ]; then
        fail "$file:$number includes \"$header\", which is no folder of the layers"
      elif [ "$included" -gt "$floor" ]; then
        fail "$file:$number includes \"$header\", from a floor above its own"
      elif [ "$included" -eq "$floor" ] && [ "${header%/*}" != "${file%/*}" ]; then
        fail "$file:$number includes \"$header\", from another folder of its floor"
      fi
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(sources)

if [ "$failures" -gt 0 ]; then
  echo "$failures include(s) break the layers' rules"
  exit 1
fi
echo "every include keeps to the layers' rules"
