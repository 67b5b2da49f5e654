# The lines of tests/scripts/read_no_source.sh: in the files named, each line
# (continued lines joined, comment lines left out) that reads a .cpp, .h or
# CMakeLists.txt file, or one of the other sources (the -v sources list: the
# names of the sources' .cmake, .wxs, .in, .toml and .json files), or a
# variable set to one, as "FILE:LINE: TEXT".
BEGIN { split(sources, named, " ") }
function cxx(s) { return s ~ /([A-Za-z0-9_]\.(cpp|cc|cxx|h|hh|hpp)|CMakeLists\.txt)([^A-Za-z0-9_]|$)/ }
# Whether a name the shell may spell as a pattern (*, $name, ${...}) is one
# of the other sources. A pattern that says nothing but the extension (a
# "*.json" of some output folder) names none.
function other(name,   pattern, literal, i) {
  literal = name
  gsub(/\$\{[^}]*\}|\$[A-Za-z_][A-Za-z0-9_]*|\*|\?/, "", literal)
  if (literal ~ /^\.[a-z]+$/) return 0
  pattern = name
  gsub(/\$\{[^}]*\}|\$[A-Za-z_][A-Za-z0-9_]*|\*/, "\001", pattern)
  gsub(/[.+^]/, "\\\\&", pattern)
  gsub(/\?/, ".", pattern)
  gsub(/\001/, ".*", pattern)
  for (i in named)
    if (named[i] ~ ("^" pattern "$")) return 1
  return 0
}
# The names in s that end as the other sources do, each taken on its own.
function others(s,   rest, name) {
  rest = s
  while (match(rest, /[^ \t"'\/=<>()|;&`]*\.(cmake|wxs|in|toml|json)([^A-Za-z0-9_.-]|$)/)) {
    name = substr(rest, RSTART, RLENGTH)
    rest = substr(rest, RSTART + RLENGTH)
    sub(/[^A-Za-z0-9_.-]$/, "", name)
    if (other(name)) return 1
  }
  return 0
}
function source(s) { return cxx(s) || others(s) }
# (A name after "<" is a file redirected in.)
function redirected(s,   rest, name) {
  rest = s
  while (match(rest, /<[ \t]*["']?[^ \t|;&<>"']*/)) {
    name = substr(rest, RSTART, RLENGTH)
    rest = substr(rest, RSTART + RLENGTH)
    if (cxx(name) || others(name)) return 1
  }
  return 0
}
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
