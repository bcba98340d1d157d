#!/usr/bin/env bash
# Usage: check_source_format.sh SOURCE_DIR CLANG_FORMAT
# Every C++ source in the project's format (.clang-format). They are found without Git, so that any
# copy of the sources passes, an unpacked source package among them: every .cpp and .h below the
# top folder but those in hidden folders (.git), in build/ and out/, and in any other build tree (a
# folder with a CMakeCache.txt, such as one made by plain CMake with -B).
set -euo pipefail
cd "$1"
clang_format=$2
find . -mindepth 1 -type d \( -name '.?*' -o -path ./build -o -path ./out \
    -o -exec test -e '{}/CMakeCache.txt' \; \) -prune \
  -o -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
  LC_ALL=C sort -z | xargs -0 "$clang_format" --dry-run --Werror
echo "source format: $(find . -mindepth 1 -type d \( -name '.?*' -o -path ./build -o -path ./out \
    -o -exec test -e '{}/CMakeCache.txt' \; \) -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print | wc -l) files as .clang-format has them"
