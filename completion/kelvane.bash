# Bash completion for kelvane: switches, command names, type values, script and SysEx files,
# and the outputs that `kelvane --list` names.

_kelvane_commands="MPU_RESET MODE= BANK_MSB= BANK_LSB= DELAY= XG_RESET XG_MASTERVOL=
AD_INPUT= AD_MODE= AD_VOLUME= AD_DRY= AD_CHORUS= AD_REVERB= AD_VARIATION=
R_TYPE= R_TIME= R_DIFFUSION= R_INITDELAY= R_HPF_CUTOFF= R_LPF_CUTOFF= R_WIDTH= R_HEIGHT=
R_DEPTH= R_WALL= R_DRYWET= R_RETURN= R_PAN= R_DELAY= R_DENSITY= R_REFLECTION= R_FEEDBACK=
C_TYPE= C_LFOFREQ= C_LFODEPTH= C_FEEDBACK= C_DELAY= C_EQLOWFREQ= C_EQLOWGAIN= C_EQHIGHFREQ=
C_EQHIGHGAIN= C_DRYWET= C_RETURN= C_PAN= C_TOREVERB= C_LFOPHASE= C_INPUTMODE="

# The values a command takes by name; the others take hex numbers.
_kelvane_values() {
  case "$1" in
    R_TYPE) echo "OFF HALL1 HALL2 ROOM1 ROOM2 ROOM3 STAGE1 STAGE2 PLATE WHITEROOM TUNNEL BASEMENT" ;;
    C_TYPE)
      echo "OFF CHORUS1 CHORUS2 CHORUS3 CHORUS4 CELESTE1 CELESTE2 CELESTE3 CELESTE4" \
        "FLANGER1 FLANGER2 FLANGER3"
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

# The value of /E=, -E= or --explain=: a file name.
_kelvane_complete_file() {
  local name=$1 value=$2 kept i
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
      /E | -E | --EXPLAIN)
        _kelvane_complete_file "$name" "$value"
        return 0
        ;;
    esac
    [[ $value == *=* ]] && return 0  # a second value (a bank number) is a free hex number
    _kelvane_add_matching "$value" "$(_kelvane_values "${name^^}")" " "
    # Readline replaces only the text after the last word break.
    if [[ $COMP_WORDBREAKS != *=* ]]; then
      local i
      for i in "${!COMPREPLY[@]}"; do COMPREPLY[i]="${name^^}=${COMPREPLY[i]}"; done
    fi
    return 0
  fi

  case "$word" in
    -*)
      _kelvane_add_matching "$word" "-P= -V -Q -O= -L -E= -H --port= --verbose --quiet --output=
        --list --explain= --byte-pause= --message-pause= --help --version" ""
      ;;
    /*/*) ;;  # an absolute path
    /*) _kelvane_add_matching "$word" "/P= /V /Q /O= /L /E= /H" "" ;;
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
