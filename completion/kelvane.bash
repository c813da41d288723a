# Bash completion for kelvane: switches, command names, type values, script and SysEx files,
# and the outputs that `kelvane --list` names.

_kelvane_commands="MPU_RESET MODE= BANK_MSB= BANK_LSB= DELAY= XG_RESET XG_MASTERVOL=
XG_MASTERTUNE= XG_TRANSPOSE= XG_DRUMRESET= XG_PARAM= AD_INPUT= AD_MODE= AD_VOLUME= AD_DRY=
AD_CHORUS= AD_REVERB= AD_VARIATION= R_TYPE= R_TIME= R_DIFFUSION= R_INITDELAY= R_HPF_CUTOFF=
R_LPF_CUTOFF= R_WIDTH= R_HEIGHT= R_DEPTH= R_WALL= R_DRYWET= R_RETURN= R_PAN= R_DELAY=
R_DENSITY= R_REFLECTION= R_FEEDBACK= C_TYPE= C_LFOFREQ= C_LFODEPTH= C_FEEDBACK= C_DELAY=
C_EQLOWFREQ= C_EQLOWGAIN= C_EQHIGHFREQ= C_EQHIGHGAIN= C_DRYWET= C_RETURN= C_PAN= C_TOREVERB=
C_LFOPHASE= C_INPUTMODE= V_TYPE= V_PARAM1= V_PARAM2= V_PARAM3= V_PARAM4= V_PARAM5= V_PARAM6=
V_PARAM7= V_PARAM8= V_PARAM9= V_PARAM10= V_PARAM11= V_PARAM12= V_PARAM13= V_PARAM14=
V_PARAM15= V_PARAM16= V_RETURN= V_PAN= V_TOREVERB= V_TOCHORUS= V_CONNECT= V_PART= V_MWDEPTH=
V_BENDDEPTH= V_ATDEPTH= V_AC1DEPTH= V_AC2DEPTH= P_RCVCHANNEL= P_MODE= P_BANK_MSB= P_BANK_LSB=
P_PROGRAM= P_VOLUME= P_PAN= P_DRY= P_CHORUS= P_REVERB= P_VARIATION= P_NOTESHIFT= P_DETUNE=
P_CUTOFF= P_RESONANCE= P_ATTACK= P_DECAY= P_RELEASE= P_VIBRATE= P_VIBDEPTH= P_VIBDELAY=
P_BENDRANGE= GS_PARAM= GS_REVERB= GS_REVERBLEVEL= GS_REVERBTIME= GS_CHORUS= GS_CHORUSLEVEL="

# The values a command takes by name, and (NAME=) those a part command takes after its part;
# the others take hex numbers.
_kelvane_values() {
  case "$1" in
    P_MODE=) echo "NORMAL DRUM DRUMS1 DRUMS2" ;;
    P_RCVCHANNEL=) echo "OFF" ;;
    R_TYPE) echo "OFF HALL1 HALL2 ROOM1 ROOM2 ROOM3 STAGE1 STAGE2 PLATE WHITEROOM TUNNEL BASEMENT" ;;
    C_TYPE)
      echo "OFF CHORUS1 CHORUS2 CHORUS3 CHORUS4 CELESTE1 CELESTE2 CELESTE3 CELESTE4" \
        "FLANGER1 FLANGER2 FLANGER3"
      ;;
    V_TYPE)
      echo "NOEFFECT HALL1 HALL2 ROOM1 ROOM2 ROOM3 STAGE1 STAGE2 PLATE DELAYLCR DELAYLR" \
        "ECHO CROSSDELAY EARLYREF1 EARLYREF2 GATEREVERB REVERSEGATE KARAOKE1 KARAOKE2" \
        "KARAOKE3 THRU CHORUS1 CHORUS2 CHORUS3 CHORUS4 CELESTE1 CELESTE2 CELESTE3" \
        "CELESTE4 FLANGER1 FLANGER2 FLANGER3 SYMPHONIC ROTARYSPEAKER TREMOLO AUTOPAN" \
        "PHASER1 PHASER2 DISTORTION OVERDRIVE AMPSIMULATOR 3BANDEQMONO 2BANDEQSTEREO" \
        "AUTOWAHLFO"
      ;;
    V_CONNECT) echo "INSERTION SYSTEM" ;;
    V_PART) echo "OFF" ;;
    GS_REVERB) echo "ROOM1 ROOM2 ROOM3 HALL1 HALL2 PLATE DELAY PANNINGDELAY" ;;
    GS_CHORUS)
      echo "CHORUS1 CHORUS2 CHORUS3 CHORUS4 FEEDBACKCHORUS FLANGER SHORTDELAY SHORTDELAYFB"
      ;;
    MODE) echo "XG GS GM" ;;
    AD_MODE) echo "0 1" ;;
  esac
}

