# The lines of tests/scripts/read_no_source.sh: in the files named, each line
# (continued lines joined, comment lines left out) that reads a .cpp, .h or
# CMakeLists.txt file, or a variable set to one, as "FILE:LINE: TEXT".
function source(s) { return s ~ /([A-Za-z0-9_]\.(cpp|cc|cxx|h|hh|hpp)|CMakeLists\.txt)([^A-Za-z0-9_]|$)/ }
# (A name after "<" is a file redirected in.)
function redirected(s) { return s ~ /<[ \t]*["']?[^ \t|;&<>]*([A-Za-z0-9_]\.(cpp|cc|cxx|h|hh|hpp)|CMakeLists\.txt)/ }
function reads(s) {
  return s ~ /(^|[^A-Za-z0-9_.-])(sed|grep|egrep|fgrep|awk|gawk|mawk|perl|cat|head|tail|cut)([^A-Za-z0-9_-]|$)/ ||
         s ~ /(open|read_text|read_bytes)\(/
}
function check(s, n,   v) {
  if (s ~ /^[ \t]*#/) return
  if (source(s) && (reads(s) || redirected(s))) {
    print FILENAME ":" n ": " s
    return
  }
  # A variable set to such a file, read on a later line.
  if (source(s) && match(s, /^[ \t]*((local|export|readonly)[ \t]+)?[A-Za-z_][A-Za-z0-9_]*[ \t]*=/)) {
    v = substr(s, 1, RLENGTH - 1)
    sub(/^[ \t]*((local|export|readonly)[ \t]+)?/, "", v)
    sub(/[ \t]*$/, "", v)
    names[FILENAME, v] = 1
    return
  }
  if (reads(s))
    for (k in names) {
      split(k, part, SUBSEP)
      if (part[1] == FILENAME && s ~ ("(^|[^A-Za-z0-9_])" part[2] "([^A-Za-z0-9_]|$)")) {
        print FILENAME ":" n ": " s
        return
      }
    }
}
FNR == 1 { line = ""; start = 0 }
{
  if (line == "") start = FNR
  if (sub(/\\$/, "")) { line = line $0 " "; next }
  check(line $0, start)
  line = ""
}
