# Sourced at the top of every script here (not run on its own). The scripts
# take nothing from the caller's environment but the variables they document:
# they run the same from a login shell, sudo, cron, CI or a bare root entered
# with `env -i`, where LANG, HOME, USER, TERM, DISPLAY, TMPDIR and even PATH
# may be missing. A script that needs one of those sets it itself.
#   . "$(dirname "${BASH_SOURCE[0]}")/environment.sh"                 PATH and the locale
#   . "$(dirname "${BASH_SOURCE[0]}")/environment.sh" --keep-locale   PATH only

# The system's folders, after the caller's own: Debian's programs live there,
# and dpkg refuses to install anything when the sbin folders are missing.
for velmora_dir in /usr/local/sbin /usr/local/bin /usr/sbin /usr/bin /sbin /bin; do
    case ":${PATH:-}:" in
    *":$velmora_dir:"*) ;;
    *) PATH=${PATH:+$PATH:}$velmora_dir ;;
    esac
done
unset velmora_dir
export PATH

# C.UTF-8, which every Debian system has. The tools the scripts drive read
# and write UTF-8 (window captions through the X tools, manual pages through
# groff, file names through Wine, Chinese names everywhere); in the C locale
# they cannot convert it. The caller's language settings play no part.
if [ "${1:-}" != --keep-locale ]; then
    export LC_ALL=C.UTF-8
    unset LANGUAGE
fi

# Runs the calling script again in an environment as bare as `env -i` gives,
# unless it runs in one already: only the system's PATH, the variables named
# (those that are set) and, for reaching the package mirror, the proxy
# settings. So a script that leans on LANG, HOME or anything else of the
# caller's fails in every run, not first on a clean machine. Call it before
# changing folder.
#   velmora_clean_environment "VARIABLE..." "$0" "$@"
velmora_clean_environment() {
    [ "${VELMORA_CLEAN_ENVIRONMENT:-}" = 1 ] && return 0
    local names=$1 name
    shift
    local keep=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin VELMORA_CLEAN_ENVIRONMENT=1)
    for name in $names http_proxy https_proxy no_proxy; do
        [ -n "${!name+set}" ] && keep+=("$name=${!name}")
    done
    exec env -i "${keep[@]}" bash "$@"
}
