#!/usr/bin/env python3
"""Lists the test sources that hold a test whose name ("Suite.Name") matches a pattern.

    test_files.py PATTERN EXCLUDE FOLDER... [--threads ROOT]

For each folder (tests/<name>), prints the sources (absolute paths, joined by ';' for CMake)
that define a test matching PATTERN and not EXCLUDE (Python regular expressions, searched as
ctest -R and -E search), and beside them the folder's sources that define no test (fixtures and
helpers the tests may need). A folder without a matching test contributes nothing, so its
program is not built. A pass that runs a few tests of large programs builds only their files.

With --threads ROOT (the thread pass) the choice is checked against every folder of ROOT, so
that no test that starts threads is left out of the pass unsaid: a test matching PATTERN and not
EXCLUDE in a folder the pass does not build, or a source that starts a thread (std::thread,
std::jthread, std::async) none of whose tests matches PATTERN, is an error naming it (exit
status 1), unless the source says why it is not in the pass on a line holding
"Not in the thread pass:".
"""
import os, re, sys

TEST = re.compile(r'\b(?:TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\s*\(\s*(\w+)\s*,\s*(\w+)\s*\)')
STARTS_THREAD = re.compile(r'\bstd::(?:jthread|thread|async)\b(?!::)')
NOT_IN_PASS = 'Not in the thread pass:'


def sources(folder, suffixes=('.cpp',)):
    for name in sorted(os.listdir(folder)):
        if name.endswith(suffixes):
            path = os.path.abspath(os.path.join(folder, name))
            with open(path, encoding='utf-8', errors='replace') as f:
                text = f.read()
            yield path, text, ['%s.%s' % m for m in TEST.findall(text)]


def chosen_sources(pattern, exclude, folders):
    chosen = []
    for folder in folders:
        matching, helpers = [], []
        for path, _, tests in sources(folder):
            if not tests:
                helpers.append(path)
            elif any(pattern.search(t) and not (exclude and exclude.search(t)) for t in tests):
                matching.append(path)
        if matching:
            chosen += matching + helpers
    return chosen


def thread_pass_faults(pattern, exclude, folders, root):
    built = {os.path.abspath(f) for f in folders}
    faults = []
    for name in sorted(os.listdir(root)):
        folder = os.path.abspath(os.path.join(root, name))
        if not os.path.isdir(folder):
            continue
        for path, text, tests in sources(folder, ('.cpp', '.h')):
            rel = os.path.relpath(path)
            taken = [t for t in tests if pattern.search(t) and not (exclude and exclude.search(t))]
            if taken and folder not in built:
                faults.append('%s: %s named for the thread pass, whose folder the pass does not build'
                              % (rel, ', '.join(taken)))
            if STARTS_THREAD.search(text) and not any(pattern.search(t) for t in tests) and NOT_IN_PASS not in text:
                faults.append('%s starts a thread, and none of its tests is named for the thread pass' % rel)
    return faults


def main():
    args = sys.argv[1:]
    root = None
    if '--threads' in args:
        at = args.index('--threads')
        if at + 1 >= len(args):
            sys.exit('test_files.py: --threads needs the folder of the test folders')
        root = args[at + 1]
        del args[at:at + 2]
    if len(args) < 2:
        sys.exit(__doc__)
    pattern, exclude = re.compile(args[0]), re.compile(args[1]) if args[1] else None
    folders = args[2:]
    if root is not None:
        faults = thread_pass_faults(pattern, exclude, folders, root)
        if faults:
            sys.stderr.write('test_files.py: tests that start threads would be left out of the thread pass:\n')
            for f in faults:
                sys.stderr.write('  %s\n' % f)
            sys.stderr.write('name each such test for the pass (%s) and add its folder to the pass, or say why it is '
                             'not in it on a line holding "%s" (or exclude it by name)\n' % (args[0], NOT_IN_PASS))
            sys.exit(1)
    print(';'.join(chosen_sources(pattern, exclude, folders)))


if __name__ == '__main__':
    main()
