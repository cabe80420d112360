"""Finding a study's tables the way tabulome-cli's search does: every file
under ROOT whose name matches the pattern (case-insensitive), folders and
files in name order."""

import fnmatch
import os


def find_tables(root, pattern):
    pattern = pattern.lower()
    found = []
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        for name in sorted(files):
            if fnmatch.fnmatchcase(name.lower(), pattern):
                found.append(os.path.join(folder, name))
    return found
