"""Writes zip files as Python's zipfile module makes them, each one way of writing a zip, into the folder given.

The storage tests read each with the project's own reader of zip records and with libzip, and compare."""

import io
import os
import shutil
import subprocess
import sys
import warnings
import zipfile

TEXT = b"".join(b"line %d of a text that packs well\n" % i for i in range(2000))


class Unseekable(io.RawIOBase):
    """A stream that cannot go back, as a pipe: zipfile then follows each entry's bytes by a data descriptor."""

    def __init__(self, out):
        self.out = out

    def writable(self):
        return True

    def write(self, data):
        return self.out.write(data)

    def seek(self, *args):
        raise OSError("unseekable")


class RawNamed(zipfile.ZipInfo):
    """An entry whose name stands as the bytes given, such as CP437 without the flag of UTF-8."""

    __slots__ = ("raw",)

    def __init__(self, name, raw):
        super().__init__(name)
        self.raw = raw

    def _encodeFilenameFlags(self):
        return self.raw, self.flag_bits


def write(folder, name, fill, **options):
    with zipfile.ZipFile(os.path.join(folder, name), "w", **options) as archive:
        fill(archive)


def main(folder):
    warnings.simplefilter("ignore")  # of duplicate names
    write(folder, "stored.zip", lambda z: [z.writestr("a.txt", TEXT), z.writestr("b/c.txt", b"")])
    write(folder, "deflated.zip", lambda z: [z.writestr("a.txt", TEXT), z.writestr("b.bin", os.urandom(5000))],
          compression=zipfile.ZIP_DEFLATED)
    write(folder, "bzip2.zip", lambda z: z.writestr("a.txt", TEXT), compression=zipfile.ZIP_BZIP2)
    write(folder, "lzma.zip", lambda z: z.writestr("a.txt", TEXT), compression=zipfile.ZIP_LZMA)
    write(folder, "empty.zip", lambda z: None)
    write(folder, "folders.zip", lambda z: [z.mkdir("top"), z.mkdir("top/inner"), z.writestr("top/inner/x", b"x")])

    def commented(z):
        z.comment = b"an archive's comment"
        info = zipfile.ZipInfo("noted.txt")
        info.comment = b"an entry's comment"
        info.extra = b"\x55\x54\x05\x00\x01\x00\x00\x00\x00"
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, TEXT)

    write(folder, "comments and extra fields.zip", commented, compression=zipfile.ZIP_DEFLATED)

    def forced_zip64(z):
        with z.open("large in name only", "w", force_zip64=True) as entry:
            entry.write(TEXT)
        z.writestr("small", b"small")

    write(folder, "zip64 local headers.zip", forced_zip64, compression=zipfile.ZIP_DEFLATED)

    for name, compression in (("descriptors stored.zip", zipfile.ZIP_STORED),
                              ("descriptors deflated.zip", zipfile.ZIP_DEFLATED)):
        with open(os.path.join(folder, name), "wb") as out:
            with zipfile.ZipFile(Unseekable(out), "w", compression=compression) as archive:
                archive.writestr("a.txt", TEXT)
                archive.writestr("b.txt", b"second")

    write(folder, "names in UTF-8.zip", lambda z: [z.writestr("Übersicht.txt", b"u"), z.writestr("日本.txt", b"j")])
    write(folder, "names in CP437.zip",
          lambda z: z.writestr(RawNamed("Übersicht.txt", b"\x9abersicht.txt"), b"c"))
    write(folder, "one name twice.zip", lambda z: [z.writestr("Notes", b"one"), z.writestr("Notes", b"two")])
    write(folder, "CP437 beside UTF-8.zip",
          lambda z: [z.writestr(RawNamed("Übersicht", b"\x9abersicht"), b"cp437"), z.writestr("Übersicht", b"utf8")])

    # A plain end record counts up to 65,535 entries, which zipfile writes without the records of zip64; one more
    # needs them.
    for count in (65535, 65536):
        write(folder, "%d entries.zip" % count,
              lambda z, count=count: [z.writestr("e%d" % i, b"") for i in range(count)])

    # A zip appended to another file, as a program that unpacks itself carries one: the offsets count from the start.
    path = os.path.join(folder, "after other bytes.zip")
    with open(path, "wb") as out:
        out.write(b"#!/bin/sh\nexit 0\n" + bytes(1000))
    with zipfile.ZipFile(path, "a", compression=zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("a.txt", TEXT)

    write_by_zip_tool(folder)


def write_by_zip_tool(folder):
    """The same with the zip tool, which the checks install: its files are named "zip ..."."""
    sources = os.path.join(folder, "sources")
    os.makedirs(os.path.join(sources, "inner"), exist_ok=True)
    with open(os.path.join(sources, "a.txt"), "wb") as out:
        out.write(TEXT)
    with open(os.path.join(sources, "inner", "b.bin"), "wb") as out:
        out.write(os.urandom(5000))

    def zip_tool(*arguments, stdin=None, stdout=None):
        subprocess.run(["zip", "-q", *arguments], cwd=sources, check=True, input=stdin, stdout=stdout)

    zip_tool("-0", "-r", os.path.join(folder, "zip stored.zip"), ".")
    zip_tool("-9", "-r", os.path.join(folder, "zip deflated.zip"), ".")
    zip_tool("-fz", os.path.join(folder, "zip forced zip64.zip"), "a.txt")
    zip_tool("-P", "secret", os.path.join(folder, "zip encrypted.zip"), "a.txt")
    zip_tool("-z", os.path.join(folder, "zip comment.zip"), "a.txt", stdin=b"a comment\n")
    # To a pipe, each entry's sizes follow its bytes.
    with open(os.path.join(folder, "zip to a pipe.zip"), "wb") as out:
        zip_tool("-", "a.txt", "inner/b.bin", stdout=out)
    # After the bytes of a program that unpacks it, with the offsets set to count from the file's start.
    adjusted = os.path.join(folder, "zip adjusted after other bytes.zip")
    with open(adjusted, "wb") as out:
        out.write(b"#!/bin/sh\nexit 0\n" + bytes(1000))
        with open(os.path.join(folder, "zip deflated.zip"), "rb") as zipped:
            out.write(zipped.read())
    zip_tool("-A", adjusted)
    shutil.rmtree(sources)


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))
