"""Runs, as the user nobody, the tests that permission bits decide: the whole
unit suite and every end-to-end script with a test that cannot apply to root.
Root (as CI runs) writes into read-only directories, so those tests skip there;
here they run. A non-root run has already run them and skips this.

    unprivileged.py SOURCE_DIR UNIT_TEST_BINARY PROGRAM

nobody may not reach the build or the source tree (a clone under /root), so
the binaries and the files the tests read are copied into a scratch directory
that nobody owns."""
import os
import pwd
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77  # ctest's SKIP_RETURN_CODE for this test
# What the unit tests read from the source tree (see sourceDir()).
SOURCE_PARTS = ["tests/fixtures", "tests/fuzz_regressions", "fuzz/corpus", "sample/cv.cfg",
                "doc/varnoset.1"]


def copy_into(source, target):
    os.makedirs(os.path.dirname(target), exist_ok=True)
    if os.path.isdir(source):
        shutil.copytree(source, target)
    else:
        shutil.copy2(source, target)


def root_only_scripts(e2e_dir):
    """The end-to-end scripts that skip something for root."""
    scripts = []
    for name in sorted(os.listdir(e2e_dir)):
        if name.startswith("test_") and name.endswith(".py"):
            with open(os.path.join(e2e_dir, name)) as f:
                if "os.geteuid() == 0" in f.read():
                    scripts.append(name)
    return scripts


def unexpected_skips(output):
    """The skips that are for want of privilege: as nobody, every test that
    skipped because it ran as root must run. Others say why they cannot apply
    anywhere in this build (a capability nobody lacks too, a sanitizer's
    allocator) and stand; a missing tool fails rather than skips."""
    lines = output.splitlines()
    skips = []
    for i, line in enumerate(lines):
        if re.search(r"\bskipped\b", line, re.IGNORECASE) and "[  SKIPPED ]" not in line:
            reason = line + (lines[i + 1] if i + 1 < len(lines) else "")
            if re.search(r"\broot\b", reason):
                skips.append(line)
    return skips


def main(source_dir, unit_tests, program):
    if os.geteuid() != 0:
        print("not root: the permission tests ran as this user in the main suite")
        return SKIP
    setpriv = shutil.which("setpriv")
    assert setpriv, "setpriv is not installed (Debian: util-linux)"
    nobody = pwd.getpwnam("nobody")
    scratch = tempfile.mkdtemp(prefix="varnoset-unprivileged-")
    try:
        src = os.path.join(scratch, "src")
        for part in SOURCE_PARTS:
            copy_into(os.path.join(source_dir, part), os.path.join(src, part))
        e2e = os.path.join(source_dir, "tests", "e2e")
        shutil.copytree(e2e, os.path.join(src, "tests", "e2e"),
                        ignore=shutil.ignore_patterns("__pycache__"))
        bin_dir = os.path.join(scratch, "bin")
        for binary in (unit_tests, program):
            copy_into(binary, os.path.join(bin_dir, os.path.basename(binary)))
        os.mkdir(os.path.join(scratch, "tmp"))
        for parent, dirs, files in os.walk(scratch):
            for name in [parent] + [os.path.join(parent, n) for n in dirs + files]:
                os.lchown(name, nobody.pw_uid, nobody.pw_gid)

        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": scratch,
            "TMPDIR": os.path.join(scratch, "tmp"),
            "LC_ALL": "C.UTF-8",
            "VARNOSET_TEST_SOURCE_DIR": src,
        }
        as_nobody = [setpriv, f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}",
                     "--clear-groups", "--"]
        reach = subprocess.run(as_nobody + ["test", "-x", os.path.join(bin_dir, "varnoset")],
                               env=env)
        assert reach.returncode == 0, f"nobody cannot reach {scratch}: is its parent searchable?"

        runs = [("unit tests", [os.path.join(bin_dir, os.path.basename(unit_tests))])]
        for script in root_only_scripts(e2e):
            runs.append((script, [sys.executable, os.path.join(src, "tests", "e2e", script),
                                  os.path.join(bin_dir, os.path.basename(program)),
                                  os.path.join(src, "sample", "cv.cfg")]))
        failed = []
        for what, command in runs:
            result = subprocess.run(as_nobody + command, env=env, cwd=scratch,
                                    stdin=subprocess.DEVNULL, capture_output=True, text=True)
            output = result.stdout + result.stderr
            skipped = unexpected_skips(output)
            print(f"{what} as nobody: status {result.returncode}, {len(skipped)} skipped")
            if result.returncode != 0 or skipped:
                failed.append(what)
                print(output)
        assert not failed, "failed as nobody: " + ", ".join(failed)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
