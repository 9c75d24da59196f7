# moiray-xscreensaver-add, as installed, on a table of ~/.xscreensaver shapes
# (tests/install/xscreensaver_add/CASE.before, the file as the user has it,
# none for "missing"; CASE.after, the file it must leave, none when it must
# leave it as it was). For each: the file it leaves is CASE.after byte for
# byte, the backup is the file as it was, the report says what it did, and a
# second run changes nothing and makes no second backup. Then the cases the
# table cannot hold: a symbolic link, moiray not on PATH, a list it must
# refuse, a write cut short, shapes it refuses (a read-only file, a link
# that leads nowhere or in a loop), runs at once, a bad argument. HOME is a
# temporary folder in every run: the real ~/.xscreensaver is never touched.
. "$(dirname "$0")/common.bash"
install_tree
cases="$SOURCE/tests/install/xscreensaver_add"
add="$ROOT/bin/moiray-xscreensaver-add"
# The installed moiray on PATH, as after an installation to /usr/local: the
# entry is "moiray -root".
export PATH="$ROOT/bin:$PATH"

# case, what the first run's report says
table=(
    "missing created"
    "no-programs added a programs list"
    "no-final-newline added a programs list"
    "continuation added Moiray"
    "selected-last added Moiray"
    "one-line added Moiray"
    "empty-list added Moiray"
    "disabled-others added Moiray"
    "disabled enabled Moiray's entry"
    "present already in the programs list"
    "crlf added Moiray"
    "crlf-one-line added Moiray"
    "list-last-no-newline added Moiray"
    "one-line-no-newline added Moiray"
)
# every run keeps its temporary files here, to show that it leaves none
export TMPDIR="$WORK/tmp"
mkdir -p "$TMPDIR"

backups() { find "$1" -maxdepth 1 -name '.xscreensaver.bak.*' | sort; }

for line in "${table[@]}"; do
    name=${line%% *}
    says=${line#* }
    home="$WORK/home-$name"
    mkdir -p "$home"
    before="$cases/$name.before"
    after="$cases/$name.after"
    [ -f "$before" ] || [ "$name" = missing ] || fail "$name: no $before"
    [ -f "$after" ] || after=$before
    [ ! -f "$before" ] || cp "$before" "$home/.xscreensaver"

    HOME=$home "$add" >"$WORK/report" 2>&1 || fail "$name: exit code $?: $(cat "$WORK/report")"
    grep -qF "$says" "$WORK/report" || fail "$name: the report does not say '$says': $(cat "$WORK/report")"
    cmp -s "$after" "$home/.xscreensaver" ||
        fail "$name: the file is not $(basename "$after"): $(diff "$after" "$home/.xscreensaver" | head -n 6)"
    made=$(backups "$home")
    if [ "$after" = "$before" ] || [ ! -f "$before" ]; then
        [ -z "$made" ] || fail "$name: a backup was made of a file left as it was: $made"
    else
        [ "$(echo "$made" | wc -l)" -eq 1 ] || fail "$name: not one backup but: $made"
        cmp -s "$before" "$made" || fail "$name: the backup $(basename "$made") is not the file as it was"
        grep -qF "$made" "$WORK/report" || fail "$name: the report does not name the backup $made"
    fi

    HOME=$home "$add" >"$WORK/report" 2>&1 || fail "$name, second run: exit code $?: $(cat "$WORK/report")"
    grep -qF "already in the programs list" "$WORK/report" || fail "$name, second run: $(cat "$WORK/report")"
    cmp -s "$after" "$home/.xscreensaver" || fail "$name: the second run changed the file"
    [ "$(backups "$home")" = "$made" ] || fail "$name: the second run made a backup"
done

# ~/.xscreensaver a symbolic link (a folder of dotfiles): the file it points
# to is changed, the link stays.
home="$WORK/home-link"
mkdir -p "$home/dotfiles"
cp "$cases/continuation.before" "$home/dotfiles/xscreensaver"
ln -s dotfiles/xscreensaver "$home/.xscreensaver"
HOME=$home "$add" >"$WORK/report" 2>&1 || fail "link: exit code $?: $(cat "$WORK/report")"
[ -L "$home/.xscreensaver" ] || fail "link: ~/.xscreensaver is no longer a link"
cmp -s "$cases/continuation.after" "$home/dotfiles/xscreensaver" || fail "link: the file linked to is not continuation.after"

# The installed moiray not on PATH: the entry names it in full.
home="$WORK/home-path"
mkdir -p "$home"
HOME=$home PATH=/usr/bin:/bin "$add" >"$WORK/report" 2>&1 || fail "full name: exit code $?: $(cat "$WORK/report")"
grep -qF "$(printf '\t%s -root\t' "$ROOT/bin/moiray")" "$home/.xscreensaver" ||
    fail "full name: the entry is not '$ROOT/bin/moiray -root': $(grep -- -root "$home/.xscreensaver")"

# A list whose last line goes on with nothing after it: refused, unchanged.
home="$WORK/home-unfinished"
mkdir -p "$home"
printf 'programs:\tmaze -root\t\\\n' >"$home/.xscreensaver"
cp "$home/.xscreensaver" "$WORK/unfinished"
HOME=$home "$add" >"$WORK/report" 2>&1
[ $? -eq 1 ] || fail "unfinished list: not refused with exit code 1: $(cat "$WORK/report")"
cmp -s "$WORK/unfinished" "$home/.xscreensaver" || fail "unfinished list: the file was changed"
[ -z "$(backups "$home")" ] || fail "unfinished list: a backup was made"

# A write cut short (the file size limit stands in for a full disk: a file of
# 1000 bytes that the entry takes past 1024) leaves the file as it was.
home="$WORK/home-full"
mkdir -p "$home"
{
    for i in $(seq 9); do echo "# padding line $i of a file that nearly fills its limit of writing......"; done
    echo "# a little more pad"
    cat "$cases/continuation.before"
} >"$home/.xscreensaver"
[ "$(wc -c <"$home/.xscreensaver")" -eq 1000 ] || fail "cut short: the file is not 1000 bytes"
cp "$home/.xscreensaver" "$WORK/full"
(
    ulimit -f 1
    trap '' XFSZ
    HOME=$home exec "$add"
) >"$WORK/report" 2>&1
[ $? -eq 1 ] || fail "cut short: not exit code 1: $(cat "$WORK/report")"
cmp -s "$WORK/full" "$home/.xscreensaver" || fail "cut short: the file was changed"
[ -z "$(find "$home" -name '*moiray-new*')" ] || fail "cut short: the new file was left behind"

# Shapes it refuses, with exit code 1, a message saying why, nothing
# changed, no backup and nothing left behind.
refused_shape() { # NAME HOME: make the shape NAME in HOME
    case $1 in
    read-only) cp "$cases/continuation.before" "$2/.xscreensaver" && chmod 0444 "$2/.xscreensaver" ;;
    dangling-link) ln -s dotfiles/gone "$2/.xscreensaver" ;;
    link-loop) ln -s .xscreensaver-2 "$2/.xscreensaver" && ln -s .xscreensaver "$2/.xscreensaver-2" ;;
    esac
}
# shape|what the message says
while IFS='|' read -r name says; do
    home="$WORK/home-$name"
    mkdir -p "$home"
    refused_shape "$name" "$home"
    ls -lA "$home" >"$WORK/before-listing"
    HOME=$home "$add" >"$WORK/report" 2>&1
    code=$?
    [ $code -eq 1 ] || fail "$name: exit code $code, not 1: $(cat "$WORK/report")"
    grep -qF "$says" "$WORK/report" || fail "$name: the message does not say '$says': $(cat "$WORK/report")"
    grep -qF "nothing changed" "$WORK/report" || fail "$name: the message does not say nothing changed"
    [ "$(grep -c . "$WORK/report")" -eq 1 ] || fail "$name: not one line: $(cat "$WORK/report")"
    ls -lA "$home" | diff "$WORK/before-listing" - >/dev/null || fail "$name: the folder changed: $(ls -lA "$home")"
    [ -z "$(ls -A "$TMPDIR")" ] || fail "$name: left $(ls -A "$TMPDIR") behind"
