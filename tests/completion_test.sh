#!/usr/bin/env bash
# Checks the bash completion of kelvane: command names, type values, switches and file names.
# Usage: completion_test.sh path/to/kelvane.bash
set -u
source "$1" || exit 1
complete -p kelvane >/dev/null || { echo "FAIL: no completion registered for kelvane"; exit 1; }

work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch XG.CFG SETUP.CFG 'odd[1].cfg' preset.syx
mkdir scripts
touch scripts/Hall.cfg

failures=0

# replies LINE [WORDBREAKS]: completes at the end of LINE and sets `got` to the replies, sorted
# and joined by "|".
replies() {
  local COMP_LINE=$1 COMP_POINT=${#1} COMP_WORDBREAKS=${2-$' \t\n"\'><=;|&(:'}
  local COMP_WORDS COMP_CWORD
  read -ra COMP_WORDS <<<"$1"
  [[ $1 == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  _kelvane kelvane
  got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd '|')
}

fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}

# check LINE EXPECTED [WORDBREAKS]: the replies are exactly EXPECTED.
check() {
  replies "$1" "${@:3}"
  [[ $got == "$2" ]] || fail "'$1': got '$got', expected '$2'"
}

# check_has LINE REPLY: REPLY is among the replies (a word that begins with "/" is completed
# as a file name too, and what the root folder holds is not ours to know).
check_has() {
  replies "$1"
  [[ "|$got|" == *"|$2|"* ]] || fail "'$1': got '$got', expected it to hold '$2'"
}

check "kelvane R_TY" "R_TYPE="
check "kelvane r_ty" "R_TYPE="
check "kelvane MPU" "MPU_RESET "
check "kelvane C_EQH" "C_EQHIGHFREQ=|C_EQHIGHGAIN="
check "kelvane XG" "XG.CFG |XG_DRUMRESET=|XG_DUMP=|XG_MASTERTUNE=|XG_MASTERVOL=|XG_PARAM=|XG_REQUEST=|XG_RESET |XG_TRANSPOSE="
check "kelvane R_TYPE=HA" "HALL1 |HALL2 "
check "kelvane R_TYPE=HA" "R_TYPE=HALL1 |R_TYPE=HALL2 " $' \t\n'
check "kelvane c_type=fl" "FLANGER1 |FLANGER2 |FLANGER3 "
check "kelvane MODE=" "GM |GS |XG "
check "kelvane AD_MODE=" "0 |1 "
check "kelvane R_TIME=" ""
check "kelvane BANK_MSB=9=" ""
check "kelvane -" "--byte-pause=|--changes |--checksums=|--chunk-pause=|--chunk=|--device=|--explain=|--help |--identify |--input=|--list |--message-pause=|--monitor |--no-realtime |--output=|--port=|--quiet |--receive-all |--receive=|--settings |--timeout=|--verbose |--version |--wait=|--whole-mid |-D=|-E=|-H |-I |-L |-O=|-P=|-Q |-V "
check "kelvane --d" "--device="
check "kelvane --checksums=f" "fix "
check "kelvane --CHECKSUMS=" "check |fix |off "
check "kelvane V_TYPE=3" "3BANDEQMONO "
check "kelvane v_type=del" "DELAYLCR |DELAYLR "
check "kelvane GS_REVERB=P" "PANNINGDELAY |PLATE "
check "kelvane GS_R" "GS_REVERB=|GS_REVERBLEVEL=|GS_REVERBTIME="
check "kelvane P_VOL" "P_VOLUME="
check "kelvane P_VOLUME=0=" ""
check "kelvane p_mode=*=dr" "DRUM |DRUMS1 |DRUMS2 "
check "kelvane P_MODE=9=N" "P_MODE=9=NORMAL " $' \t\n'
check "kelvane P_MODE=N" ""  # the part comes first
check "kelvane P_RCVCHANNEL=F=" "OFF "
check "kelvane /E=pre" "preset.syx "
check "kelvane --explain=pre" "--explain=preset.syx " $' \t\n'
check "kelvane --receive=pre" "preset.syx "
check "kelvane --receive=pre" "--receive=preset.syx " $' \t\n'
check "kelvane --M" "--message-pause=|--monitor "
check_has "kelvane /v" "/V "
check_has "kelvane MODE=XG /" "/P="
check_has "kelvane /" "/Q "
# Whatever case is typed, as kelvane ignores it.
check "kelvane se" "SETUP.CFG "
check "kelvane PRE" "preset.syx "
check "kelvane xg" "XG.CFG |XG_DRUMRESET=|XG_DUMP=|XG_MASTERTUNE=|XG_MASTERVOL=|XG_PARAM=|XG_REQUEST=|XG_RESET |XG_TRANSPOSE="
check "kelvane mode=x" "XG "
check "kelvane mode=x" "MODE=XG " $' \t\n'
check "kelvane SCR" "scripts/"
check "kelvane SCRIPTS/h" "scripts/Hall.cfg "
check "kelvane $PWD/x" "$PWD/XG.CFG "
check "kelvane ODD[" 'odd\[1\].cfg '
check "kelvane odd*" ""  # a "*" typed is a character of the name, not a wildcard

# Output names come from the program's own list; a stand-in prints one.
mkdir bin
cat >bin/kelvane <<'LIST'
#!/bin/sh
[ "$1" = --list ] || exit 2
printf '%s\n' '--- Kelvane --- ' 'Outputs:' '  port      MPU-401 at 0x330 through the I/O ports' \
  '  hw:1,0,0  UM-ONE MIDI 1' '  seq:20:0  UM-ONE / UM-ONE MIDI 1' '  No sequencer ports.' \
  'Capture files, any name:' '  NAME.syx  the bytes sent, exactly'
LIST
chmod +x bin/kelvane
PATH=$work/bin:$PATH
check "kelvane /O=h" "hw:1,0,0 "
check "kelvane /O=h" "/O=hw:1,0,0 " $' \t\n'
check "kelvane --output=seq:" "20:0 "
check "kelvane -o=P" "port |preset.syx "
check "kelvane -O=s" "SETUP.CFG |scripts/|seq:20:0 "
check "kelvane /O=No" ""
check "kelvane /O=NAME" ""  # a capture form is no output name
# The value as the next argument, as the switch table takes it.
check "kelvane -O s" "SETUP.CFG |scripts/|seq:20:0 "
check "kelvane --output seq:" "20:0 "
check "kelvane --output h" "hw:1,0,0 " $' \t\n'
check "kelvane /O s" "SETUP.CFG |scripts/"  # a "/" form takes no next argument
check "kelvane --receive X" "XG.CFG "  # a file, not a command

if ((failures > 0)); then
  echo "$failures completion checks failed"
  exit 1
fi
echo "all completion checks passed"
