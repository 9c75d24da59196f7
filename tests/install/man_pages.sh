# The installed manual pages render with `man -l` without a warning of
# groff's (at two widths, so that lines that cannot be broken show), and every
# option that a program's --help prints is named in its page, so that the
# page and the program cannot drift apart.
. "$(dirname "$0")/common.bash"
need man
install_tree
export LC_ALL=C.UTF-8

# options_of FILE: the options a --help text names, one a line: words that
# begin with - or -- or are /s-like switches, after a blank, "[" or "|".
options_of() {
    grep -oE '(^|[][ |,])(--?[A-Za-z][A-Za-z0-9-]*|/[a-z])\b' "$1" | sed 's/^[][ |,]//' | sort -u
}

# page, program (its --help is read with no display, so it never opens one)
pages=(
    "moiray-render bin/moiray-render"
    "moiray bin/moiray"
    "moiray-xscreensaver-add bin/moiray-xscreensaver-add"
)
for line in "${pages[@]}"; do
    page=${line%% *}
    program="$ROOT/${line#* }"
    file="$ROOT/share/man/man6/$page.6"
    for width in 80 60; do
        MANWIDTH=$width man --warnings=w -l "$file" >"$WORK/$page.txt" 2>"$WORK/$page.err" ||
            fail "man -l $page.6 failed: $(head -n 3 "$WORK/$page.err")"
        [ ! -s "$WORK/$page.err" ] || fail "$page.6 at width $width: $(head -n 3 "$WORK/$page.err")"
    done
    grep -q "^NAME" "$WORK/$page.txt" || fail "$page.6 renders with no NAME section"
    grep -q "^ *$page - " "$WORK/$page.txt" || fail "$page.6 does not name $page in its NAME section"

    env -u DISPLAY -u WAYLAND_DISPLAY "$program" --help >"$WORK/$page.help" 2>&1
    grep -qi '^usage: ' "$WORK/$page.help" || fail "$page --help printed no usage line: $(head -n 1 "$WORK/$page.help")"
    n=0
    while IFS= read -r option; do
        # the page names the option as a word of its rendered text
        grep -qE "(^|[^A-Za-z0-9-])$option([^A-Za-z0-9-]|$)" "$WORK/$page.txt" ||
            fail "$page --help names $option, which $page.6 does not"
        n=$((n + 1))
    done < <(options_of "$WORK/$page.help")
    [ "$n" -ge 3 ] || fail "only $n options read from $page --help"
    # and the environment variables it names, likewise
    v=0
    while IFS= read -r variable; do
        grep -qw "$variable" "$WORK/$page.txt" || fail "$page --help names $variable, which $page.6 does not"
        v=$((v + 1))
    done < <(grep -oE '\b(MOIRAY|XSCREENSAVER)_[A-Z_]+\b' "$WORK/$page.help" | sort -u)
    echo "$page.6: renders without warnings, names all $n options and $v variables of --help"
done
