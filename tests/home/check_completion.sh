#!/usr/bin/env bash
# The bash completions of tesselctl and tesselsim, sourced into a bash of their own and asked as
# bash asks them when TAB is pressed: the words that come back for a line typed so far.
set -uo pipefail
completions=$1
status=0

# The completions of the line typed so far (the cursor at its end), one a line, sorted. Words
# split as bash splits them for completion: at blanks, and at "=" where COMP_WORDBREAKS holds it.
complete_line() {
  local program=$1 line=$2 breaks=${3:-$' \t\n"\x27><=;|&(:'}
  bash --norc --noprofile -c '
    source "$1/$2"
    COMP_WORDBREAKS=$4
    COMP_LINE=$3
    COMP_POINT=${#COMP_LINE}
    # The words: the line split at blanks, "=" a word of its own where it breaks words.
    spaced=$COMP_LINE
    [[ $COMP_WORDBREAKS == *=* ]] && spaced=${spaced//=/ = }
    read -ra COMP_WORDS <<<"$spaced"
    [[ $COMP_LINE == *[[:space:]] || $spaced == *" = " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    "_$2" 2>/dev/null
    printf "%s\n" "${COMPREPLY[@]}" | sort
  ' bash "$completions" "$program" "$line" "$breaks"
}

expect() {
  local program=$1 line=$2 expected=$3 breaks=${4:-}
  local got
  got=$(complete_line "$program" "$line" ${breaks:+"$breaks"} | tr '\n' ' ' | sed 's/ $//')
  if [[ $got != "$expected" ]]; then
    echo "'$line<TAB>'${breaks:+ (word breaks without =)}: expected '$expected', got '$got'"
    status=1
  fi
}

expect tesselctl 'tesselctl s' 'set settings status'
expect tesselctl 'tesselctl ' '--board --help --trace --version capture get grab list lut set settings status'
expect tesselctl 'tesselctl --board 1 g' 'get grab'
expect tesselctl 'tesselctl set form' 'format='
expect tesselctl 'tesselctl set int' 'integration-count='
expect tesselctl 'tesselctl set format=' 'even frame mix odd'
expect tesselctl 'tesselctl set precision=8 averaging=a' 'average'
expect tesselctl 'tesselctl set write-page=s' 'samebank0 samebank1'
# Where "=" does not break words, the whole assignment is the word.
expect tesselctl 'tesselctl set format=m' 'format=mix' $' \t\n"\x27><;|&(:'
expect tesselctl 'tesselctl get ' 'aux-image averaging burst camera continuous count display format gamma integration-count lut page position-correction precision write-page'
expect tesselctl 'tesselctl status --' '--json'
expect tesselctl 'tesselctl list ' '--json'
expect tesselctl 'tesselctl capture --continuous o' 'off on'
expect tesselctl 'tesselctl lut ' 'gamma invert off'
expect tesselctl 'tesselctl settings ' 'load save'
expect tesselctl 'tesselctl grab -' '--force --json -n -o'
expect tesselctl 'tesselctl grab -n 3 --' '--force --json'

expect tesselsim 'tesselsim ' '--help --version dump engine fault init input monitor plug status unplug'
expect tesselsim 'tesselsim --v' '--version'
expect tesselsim 'tesselsim init --no' '--no-averaging-unit --no-extended-unit --no-write-page'
expect tesselsim 'tesselsim fault b' 'board-removed'
expect tesselsim 'tesselsim fault capture-stuck ' 'off on'
expect tesselsim 'tesselsim input ' 'file flat scene'
expect tesselsim 'tesselsim status ' '--json'

[[ $status == 0 ]] && echo "bash completion: tesselctl and tesselsim complete as expected"
exit $status
