#!/usr/bin/env bash
# Fails when a source folder includes a folder it must not depend on: the
# folders depend one way, each only on those listed for it here.
set -euo pipefail
cd "$(dirname "$0")/.."
declare -A allowed=(
  [textengine]=""
  [platform]="textengine"
  [aids]="platform textengine"
  [html]="platform textengine"
  [settings]="platform textengine"
  [tools]="platform textengine"
  [editing]="html platform settings textengine"
  [recovery]="platform settings textengine"
  [checks]="html platform settings textengine"
  [filesearch]="platform settings textengine"
  [app]="aids checks editing filesearch html platform recovery settings textengine tools"
)
bad=0
for folder in "${!allowed[@]}"; do
  while IFS=: read -r file line include; do
    target=${include#*\"}
    target=${target%%/*}
    [ "$target" = "$folder" ] && continue
    if [[ " ${allowed[$folder]} " != *" $target "* ]]; then
      echo "$file:$line: $folder/ must not include $target/ ($include)" >&2
      bad=1
    fi
  done < <(git ls-files "$folder/*.cpp" "$folder/*.h" |
           xargs -r grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z]+/' || true)
done
[ $bad -eq 0 ] || exit 1
echo "Every folder includes only the folders below it."
