"""The package's face: every public function has the signature its stub declares, the version is
the project's, and the examples of the docstrings hold."""

import ast
import doctest
import inspect
import re

import shapemeasure
from support import EXAMPLES

SOURCE = EXAMPLES.parent
STUB = SOURCE / "python" / "shapemeasure" / "__init__.pyi"


def stub_definitions():
    """{name: the ast node} of the stub's functions, classes and annotated names."""
    definitions = {}
    for node in ast.parse(STUB.read_text()).body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            definitions[node.name] = node
        elif isinstance(node, ast.AnnAssign):
            definitions[node.target.id] = node
    return definitions


def stub_parameters(function):
    """[(name, default or inspect.Parameter.empty)] of a stub's function."""
    arguments = function.args
    defaults = [inspect.Parameter.empty] * (len(arguments.args) - len(arguments.defaults))
    defaults += [ast.literal_eval(d) for d in arguments.defaults]
    return [(a.arg, d) for a, d in zip(arguments.args, defaults)]


def test_the_stub_declares_every_public_name_with_the_runtime_signature_and_fields():
    stub = stub_definitions()
    assert set(stub) == {*shapemeasure.__all__, "__version__"}
    for name in shapemeasure.__all__:
        runtime = getattr(shapemeasure, name)
        assert runtime.__module__ == "shapemeasure", name
        if isinstance(stub[name], ast.ClassDef):
            fields = [f.target.id for f in stub[name].body if isinstance(f, ast.AnnAssign)]
            assert list(runtime._fields) == fields, name
        else:
            parameters = inspect.signature(runtime).parameters.values()
            assert all(p.kind == p.POSITIONAL_OR_KEYWORD for p in parameters), name
            assert [(p.name, p.default) for p in parameters] == stub_parameters(stub[name]), name


def test_the_version_is_the_projects():
    project = re.search(r"project\(shapemeasure VERSION (\S+)", (SOURCE / "CMakeLists.txt")
                        .read_text()).group(1)
    assert shapemeasure.__version__ == project


def test_every_public_name_has_examples_and_they_hold(monkeypatch):
    monkeypatch.chdir(SOURCE)  # the examples read examples/*
    finder = doctest.DocTestFinder()
    tests = [t for t in finder.find(shapemeasure) if t.examples]
    assert {t.name for t in tests} == {f"shapemeasure.{name}" for name in shapemeasure.__all__}
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
    for test in tests:
        runner.run(test)
    assert runner.summarize(verbose=False).failed == 0
