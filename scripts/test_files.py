#!/usr/bin/env python3
"""Lists the test sources that hold a test whose name ("Suite.Name") matches a pattern, and
checks the thread pass's list of tests by what the tests ran.

    test_files.py PATTERN EXCLUDE FOLDER...
    test_files.py --thread-record RECORD LIST EXCLUDE [FOLDERS]

For each folder (tests/<name>), prints the sources (absolute paths, joined by ';' for CMake)
that define a test matching PATTERN and not EXCLUDE (Python regular expressions, searched as
ctest -R and -E search), and beside them the folder's sources that define no test (fixtures and
helpers the tests may need). A folder without a matching test contributes nothing, so its
program is not built. A pass that runs a few tests of large programs builds only their files.

With --thread-record, RECORD is what the test programs wrote with TALVORN_THREAD_RECORD set
(tests/testmain.cpp: a line "test_<folder> <test> <threads started>" for each test run) and LIST
the thread pass's tests (a line "<folder> <Suite.Name>" each; '#' starts a comment). A test that
started a thread and is neither in LIST nor matched by EXCLUDE (the tests left to the plain
pass) or whose folder matches FOLDERS (the folders other passes run: a regular expression
matched whole), and a test in LIST that ran and started none, are errors naming them (exit
status 1).
A parameterised test is listed by its suite and name, without its instantiation and index.
"""
import os, re, sys

TEST = re.compile(r'\b(?:TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\s*\(\s*(\w+)\s*,\s*(\w+)\s*\)')


def sources(folder):
    for name in sorted(os.listdir(folder)):
        if name.endswith('.cpp'):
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


def test_key(name):
    """Suite.Name of a test's full name (Prefix/Suite.Name/3 for a parameterised test, Suite/0.Name
    and Prefix/Suite/0.Name for a typed one)."""
    suite, _, test = name.partition('.')
    parts = suite.split('/')
    if len(parts) > 1 and parts[-1].isdigit():
        parts.pop()
    return '%s.%s' % (parts[-1], test.split('/')[0])


def read_list(path):
    listed = set()
    with open(path, encoding='utf-8') as f:
        for line in f:
            words = line.split('#', 1)[0].split()
            if len(words) >= 2:
                listed.add((words[0], words[1]))
    return listed


def thread_record_faults(record, list_path, exclude, folders_left=None):
    listed = read_list(list_path)
    started, ran = {}, set()
    with open(record, encoding='utf-8') as f:
        for line in f:
            words = line.split()
            if len(words) != 3 or not words[0].startswith('test_'):
                continue
            key = (words[0][len('test_'):], test_key(words[1]))
            if folders_left and folders_left.fullmatch(key[0]):
                continue
            ran.add(key)
            if int(words[2]) > 0:
                started.setdefault(key, words[1])
    faults = []
    for key, name in sorted(started.items()):
        if key not in listed and not (exclude and exclude.search(name)):
            faults.append('test_%s %s started a thread and is not in the thread pass (%s)' % (key[0], name, list_path))
    for key in sorted(listed & ran):
        if key not in started:
            faults.append('test_%s %s is in the thread pass and started no thread' % key)
    return faults


def main():
    args = sys.argv[1:]
    if args[:1] == ['--thread-record']:
        if len(args) not in (4, 5):
            sys.exit(__doc__)
        faults = thread_record_faults(args[1], args[2], re.compile(args[3]) if args[3] else None,
                                      re.compile(args[4]) if len(args) == 5 and args[4] else None)
        for f in faults:
            sys.stderr.write('test_files.py: %s\n' % f)
        if faults:
            sys.stderr.write('add each test that starts threads to %s (a line "<folder> <Suite.Name>") or leave '
                             'it to the plain pass by name in scripts/check-sanitizers.sh, and remove from it the '
                             'tests that start none\n' % args[2])
            sys.exit(1)
        return
    if len(args) < 2:
        sys.exit(__doc__)
    pattern, exclude = re.compile(args[0]), re.compile(args[1]) if args[1] else None
    folders = args[2:]
    print(';'.join(chosen_sources(pattern, exclude, folders)))


if __name__ == '__main__':
    main()
