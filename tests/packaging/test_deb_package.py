"""The Debian package: built by CPack from the install rules, checked by
lintian (informational and pedantic tags too), unpacked into a scratch root:
the binary in it answers --version, the sample is there to try, and the
manual page names where it is."""
import gzip
import os
import shutil
import subprocess
import sys
import tempfile

# Each tool this test runs, with the Debian package that brings it.
TOOLS = {"cpack": "cmake", "dpkg-deb": "dpkg", "dpkg-shlibdeps": "dpkg-dev",
         "lintian": "lintian", "readelf": "binutils"}


# A sanitizer build goes without _FORTIFY_SOURCE, which gets in the
# sanitizers' way: lintian's note of that is all it may say of such a build.
SANITIZED_TAGS = ["hardening-no-fortify-functions"]


def main(build_dir, source_dir, kind="released"):
    missing = [f"{tool} (Debian: {package})" for tool, package in TOOLS.items()
               if shutil.which(tool) is None]
    assert not missing, "not installed: " + ", ".join(missing)
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "out")
        subprocess.run(["cpack", "-G", "DEB", "-B", out], cwd=build_dir, check=True,
                       stdout=subprocess.DEVNULL)
        debs = [f for f in os.listdir(out) if f.endswith(".deb")]
        assert len(debs) == 1, debs
        deb = os.path.join(out, debs[0])

        # Every tag lintian can show, pedantic ones included, fails the test.
        suppressed = ["--suppress-tags", ",".join(SANITIZED_TAGS)] if kind == "sanitized" else []
        lintian = subprocess.run(["lintian", "-I", "--pedantic",
                                  "--fail-on", "error,warning,info,pedantic", *suppressed, deb],
                                 capture_output=True, text=True)
        assert lintian.returncode == 0, "lintian:\n" + lintian.stdout + lintian.stderr
        print("lintian:", lintian.stdout.strip() or "no tags")

        depends = subprocess.run(["dpkg-deb", "-f", deb, "Depends"], check=True,
                                 capture_output=True, text=True).stdout
        for library in ("libc6", "libncursesw6"):
            assert library in depends, f"{library} missing from Depends: {depends}"
        description = subprocess.run(["dpkg-deb", "-f", deb, "Description"], check=True,
                                     capture_output=True, text=True).stdout
        assert len(description.splitlines()) > 3, description

        root = os.path.join(scratch, "root")
        subprocess.run(["dpkg", "-x", deb, root], check=True)
        binary = os.path.join(root, "usr", "bin", "varnoset")
        version = subprocess.run([binary, "--version"], capture_output=True, text=True,
                                 stdin=subprocess.DEVNULL, cwd=scratch)
        assert version.returncode == 0, version
        assert version.stdout == "varnoset 1.01\n", version.stdout
        sections = subprocess.run(["readelf", "-S", "-W", binary], check=True,
                                  capture_output=True, text=True).stdout
        assert ".symtab" not in sections and ".debug" not in sections, "binary not stripped"

        doc = os.path.join(root, "usr", "share", "doc", "varnoset")
        with open(os.path.join(doc, "examples", "cv.cfg"), "rb") as example, \
                open(os.path.join(source_dir, "sample", "cv.cfg"), "rb") as sample:
            assert example.read() == sample.read(), "examples/cv.cfg is not the sample"
        with gzip.open(os.path.join(root, "usr", "share", "man", "man1", "varnoset.1.gz"),
                       "rt") as man:
            manual = man.read()
        assert manual.startswith(".TH VARNOSET 1")
        assert "/usr/share/doc/varnoset/examples/cv.cfg" in manual, "example's place not named"

        # Another prefix: the manual page names the example where that put it.
        staged = os.path.join(scratch, "staged")
        subprocess.run(["cmake", "--install", build_dir, "--prefix", "/opt/varnoset"],
                       check=True, stdout=subprocess.DEVNULL, env={**os.environ, "DESTDIR": staged})
        with gzip.open(os.path.join(staged, "opt", "varnoset", "share", "man", "man1",
                                    "varnoset.1.gz"), "rt") as man:
            elsewhere = man.read()
        assert "/usr/share/doc" not in elsewhere, "the package's place in another install"
        assert elsewhere == manual.replace("/usr/share/doc/varnoset/examples",
                                           "/opt/varnoset/share/doc/varnoset/examples")
        with gzip.open(os.path.join(doc, "changelog.gz"), "rt") as changelog:
            assert changelog.readline() == "varnoset (1.01) unstable; urgency=medium\n"
        # The copyright file carries the licence's own text, line for line.
        with open(os.path.join(doc, "copyright")) as f:
            copyright_lines = {line.strip() for line in f}
        with open(os.path.join(source_dir, "LICENSE")) as f:
            licence = [line.strip() for line in f if line.strip()][2:]
        assert all(line in copyright_lines for line in licence), "LICENSE text not in copyright"
    print("package ok:", debs[0], "Depends:", depends.strip())


if __name__ == "__main__":
    main(*sys.argv[1:4])
