#!/usr/bin/env bash
# Prints the documents folder that the plug-in keeps its presets and user guides under on Linux,
# by the same rules as platform/DocumentsFolder.cpp: XDG_DOCUMENTS_DIR from user-dirs.dirs in
# $XDG_CONFIG_HOME (when that is an absolute path) or ~/.config, else ~/Documents.
# Exits with 1, printing nothing, when there is no usable home folder.
set -euo pipefail

home="${HOME:-}"
case "$home" in
    /* | "~"*) ;;
    *) exit 1 ;;
esac

# Paths starting with "~" count as absolute and name the home folder (or another user's).
expand_tilde() # path
{
    local path="$1" user rest entry
    case "$path" in
        "~" | "~/"*) printf '%s\n' "$home${path:1}" ;;
        "~"*)
            user="${path:1}"
            user="${user%%/*}"
            rest="${path:1+${#user}}"
            if entry="$(getent passwd "$user")"; then
                printf '%s\n' "$(cut -d: -f6 <<<"$entry")$rest"
            else
                printf '%s\n' "$path"
            fi
            ;;
        *) printf '%s\n' "$path" ;;
    esac
}

is_absolute() # path
{
    case "$1" in
        /* | "~"*) return 0 ;;
        *) return 1 ;;
    esac
}

trim() # text
{
    local text="$1"
    text="${text#"${text%%[![:space:]]*}"}"
    text="${text%"${text##*[![:space:]]}"}"
    printf '%s' "$text"
}

home="$(expand_tilde "$home")"
config_home="${XDG_CONFIG_HOME:-}"
if [ -z "$config_home" ] || ! is_absolute "$config_home"; then
    config_home="$home/.config"
fi
config_home="$(expand_tilde "$config_home")"

user_dirs="$config_home/user-dirs.dirs"
if [ -f "$user_dirs" ] && [ -r "$user_dirs" ]; then
    while IFS= read -r raw_line || [ -n "$raw_line" ]; do
        line="$(trim "$raw_line")"
        case "$line" in
            XDG_DOCUMENTS_DIR=*) ;;
            *) continue ;;
        esac
        value="$(trim "${line#*=}")"
        # A value in quotes loses its opening quote, and its closing one when there is one.
        case "$value" in
            \"* | \'*)
                value="${value:1}"
                case "$value" in
                    *\" | *\') value="${value%?}" ;;
                esac
                ;;
        esac
        case "$value" in
            "\$HOME"*) value="$home${value:5}" ;;
        esac
        if is_absolute "$value" && [ "$value" != "/" ] && [ "$value" != "$home" ] \
            && [ "$value" != "$home/" ]; then
            expand_tilde "$value"
            exit 0
        fi
    done <"$user_dirs"
fi

printf '%s\n' "$home/Documents"
