#!/usr/bin/env bash
# The editor reaches real clouds only through the module's record
# (editor/editor_entry.h): no file of editor/ includes a header of clouds/.
set -euo pipefail
cd "$1"
found=$(grep -rlE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]clouds/' editor || true)
if [ -n "$found" ]; then
    echo "editor/ files that include clouds/ headers:"
    echo "$found"
    exit 1
fi
echo "no editor/ file includes clouds/"
