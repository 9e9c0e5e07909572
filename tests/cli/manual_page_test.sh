#!/usr/bin/env bash
# The manual page reads as a manual: each command under its own heading (not
# run into the text before it), the file layout and the examples as sections.
#   manual_page_test.sh PAGE.1.gz
set -uo pipefail
page=$(zcat "$1") || exit 1
failed=0
expect() {  # expect PATTERN WHAT
  if ! grep -qE "$1" <<<"$page"; then
    echo "the manual page has no $2"
    failed=1
  fi
}
for command in to-utm to-geo detect point "point to-utm" "point to-geo"; do
  expect "^\.SS \"Command $command:\"$" "heading for $command"
done
for section in '"FILE FORMAT"' ZONES FILES EXAMPLES; do
  expect "^\.SH $section$" "section $section"
done
# CLI11's group labels would run into the line before them.
if grep -qE 'Positionals:|^Options:$' <<<"$page"; then
  echo "the manual page has a group label run into its text"
  failed=1
fi
# The degree sign as the help prints it (--form), not lost to the build's locale.
if ! grep -qF "21.73, 52\\(de30'15.5\"N), ddmm" <<<"$page" || grep -q '??' <<<"$page"; then
  echo "the manual page lost the degree sign of the --form help"
  failed=1
fi
exit $failed
