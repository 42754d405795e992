#!/usr/bin/env python3
"""Lists the test sources that hold a test whose name ("Suite.Name") matches a pattern.

    test_files.py PATTERN EXCLUDE FOLDER...

For each folder (tests/<name>), prints the sources (absolute paths, joined by ';' for CMake)
that define a test matching PATTERN and not EXCLUDE (Python regular expressions, searched as
ctest -R and -E search), and beside them the folder's sources that define no test (fixtures and
helpers the tests may need). A folder without a matching test contributes nothing, so its
program is not built. A pass that runs a few tests of large programs builds only their files.
"""
import os, re, sys

TEST = re.compile(r'\b(?:TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\s*\(\s*(\w+)\s*,\s*(\w+)\s*\)')


def main():
    pattern, exclude = re.compile(sys.argv[1]), re.compile(sys.argv[2]) if sys.argv[2] else None
    chosen = []
    for folder in sys.argv[3:]:
        matching, helpers = [], []
        for name in sorted(os.listdir(folder)):
            if not name.endswith('.cpp'):
                continue
            path = os.path.abspath(os.path.join(folder, name))
            with open(path, encoding='utf-8', errors='replace') as f:
                tests = ['%s.%s' % m for m in TEST.findall(f.read())]
            if not tests:
                helpers.append(path)
            elif any(pattern.search(t) and not (exclude and exclude.search(t)) for t in tests):
                matching.append(path)
        if matching:
            chosen += matching + helpers
    print(';'.join(chosen))


if __name__ == '__main__':
    main()
