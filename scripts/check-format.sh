#!/usr/bin/env bash
# Fails when a C++ file is not formatted as .clang-format says (clang-format -i fixes it),
# or when a commit made since SubjectsCheckedAfter has a subject longer than 72
# characters (git log --oneline stays readable; the why goes in the body, after a blank
# line). Older commits are not checked. Outside a git work tree, in a shallow clone, or
# where that commit is missing, the subjects are not checked.
set -euo pipefail
cd "$(dirname "$0")/.."
find src tests bench \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 clang-format --dry-run --Werror

SubjectsCheckedAfter=335f079091a60e455f9fb2593f6abf68e492392f
MaxSubject=72
if git rev-parse --is-inside-work-tree > /dev/null 2>&1 &&
    [ "$(git rev-parse --is-shallow-repository)" = false ] &&
    git cat-file -e "$SubjectsCheckedAfter^{commit}" 2> /dev/null; then
    long=0
    # %s is the first paragraph of the message on one line: a subject without the blank
    # line after it runs on into the body and is counted whole.
    while IFS=$'\t' read -r commit subject; do
        length=$(printf '%s' "$subject" | LC_ALL=C.UTF-8 wc -m)
        if [ "$length" -gt "$MaxSubject" ]; then
            echo "commit $commit: its subject has $length characters (at most $MaxSubject):" \
                "$subject" >&2
            long=1
        fi
    done < <(git log --format='%h%x09%s' "$SubjectsCheckedAfter..HEAD")
    [ "$long" = 0 ] || exit 1
fi
echo "Format check passed."