done <<SHAPES
read-only|is read-only (mode 444)
dangling-link|is a symbolic link to dotfiles/gone, which does not exist
link-loop|is a symbolic link that leads round in a loop
SHAPES
cmp -s "$cases/continuation.before" "$WORK/home-read-only/.xscreensaver" || fail "read-only: the file was changed"

# Runs at once: one adds Moiray, the others wait for its lock and then find
# it there; the file is the one a single run leaves (its last line kept).
for round in 1 2 3; do
    home="$WORK/home-at-once-$round"
    mkdir -p "$home"
    cp "$cases/continuation.before" "$home/.xscreensaver"
    pids=()
    for i in 1 2 3 4 5 6 7 8; do
        HOME=$home "$add" >"$WORK/report-$i" 2>&1 &
        pids+=($!)
    done
    for i in 1 2 3 4 5 6 7 8; do
        wait "${pids[$((i - 1))]}" || fail "at once, round $round: run $i ended with $?: $(cat "$WORK/report-$i")"
    done
    added=$(cat "$WORK"/report-* | grep -c "added Moiray")
    present=$(cat "$WORK"/report-* | grep -c "already in the programs list")
    [ "$added" -eq 1 ] && [ "$present" -eq 7 ] ||
        fail "at once, round $round: $added runs added Moiray and $present found it: $(cat "$WORK"/report-*)"
    cmp -s "$cases/continuation.after" "$home/.xscreensaver" ||
        fail "at once, round $round: the file is not continuation.after: $(diff "$cases/continuation.after" "$home/.xscreensaver" | head -n 6)"
    [ "$(backups "$home" | wc -l)" -eq 1 ] || fail "at once, round $round: not one backup: $(backups "$home")"
done
[ -z "$(ls -A "$TMPDIR")" ] || fail "runs left $(ls -A "$TMPDIR") behind"

# A command line it does not take changes nothing.
HOME=$home "$add" --bogus >/dev/null 2>&1
[ $? -eq 2 ] || fail "an unknown argument does not end with exit code 2"
echo "moiray-xscreensaver-add: ${#table[@]} shapes of ~/.xscreensaver, each idempotent"
