#!/usr/bin/env bash
# The include order of src/: every quoted #include names a header of the
# including file's own folder or of a layer below it. From the top:
#
#   main.cpp > shell > settings > password > render > palette > common > resources > platform
#
# The platform includes no saver header at all, and nothing includes main.cpp.
# Prints each include that goes against the order as FILE:LINE and exits 1;
# silent with exit 0 when the order holds.
#   scripts/check_includes.sh [SOURCE-DIR]   (default: src of this checkout)
set -euo pipefail
src=${1:-"$(dirname "$0")/../src"}
label=${1:-src} # how the messages name the folder
cd "$src"

# Layers, lowest first; a folder's rank is its place in this list.
layers=(platform resources common palette render password settings shell)

rank_of() {
    local i
    for i in "${!layers[@]}"; do
        if [ "${layers[$i]}" = "$1" ]; then
            echo "$i"
            return
        fi
    done
    echo -1
}

status=0
while IFS= read -r -d '' file; do
    file=${file#./}
    case $file in
    */*) from=${file%%/*} ;;
    *) from=main ;; # src/main.cpp, the program's entry: above everything
    esac
    if [ "$from" = main ]; then
        from_rank=${#layers[@]}
    else
        from_rank=$(rank_of "$from")
        if [ "$from_rank" -lt 0 ]; then
            echo "$label/$file: the folder \"$from\" is no layer of the include order (scripts/check_includes.sh lists them)"
            status=1
            continue
        fi
    fi
    line=0
    while IFS= read -r text; do
        line=$((line + 1))
        [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
        target=${BASH_REMATCH[1]}
        case $target in
        */*) to=${target%%/*} ;;
        *) continue ;; # a header beside the file
        esac
        [ "$to" = "$from" ] && continue
        to_rank=$(rank_of "$to")
        if [ "$to_rank" -lt 0 ]; then
            echo "$label/$file:$line: includes \"$target\" from \"$to\", which is no layer of the include order"
            status=1
        elif [ "$from" = platform ]; then
            echo "$label/$file:$line: the platform includes the saver header \"$target\""
            status=1
        elif [ "$to_rank" -gt "$from_rank" ]; then
            echo "$label/$file:$line: $from includes \"$target\" from $to, a layer above it" \
                "(order from the top: main.cpp > shell > settings > password > render > palette > common > resources > platform)"
            status=1
        fi
    done <"$file"
done < <(find . \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
exit $status
