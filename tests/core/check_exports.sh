#!/usr/bin/env bash
# The shared library's exports, checked both ways: every function the public header declares is
# exported (except those on the list of exports not built yet, which must not be), nothing but
# them is exported as a C name, and the only C++ names exported are the private seams, the
# simulated board, the panel model and the controls that the kit's own programs reach through the
# library.
set -euo pipefail
library=$1 map=$2 header=$3 unbuilt_list=$4
# An empty list (every export built) is no error: grep finding nothing must not end the script.
names() { { grep -E '^[A-Za-z_][A-Za-z0-9_]*$' || true; } | sort -u; }
listed=$(sed -n '/global:/,/extern/p' "$map" | tr -s ' ;\n' '\n' | grep -vE '^(global|local|extern):?$' | names)
# A declaration bound to a symbol of another name (__asm__("name"), the prefixed port functions)
# declares that symbol.
declared=$(grep -E '^TESSEL_API' "$header" |
           sed -E '/__asm__\("/{s/.*__asm__\("([A-Za-z_][A-Za-z0-9_]*)"\).*/\1/;b}; s/^(TESSEL_API [^(]*)\(.*/\1/; s/.*[ *]([A-Za-z_][A-Za-z0-9_]*)$/\1/' |
           names)
unbuilt=$(sed 's/#.*//' "$unbuilt_list" | tr -s ' \n' '\n' | names)
symbols=$(nm -D --defined-only "$library" | awk '$2 ~ /^[TDBRWVui]$/ {print $3}' | sed 's/@.*//' | sort -u)
c_names=$(grep -v '^_Z' <<<"$symbols" | names || true)
cxx_names=$(grep '^_Z' <<<"$symbols" | c++filt || true)

status=0
report() { echo "$1"; status=1; }
[[ "$listed" == "$declared" ]] ||
  { report "version script and header differ:"; diff <(echo "$declared") <(echo "$listed") || true; }
extra=$(comm -13 <(echo "$declared") <(echo "$c_names"))
[[ -z "$extra" ]] || report "exported but not declared in the header: $extra"
missing=$(comm -23 <(echo "$declared") <(echo "$c_names") | comm -23 - <(echo "$unbuilt"))
[[ -z "$missing" ]] || report "declared but not exported: $missing"
built=$(comm -12 <(echo "$unbuilt") <(echo "$c_names"))
[[ -z "$built" ]] || report "exported now, take off $unbuilt_list: $built"
stray=$(comm -23 <(echo "$unbuilt") <(echo "$declared"))
[[ -z "$stray" ]] || report "on $unbuilt_list but not declared: $stray"
private='^((vtable|typeinfo|typeinfo name|VTT|guard variable) for )?tessel::(platform|sim|panel|control)::'
foreign=$(grep -vE "$private" <<<"$cxx_names" || true)
[[ -z "$foreign" ]] || report "C++ names exported outside the private namespaces: $foreign"

[[ $status == 0 ]] &&
  echo "exports: $(wc -l <<<"$c_names") public names, $(grep -c . <<<"$cxx_names") private, $(grep -c . <<<"$unbuilt") not built yet"
exit $status
