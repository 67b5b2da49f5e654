#!/bin/bash
# The layers' rules, as the sources hold them: a folder includes only the
# folders below it, and above platform/ no file includes a header of the
# operating system: only the C++ library's, the compiler's and the three
# libraries the core is built on. The program entries and the windows
# (app/*.cpp, app/gui/, app/win32/) keep their own system calls.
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
    *) echo 99 ;;
  esac
}

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

cd "$root"
while IFS= read -r file; do
  floor="$(floor_of "$file")"
  while IFS= read -r line; do
    number="${line%%:*}"
    text="${line#*:}"
    if [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^>]+)\> ]]; then
      header="${BASH_REMATCH[1]}"
      [ "$floor" -ge 3 ] || continue  # base/ and platform/ may call the system
      case "$header" in
        CLI/* | nlohmann/* | cryptopp/*) continue ;;         # the libraries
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
      fi
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(find base platform si hardware app/core app/cli -name '*.h' -o -name '*.cpp' | sort)

if [ "$failures" -gt 0 ]; then
  echo "$failures include(s) break the layers' rules"
  exit 1
fi
echo "every include keeps to the layers' rules"
