"""Shared set-up of the Python tests: the build whose module and program are
tested, and the documents they are compared on.

    /usr/bin/python3 -m pytest tests/python [--build-dir build/release]

The package is imported from the build tree (BUILD/python), ahead of any
installed copy, and subprocesses get it through PYTHONPATH. A test that needs
a PostgreSQL server gets one the session starts for itself (initdb into a
temporary directory, as the postgres user, on a Unix socket in that
directory only).
"""

import atexit
import concurrent.futures
import contextlib
import glob
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GOLDEN = os.path.join(ROOT, "tests", "golden")


def pytest_addoption(parser):
    parser.addoption("--build-dir", default=os.path.join(ROOT, "build", "release"),
                     help="build tree with the program and the Python package")


def pytest_configure(config):
    build = os.path.abspath(config.getoption("--build-dir"))
    package_dir = os.path.join(build, "python")
    if not os.path.isfile(os.path.join(package_dir, "quorbel_markdown", "__init__.py")):
        raise pytest.UsageError("no Python package in %s; build first" % package_dir)
    sys.path.insert(0, package_dir)
    os.environ["PYTHONPATH"] = package_dir
    # The clusters the tests start, and the re-render runs they start, get
    # a minute or two to connect: on a machine busy with other builds, two
    # worker processes can take longer than Dask's default 30 s to come up.
    os.environ.setdefault("DASK_DISTRIBUTED__COMM__TIMEOUTS__CONNECT", "120s")
    os.environ.setdefault("DASK_DISTRIBUTED__COMM__TIMEOUTS__TCP", "120s")
    config.quorbel_build = build


@pytest.fixture(scope="session")
def build_dir(pytestconfig):
    return pytestconfig.quorbel_build


@pytest.fixture(scope="session")
def program(build_dir):
    path = os.path.join(build_dir, "quorbel_markdown")
    assert os.access(path, os.X_OK), path
    return path


def run_program(program, document: bytes) -> bytes:
    proc = subprocess.run([program], input=document, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, check=True)
    assert proc.stderr == b""
    return proc.stdout


@pytest.fixture(scope="session")
def program_output(program):
    """The program's bytes for each of many documents, run a few at a time."""
    def outputs(documents):
        unique = list(dict.fromkeys(documents))
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            found = dict(zip(unique, pool.map(lambda d: run_program(program, d), unique)))
        return [found[d] for d in documents]
    return outputs


def golden_documents():
    return sorted(glob.glob(os.path.join(GOLDEN, "*.md")))


def real_documents(limit=400, largest=256 << 10):
    """Markdown written by people: this repository's own and the
    documentation of the installed packages; whatever the machine holds."""
    paths = [os.path.join(ROOT, name) for name in ("README.md",)]
    paths += sorted(glob.glob(os.path.join(ROOT, "*", "README.md")))
    paths += sorted(glob.glob(os.path.join(ROOT, "*", "*", "README.md")))
    paths += sorted(glob.glob("/usr/share/doc/**/*.md", recursive=True))
    found = []
    for path in paths:
        if "node_modules" in path or not os.path.isfile(path):
            continue
        if os.path.getsize(path) <= largest:
            with open(path, "rb") as f:
                found.append(f.read())
        if len(found) == limit:
            break
    return found


def posts_from(documents, count):
    """`count` posts cut from `documents`: whole documents, and runs of a few
    paragraphs, taken in turn until there are enough."""
    pieces = []
    for doc in documents:
        pieces.append(doc)
        paragraphs = doc.split(b"\n\n")
        for i in range(0, len(paragraphs), 3):
            pieces.append(b"\n\n".join(paragraphs[i:i + 3]))
    if len(pieces) >= count:
        return [pieces[i * len(pieces) // count] for i in range(count)]
    return [pieces[i % len(pieces)] for i in range(count)]


@pytest.fixture(scope="module")
def scheduler():
    """A cluster of two worker processes that a module's runs share through
    --scheduler, started outside their process groups, so that a signal sent
    to a run reaches its client alone."""
    from distributed import LocalCluster
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                      dashboard_address=None,
                      scheduler_kwargs={"dashboard_address": ":0"}) as cluster:
        yield cluster.scheduler_address


def _postgres_binary(name):
    found = sorted(glob.glob("/usr/lib/postgresql/*/bin/" + name))
    return found[-1] if found else shutil.which(name)


class PostgresServer:
    """A throwaway server; stopped by stop(), by the fixture's finalizer, and
    at exit, whichever comes first."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="quorbel-pg-")
        self.proc = None
        as_root = os.geteuid() == 0
        # The server refuses to run as root: it runs as the postgres user.
        self.user = "postgres" if as_root else None
        if as_root:
            entry = pwd.getpwnam("postgres")
            os.chown(self.dir, entry.pw_uid, entry.pw_gid)
        data = os.path.join(self.dir, "data")
        initdb, postgres = _postgres_binary("initdb"), _postgres_binary("postgres")
        assert initdb and postgres, "PostgreSQL is missing: run scripts/setup"
        subprocess.run([initdb, "-D", data, "-U", "postgres", "--auth=trust", "-E", "UTF8",
                        "--locale=C", "--no-sync"], user=self.user, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, cwd=self.dir)
        self.proc = subprocess.Popen(
            [postgres, "-D", data, "-c", "listen_addresses=", "-c",
             "unix_socket_directories=" + self.dir, "-c", "fsync=off",
             "-c", "synchronous_commit=off", "-c", "full_page_writes=off"],
            user=self.user, cwd=self.dir, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)
        atexit.register(self.stop)
        self.url = "postgresql:///postgres?host=%s&user=postgres" % self.dir
        deadline = time.monotonic() + 60
        import psycopg2
        while True:
            try:
                psycopg2.connect(self.url).close()
                break
            except psycopg2.OperationalError:
                if self.proc.poll() is not None or time.monotonic() > deadline:
                    self.stop()
                    raise RuntimeError("the test's PostgreSQL server did not start")
                time.sleep(0.05)

    def stop(self):
        if self.proc is not None and self.proc.poll() is None:
            # An immediate shutdown (its data is thrown away); the whole
            # group killed if it does not come.
            with contextlib.suppress(ProcessLookupError):
                os.kill(self.proc.pid, signal.SIGQUIT)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                with contextlib.suppress(ProcessLookupError):
                    os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


@pytest.fixture(scope="session")
def postgres(request):
    server = PostgresServer()
    request.addfinalizer(server.stop)
    return server
