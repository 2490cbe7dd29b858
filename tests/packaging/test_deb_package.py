"""The Debian package: built by CPack from the install rules, unpacked into a
scratch root, and the binary in it answers --version."""
import os
import subprocess
import sys
import tempfile


def main(build_dir):
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "out")
        subprocess.run(["cpack", "-G", "DEB", "-B", out], cwd=build_dir, check=True,
                       stdout=subprocess.DEVNULL)
        debs = [f for f in os.listdir(out) if f.endswith(".deb")]
        assert len(debs) == 1, debs
        deb = os.path.join(out, debs[0])
        depends = subprocess.run(["dpkg-deb", "-f", deb, "Depends"], check=True,
                                 capture_output=True, text=True).stdout
        for library in ("libc6", "libncursesw6"):
            assert library in depends, f"{library} missing from Depends: {depends}"
        root = os.path.join(scratch, "root")
        subprocess.run(["dpkg", "-x", deb, root], check=True)
        binary = os.path.join(root, "usr", "bin", "varnoset")
        version = subprocess.run([binary, "--version"], capture_output=True, text=True,
                                 stdin=subprocess.DEVNULL, cwd=scratch)
        assert version.returncode == 0, version
        assert version.stdout == "varnoset 1.01\n", version.stdout
        man = os.path.join(root, "usr", "share", "man", "man1")
        assert any(f.startswith("varnoset.1") for f in os.listdir(man)), os.listdir(man)
    print("package ok:", debs[0], "Depends:", depends.strip())


if __name__ == "__main__":
    main(sys.argv[1])
