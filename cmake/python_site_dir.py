"""Prints the directory, relative to the prefix, into which `cmake --install` puts the Python package
for a prefix: the first site directory that this interpreter searches in <prefix>/lib, else the
interpreter's scheme for any other prefix (lib/pythonX.Y/site-packages), which it does not search.

    python3 python_site_dir.py PREFIX

For Debian's python3 the searched directories are /usr/local/lib/python3.X/dist-packages,
/usr/lib/python3/dist-packages and the user site ~/.local/lib/python3.X/site-packages, so the
prefixes /usr/local, /usr and ~/.local each give the one of them that lies in it."""

import os
import site
import sys
import sysconfig


def searched_directories():
    """The site directories a fresh interpreter puts on sys.path, the user's first (it is searched
    before the others whenever it exists)."""
    return [site.getusersitepackages(), *site.getsitepackages()]


def site_directory(prefix):
    """(directory relative to prefix, whether the interpreter searches it)."""
    prefix = os.path.realpath(prefix)
    for directory in searched_directories():
        relative = os.path.relpath(os.path.realpath(directory), prefix)
        if relative.split(os.sep)[0] == "lib":
            return relative, True
    scheme = "posix_prefix" if os.name == "posix" else sysconfig.get_default_scheme()
    directory = sysconfig.get_path("platlib", scheme, vars={"base": prefix, "platbase": prefix})
    return os.path.relpath(directory, prefix), False


def main():
    prefix = sys.argv[1]
    directory, searched = site_directory(prefix)
    if not searched:
        absolute = os.path.join(prefix, directory)
        print(f"-- Note: {sys.executable} does not search {absolute}: set PYTHONPATH={absolute} "
              "to import shapemeasure from there", file=sys.stderr)
    print(directory)


if __name__ == "__main__":
    main()
