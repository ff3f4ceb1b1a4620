"""The documented install command puts a working package into a prefix."""

import glob
import os
import subprocess
import sys


def test_install_puts_a_working_package_into_the_prefix(build_dir, tmp_path):
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", build_dir, "--component", "python",
                    "--prefix", str(prefix)], check=True, stdout=subprocess.DEVNULL)
    found = glob.glob(str(prefix / "lib" / "python3*" / "*-packages" / "quorbel_markdown"))
    assert len(found) == 1, found
    package = found[0]
    names = set(os.listdir(package))
    assert {"__init__.py", "rerender.py", "_core.pyi", "py.typed"} <= names
    assert any(n.startswith("_core.") and n.endswith(".so") for n in names)

    # Only the installed copy is on the path: no build tree, no source tree.
    env = dict(os.environ, PYTHONPATH=os.path.dirname(package))
    code = ("import quorbel_markdown as q; print(q.__file__); "
            "print(q.render(b'*x* -- y').decode())")
    proc = subprocess.run([sys.executable, "-c", code], cwd=str(tmp_path), env=env,
                          check=True, stdout=subprocess.PIPE, text=True)
    where, html = proc.stdout.split("\n", 1)
    assert where == os.path.join(package, "__init__.py")
    assert html == "<p><em>x</em> \u2013 y</p>\n\n"
