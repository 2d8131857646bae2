#!/usr/bin/env bash
# Every picture the README shows is in the repository: the file is there, it
# is the picture its name says (PNG or WebP), and .gitignore lets it in, so a
# clone shows it too.
set -euo pipefail
source_dir=$1
cd "$source_dir"
failures=0 pictures=0
check() {
  if eval "$1"; then echo "ok   $2"; else echo "FAIL $2"; failures=$((failures + 1)); fi
}
while IFS= read -r picture; do
  case $picture in http://* | https://*) continue ;; esac
  pictures=$((pictures + 1))
  check '[ -s "$picture" ]' "$picture is there"
  case $picture in
    *.png) check '[ "$(head -c 8 "$picture" 2>/dev/null | od -An -tx1 | tr -d " \n")" = 89504e470d0a1a0a ]' "$picture is a PNG" ;;
    *.webp) check '[ "$(head -c 4 "$picture")" = RIFF ] && [ "$(tail -c +9 "$picture" | head -c 4)" = WEBP ]' \
      "$picture is a WebP" ;;
    *) check false "$picture: a PNG or WebP" ;;
  esac
  if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    check '! git check-ignore -q --no-index "$picture"' "$picture is not dropped by .gitignore"
  fi
done < <(grep -o '!\[[^]]*\]([^)]*)' README.md | sed 's/.*](\(.*\))/\1/')
check '[ "$pictures" -gt 0 ]' "the README shows $pictures pictures"
exit $((failures > 0))
