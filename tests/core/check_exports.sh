#!/usr/bin/env bash
# The shared library exports only names that the public header declares and the version script
# lists, and every export it defines is one of them.
set -euo pipefail
library=$1 map=$2 header=$3
listed=$(sed -n '/global:/,/local:/p' "$map" | tr -s ' ;\n' '\n' | grep -E '^[A-Za-z_][A-Za-z0-9_]*$' | grep -vE '^(global|local)$' | sort -u)
declared=$(grep -E '^TESSEL_API' "$header" | grep -oE '^TESSEL_API [^(]*\(' | sed -E 's/.*[ *]([A-Za-z_][A-Za-z0-9_]*)\($/\1/' | sort -u)
exported=$(nm -D --defined-only "$library" | awk '$2 ~ /^[TDBRW]$/ {print $3}' | sort -u)
status=0
if [[ "$listed" != "$declared" ]]; then
  echo "version script and header differ:"; diff <(echo "$declared") <(echo "$listed") || true; status=1
fi
extra=$(comm -13 <(echo "$listed") <(echo "$exported"))
if [[ -n "$extra" ]]; then echo "exported but not public: $extra"; status=1; fi
for core in setacsfrm frmOpen frmClose GetPCI cgeterr vmrd_b outb indw; do
  grep -qx "$core" <<<"$exported" || { echo "missing export: $core"; status=1; }
done
[[ $status == 0 ]] && echo "exports: $(wc -l <<<"$exported") names, all public"
exit $status
