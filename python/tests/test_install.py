"""Every install route leaves a package that a fresh interpreter imports with no PYTHONPATH:
`cmake --install` to /usr/local, /usr and ~/.local, the Debian package of cpack, and pip in a
virtual environment. /usr/local and /usr are installed under a DESTDIR, and their directory is
checked to be one the interpreter searches; the user site is installed for a HOME of the test's
own, and pip into a venv of the test's own, and both are imported for real and run an example."""

import json
import os
import pathlib
import subprocess
import sys

import pytest

import shapemeasure
from support import EXAMPLES

BUILD_DIR = pathlib.Path(os.environ["SHAPEMEASURE_BUILD_DIR"])
CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")
CPACK = os.environ.get("CPACK_COMMAND", "cpack")
PYTHON = sys.executable  # the interpreter the module was built for


def clean_environment(**changes):
    """This process's environment without the build tree's PYTHONPATH, with the changes."""
    environment = {k: v for k, v in os.environ.items() if not k.startswith("PYTHON")}
    return {**environment, **changes}


def searched_directories(home):
    """The site directories a fresh interpreter searches for HOME=home (those that exist are on
    its sys.path)."""
    code = "import json, site; print(json.dumps([site.getusersitepackages(), *site.getsitepackages()]))"
    done = subprocess.run([PYTHON, "-c", code], env=clean_environment(HOME=str(home)),
                          capture_output=True, text=True, check=True)
    return json.loads(done.stdout)


def cmake_install(prefix, destdir=None, home=None):
    """`cmake --install` of this build to prefix (under destdir); standard error."""
    environment = clean_environment(HOME=str(home or pathlib.Path.home()))
    if destdir:
        environment["DESTDIR"] = str(destdir)
    done = subprocess.run([CMAKE, "--install", str(BUILD_DIR), "--prefix", str(prefix)],
                          env=environment, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    return done.stderr


def package_directories(root):
    """The directories under root that hold an installed package shapemeasure."""
    return [p.parent for p in pathlib.Path(root).rglob("shapemeasure/__init__.py")]


def imported(python, cwd, **environment):
    """What a fresh interpreter reports of the package it imports: (file, version)."""
    done = subprocess.run(
        [str(python), "-c",
         "import shapemeasure as s; s.label_hulls(s.read_label_image('" +
         str(EXAMPLES / "labels.tif") + "')); print(s.__file__); print(s.__version__)"],
        cwd=cwd, env=clean_environment(**environment), capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    file, version = done.stdout.split("\n")[:2]
    return pathlib.Path(file), version


def run_cluster_example(python, cwd, **environment):
    """examples/python/measure_cluster.py on the example label image and mesh, one worker."""
    done = subprocess.run(
        [str(python), str(EXAMPLES / "python" / "measure_cluster.py"), "--workers", "1",
         "--method", "sil", EXAMPLES / "labels.tif", EXAMPLES / "ellipsoid.mesh"],
        cwd=cwd, env=clean_environment(**environment), capture_output=True, text=True,
        timeout=300)
    assert done.returncode == 0, done.stderr
    files = [line.split("\t")[0] for line in done.stdout.splitlines()[1:]]
    assert sorted(set(files)) == sorted({str(EXAMPLES / "labels.tif"),
                                         str(EXAMPLES / "ellipsoid.mesh")})


@pytest.mark.parametrize("prefix", ["/usr/local", "/usr"])
def test_system_prefixes_install_into_a_directory_the_interpreter_searches(tmp_path, prefix):
    root = tmp_path / "root"
    assert cmake_install(prefix, destdir=root) == ""
    [directory] = package_directories(root)
    site_directory = "/" + str(directory.parent.relative_to(root))
    assert site_directory in searched_directories(tmp_path)
    assert {p.name for p in directory.iterdir()} >= {"__init__.py", "__init__.pyi", "py.typed"}
    file, version = imported(PYTHON, tmp_path, PYTHONPATH=str(directory.parent))
    assert file == directory / "__init__.py" and version == shapemeasure.__version__


def test_the_user_prefix_installs_into_the_user_site(tmp_path):
    home = tmp_path / "home"
    cmake_install(home / ".local", home=home)
    [directory] = package_directories(home)
    assert str(directory.parent) == searched_directories(home)[0]
    file, _ = imported(PYTHON, tmp_path, HOME=str(home))
    assert file == directory / "__init__.py"
    run_cluster_example(PYTHON, tmp_path, HOME=str(home))


def test_another_prefix_gets_the_interpreters_scheme_and_a_note(tmp_path):
    prefix = tmp_path / "opt"
    note = cmake_install(prefix)
    [directory] = package_directories(prefix)
    assert directory.parent.relative_to(prefix) == pathlib.Path(
        f"lib/python{sys.version_info.major}.{sys.version_info.minor}/site-packages")
    assert f"does not search {directory.parent}: set PYTHONPATH={directory.parent}" in note
    assert imported(PYTHON, tmp_path, PYTHONPATH=str(directory.parent))[0].parent == directory


def test_the_debian_package_holds_the_package_where_debians_python_searches(tmp_path):
    done = subprocess.run([CPACK, "-G", "DEB", "--config", str(BUILD_DIR / "CPackConfig.cmake"),
                           "-B", str(tmp_path / "package")], capture_output=True, text=True)
    assert done.returncode == 0, done.stdout + done.stderr
    [deb] = (tmp_path / "package").glob("*.deb")
    root = tmp_path / "root"
    subprocess.run(["dpkg-deb", "-x", str(deb), str(root)], check=True)
    [directory] = package_directories(root)
    assert directory.parent == root / "usr/lib/python3/dist-packages"
    assert "/usr/lib/python3/dist-packages" in searched_directories(tmp_path)
    file, _ = imported(PYTHON, tmp_path, PYTHONPATH=str(directory.parent))
    assert file == directory / "__init__.py"


def test_pip_installs_into_a_virtual_environment_offline(tmp_path):
    venv = tmp_path / "venv"
    subprocess.run([PYTHON, "-m", "venv", "--system-site-packages", str(venv)], check=True,
                   env=clean_environment())
    python = venv / "bin" / "python"
    # The extension is taken from this build, built already: the install costs no compilation.
    done = subprocess.run(
        [str(python), "-m", "pip", "install", "--no-build-isolation", "--no-index", "--no-cache-dir",
         "--quiet", str(EXAMPLES.parent)],
        env=clean_environment(SHAPEMEASURE_BUILD_DIR=str(BUILD_DIR)),
        capture_output=True, text=True)
    assert done.returncode == 0, done.stdout + done.stderr
    [directory] = package_directories(venv)
    assert {p.name for p in directory.iterdir()} >= {"__init__.py", "__init__.pyi", "py.typed"}
    file, version = imported(python, tmp_path)
    assert file == directory / "__init__.py" and version == shapemeasure.__version__
    metadata = subprocess.run(
        [str(python), "-c", "import importlib.metadata as m; print(m.version('shapemeasure'))"],
        cwd=tmp_path, env=clean_environment(), capture_output=True, text=True, check=True)
    assert metadata.stdout.strip() == version
    run_cluster_example(python, tmp_path)