# Adds to COMPREPLY each word of $2 that begins with $1, ignoring case (kelvane upper-cases
# every item), followed by $3.
_kelvane_add_matching() {
  local typed=${1^^} word
  for word in $2; do
    [[ ${word^^} == "$typed"* ]] && COMPREPLY+=("$word$3")
  done
}

# A glob pattern for the paths that begin with $1, ignoring the case of ASCII letters in every
# part of the path, as kelvane finds files.
_kelvane_case_pattern() {
  local text=$1 pattern="" c i
  for ((i = 0; i < ${#text}; i++)); do
    c=${text:i:1}
    case $c in
      [a-zA-Z]) pattern+="[${c,,}${c^^}]" ;;
      [][*?\\]) pattern+="\\$c" ;;
      *) pattern+=$c ;;
    esac
  done
  printf '%s*' "$pattern"
}

# Adds the files and folders whose path begins with $1 in any case; a folder gets a "/".
_kelvane_add_files() {
  local path paths=() restore
  if [[ $1 == "~"* ]]; then
    mapfile -t paths < <(compgen -f -- "$1")  # a home folder is the shell's to expand
  else
    restore=$(shopt -p nullglob)
    shopt -s nullglob
    local IFS=
    # shellcheck disable=SC2206  # the pattern is meant to expand
    paths=($(_kelvane_case_pattern "$1"))
    eval "$restore"
  fi
  for path in "${paths[@]}"; do
    if [[ -d $path ]]; then
      COMPREPLY+=("$(printf '%q' "$path")/")
    else
      COMPREPLY+=("$(printf '%q' "$path") ")
    fi
  done
}

# The output names in `kelvane --list`: each line of the list that names one is two spaces,
# the name, and at least two spaces.
_kelvane_outputs() {
  "$1" --list 2>/dev/null | sed -n 's/^  \([^ ]\{1,\}\)  .*/\1/p'
}

# How much of the typed word $1 readline keeps: up to its last word-break character.
_kelvane_kept() {
  local i
  for ((i = ${#1} - 1; i >= 0; i--)); do
    [[ $COMP_WORDBREAKS == *"${1:i:1}"* ]] && break
  done
  echo $((i + 1))
}

# The value of /O=, -O= or --output=: a listed output or a file name.
_kelvane_complete_output() {
  local program=$1 name=$2 value=$3 kept i
  _kelvane_add_matching "$value" "$(_kelvane_outputs "$program")" " "
  _kelvane_add_files "$value"
  kept=$(_kelvane_kept "$name=$value")
  for i in "${!COMPREPLY[@]}"; do
    COMPREPLY[i]="$name=${COMPREPLY[i]}"
    COMPREPLY[i]=${COMPREPLY[i]:kept}
  done
}

_kelvane() {
  # The word as typed: readline may have split it at "=", which kelvane does not.
  local line=${COMP_LINE:0:COMP_POINT}
  local word=${line##*[[:space:]]}
  COMPREPLY=()
  compopt -o nospace 2>/dev/null  # each reply carries its own trailing space, or none

  if [[ $word == *=* ]]; then
    local name=${word%%=*} value=${word#*=}
    case "${name^^}" in
      /O | -O | --OUTPUT)
        _kelvane_complete_output "${COMP_WORDS[0]:-kelvane}" "$name" "$value"
        return 0
        ;;
    esac
    local key=${name^^} typed=${name^^}=
    if [[ $value == *=* ]]; then  # a part command's value; a bank number is a free hex number
      key+="="
      typed+="${value%%=*}="
      value=${value#*=}
      [[ $value == *=* ]] && return 0
    fi
    _kelvane_add_matching "$value" "$(_kelvane_values "$key")" " "
    # Readline replaces only the text after the last word break.
    if [[ $COMP_WORDBREAKS != *=* ]]; then
      local i
      for i in "${!COMPREPLY[@]}"; do COMPREPLY[i]="$typed${COMPREPLY[i]}"; done
    fi
    return 0
  fi

  case "$word" in
    -*)
      _kelvane_add_matching "$word" "-P= -V -Q -O= -L -D= -H --port= --verbose --quiet --output=
        --list --device= --byte-pause= --message-pause= --help --version" ""
      ;;
    /*/*) ;;  # an absolute path
    /*) _kelvane_add_matching "$word" "/P= /V /Q /O= /L /D= /H" "" ;;
    *) _kelvane_add_matching "$word" "$_kelvane_commands" "" ;;
  esac
  local i
  for i in "${!COMPREPLY[@]}"; do
    [[ ${COMPREPLY[i]} == *= ]] || COMPREPLY[i]+=" "
  done
  [[ $word == -* ]] || _kelvane_add_files "$word"
  return 0
}

complete -F _kelvane kelvane
