"""The C++ sources the checks in this folder read: every header and source file under main/
and platform/, in a stable order."""
import os

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")


def source_files(root):
    """Yields (path, top folder) for each source file, top being "main" or "platform"."""
    for top in ("main", "platform"):
        for directory, folders, names in os.walk(os.path.join(root, top)):
            folders.sort()
            for name in sorted(names):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.join(directory, name), top
