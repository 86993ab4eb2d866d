#!/usr/bin/env bash
# The install script finds the documents folder by the same rules as the plug-in (which keeps its
# presets and opens its user guides below it), so the guides land where the menu looks. Each case
# gives a user-dirs.dirs file and the folder those rules name; @HOME@ stands for the home folder.
# Usage: check-documents-folder.sh <source folder>
set -euo pipefail

script="$1/scripts/documents-folder.sh"
work="$(mktemp -d "${TMPDIR:-/tmp}/zelk-documents.XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0

# case name | XDG_CONFIG_HOME ("-": unset; @HOME@ expands) | user-dirs.dirs lines, \n between
# them ("-": no file) | documents folder expected
cases=(
    "no user-dirs file|-|-|@HOME@/Documents"
    "file without a documents entry|-|XDG_MUSIC_DIR=\"\$HOME/Music\"|@HOME@/Documents"
    "entry below the home folder|-|XDG_DOCUMENTS_DIR=\"\$HOME/Dokumente\"|@HOME@/Dokumente"
    "entry with blanks in the name|-|XDG_DOCUMENTS_DIR=\"\$HOME/Meine Dateien\"|@HOME@/Meine Dateien"
    "absolute entry without quotes|-|XDG_DOCUMENTS_DIR=/srv/shared docs|/srv/shared docs"
    "entry in single quotes|-|XDG_DOCUMENTS_DIR='/srv/docs'|/srv/docs"
    "entry with an opening quote only|-|XDG_DOCUMENTS_DIR=\"/srv/docs|/srv/docs"
    "indented entry and blanks around the value|-|   XDG_DOCUMENTS_DIR=  \"\$HOME/Docs\"  |@HOME@/Docs"
    "entry with Windows line ends|-|XDG_DOCUMENTS_DIR=\"\$HOME/Docs\"\r|@HOME@/Docs"
    "entry starting with a tilde|-|XDG_DOCUMENTS_DIR=\"~/Papers\"|@HOME@/Papers"
    "blank before the equals sign is no entry|-|XDG_DOCUMENTS_DIR =\"\$HOME/Docs\"|@HOME@/Documents"
    "commented-out entry|-|# XDG_DOCUMENTS_DIR=\"\$HOME/Docs\"|@HOME@/Documents"
    "relative entry is ignored|-|XDG_DOCUMENTS_DIR=\"Docs\"|@HOME@/Documents"
    "braced HOME is not expanded, so ignored|-|XDG_DOCUMENTS_DIR=\"\${HOME}/Docs\"|@HOME@/Documents"
    "entry naming the home folder itself|-|XDG_DOCUMENTS_DIR=\"\$HOME\"|@HOME@/Documents"
    "entry naming the home folder with a slash|-|XDG_DOCUMENTS_DIR=\"\$HOME/\"|@HOME@/Documents"
    "entry naming the root folder|-|XDG_DOCUMENTS_DIR=\"/\"|@HOME@/Documents"
    "unusable entry, then a usable one|-|XDG_DOCUMENTS_DIR=\"Docs\"\nXDG_DOCUMENTS_DIR=\"\$HOME/Second\"|@HOME@/Second"
    "first usable entry wins|-|XDG_DOCUMENTS_DIR=\"\$HOME/First\"\nXDG_DOCUMENTS_DIR=\"\$HOME/Second\"|@HOME@/First"
    "XDG_CONFIG_HOME holds the file|@HOME@/cfg|XDG_DOCUMENTS_DIR=\"\$HOME/FromCfg\"|@HOME@/FromCfg"
    "relative XDG_CONFIG_HOME is ignored|cfg|XDG_DOCUMENTS_DIR=\"\$HOME/FromDotConfig\"|@HOME@/FromDotConfig"
)

index=0
for entry in "${cases[@]}"; do
    IFS='|' read -r name config_home lines expected <<<"$entry"
    home="$work/home $index"
    mkdir -p "$home"
    if [ "$config_home" = "-" ]; then
        config_dir="$home/.config"
        environment=(env -u XDG_CONFIG_HOME HOME="$home")
    else
        config_home="${config_home//@HOME@/$home}"
        case "$config_home" in
            /*) config_dir="$config_home" ;;
            *) config_dir="$home/.config" ;; # a relative one must be ignored: put the file where it is read instead
        esac
        environment=(env HOME="$home" XDG_CONFIG_HOME="$config_home")
    fi
    if [ "$lines" != "-" ]; then
        mkdir -p "$config_dir"
        printf '%b\n' "$lines" >"$config_dir/user-dirs.dirs"
    fi
    expected="${expected//@HOME@/$home}"
    if ! actual="$("${environment[@]}" "$script")"; then
        echo "FAIL: $name: the script failed" >&2
        failures=$((failures + 1))
    elif [ "$actual" != "$expected" ]; then
        echo "FAIL: $name: '$actual', expected '$expected'" >&2
        failures=$((failures + 1))
    fi
    index=$((index + 1))
done

# Without a home folder there is no documents folder: the script fails and prints nothing.
for home_setting in unset empty relative; do
    case "$home_setting" in
        unset) environment=(env -u HOME) ;;
        empty) environment=(env HOME=) ;;
        relative) environment=(env HOME=some/where) ;;
    esac
    if output="$("${environment[@]}" "$script")" || [ -n "$output" ]; then
        echo "FAIL: HOME $home_setting: expected a failure without output, got '$output'" >&2
        failures=$((failures + 1))
    fi
done

if [ "$failures" -ne 0 ]; then
    echo "$failures case(s) failed" >&2
    exit 1
fi
echo "The documents folder follows the plug-in's rules"
