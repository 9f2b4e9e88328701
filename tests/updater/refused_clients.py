"""Client folders that tools/publish_patch.py must refuse, one of each kind, with the line it
prints and what a launcher does with the same client when it is published anyway: the table that
publish_test.py runs through the publisher and refused_client_test.py (tests/e2e) through the real
launcher under Wine, so that both show the same verdict for the same folder.

Each case lays out its folder with `make(folder, version)` on top of `base_client` (a complete
client) and names:
  line      the publisher's refusal line (a compiled pattern where it holds a number that depends
            on the build of the archive); `also` a second line where the client breaks two rules
  launcher  what the launcher does with the published client:
              ("left-out", NAME)      installs the client without NAME
              ("installed-as", NAME)  installs an entry under another name, NAME
              ("refused", None)       installs nothing and keeps the installed client
              ("incomplete", None)    refuses the staged client: "staged client incomplete"
              ("lifted", NAME)        lifts dist/ to the top: NAME ends up at the top
              ("whole-archive", None) refuses the file list and fetches the whole archive
              ("version", N)          installs a client whose version.txt names N
"""
import os
import re


def base_client(version):
    """name -> bytes of a small complete client."""
    return {
        "index.html": b"<html><head></head>client %d</html>" % version,
        "main-1.js": b"let a = 1;\n" * 500,
        "app_bg.wasm": b"\0asm\1\0\0\0" + bytes(range(256)) * 4,
        "shell.js": b"shell",
        "B.txt": b"upper case sorts first",
        "img/empty.txt": b"",
    }


def lay_out(folder, files):
    for name, data in files.items():
        path = folder / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)


def add(files):
    return lambda folder, version: lay_out(folder, files)


def move(source, target):
    def make(folder, version):
        (folder / target).parent.mkdir(parents=True, exist_ok=True)
        os.rename(folder / source, folder / target)
    return make


def nested_dist(folder, version):
    (folder / "dist").mkdir()
    for entry in list(folder.iterdir()):
        if entry.name != "dist":
            os.rename(entry, folder / "dist" / entry.name)


def big_entry(folder, version):
    with open(folder / "big.bin", "wb") as f:
        f.truncate((256 << 20) + 1)


def many_entries(folder, version):
    """65536 entries with version.txt, one more than an archive the launcher reads may hold."""
    for i in range(256):
        part = folder / "many" / ("%02x" % i)
        part.mkdir(parents=True)
        for j in range(256 if i else 256 - len(base_client(version)) - 1):
            (part / ("%02x" % j)).write_bytes(b"")


LONG_NAME = "/".join(c * 200 for c in "abcd") + "/" + "e" * (1025 - 4 * 201)


def long_name(folder, version):
    """A file whose name is one byte longer than a file list takes."""
    (folder / LONG_NAME).parent.mkdir(parents=True)
    (folder / LONG_NAME).write_bytes(b"long")


NAME_RULE = "a name Windows opens as another file or a device (the launcher leaves it out)"
NO_WINDOWS_NAME = "a name no Windows file can have (the launcher refuses the archive)"
INCOMPLETE = ("no .wasm module or no script besides shell.js, gpu-diagnostics.js and "
              "asset-metrics.js beside it at the top (the launcher refuses an incomplete client)")
CLASH = "(the launcher installs nothing)"

CASES = [
    {"kind": "device name", "make": add({"aux.js": b"x"}),
     "line": "aux.js: " + NAME_RULE, "launcher": ("left-out", "aux.js")},
    {"kind": "device name in a folder with an extension", "make": add({"img/com1.png.txt": b"x"}),
     "line": "img/com1.png.txt: " + NAME_RULE, "launcher": ("left-out", "img/com1.png.txt")},
    {"kind": "trailing dot", "make": add({"notes.": b"x"}),
     "line": "notes.: " + NAME_RULE, "launcher": ("left-out", "notes.")},
    {"kind": "trailing space in a folder", "make": add({"img /a.png": b"x"}),
     "line": "img /a.png: " + NAME_RULE, "launcher": ("left-out", "img /a.png")},
    {"kind": "question mark", "make": add({"img/what?.png": b"x"}),
     "line": "img/what?.png: " + NO_WINDOWS_NAME, "launcher": ("refused", None)},
    {"kind": "colon", "make": add({"a:b.txt": b"x"}),
     "line": "a:b.txt: " + NO_WINDOWS_NAME, "launcher": ("refused", None)},
    {"kind": "control character", "make": add({"tab\tname.txt": b"x"}),
     "line": "tab\tname.txt: " + NO_WINDOWS_NAME, "launcher": ("refused", None)},
    {"kind": "angle bracket, quote, bar and star", "make": add({"<\"|*>.txt": b"x"}),
     "line": "<\"|*>.txt: " + NO_WINDOWS_NAME, "launcher": ("refused", None)},
    {"kind": "dot segment", "make": add({"...": b"x"}),
     "line": "...: " + NAME_RULE, "launcher": ("left-out", "...")},
    {"kind": "backslash", "make": add({"img\\a.png": b"x"}),
     "line": "img\\a.png: the launcher installs it as img/a.png",
     "launcher": ("installed-as", "img/a.png")},
    {"kind": "case clash", "make": add({"b.txt": b"lower"}),
     "line": "b.txt: one file on Windows with B.txt " + CLASH, "launcher": ("refused", None)},
    {"kind": "case clash beyond ASCII", "make": add({"\u0416.txt": b"A", "\u0436.txt": b"a"}),
     "line": "\u0436.txt: one file on Windows with \u0416.txt " + CLASH,
     "launcher": ("refused", None)},
    {"kind": "file where a folder must be", "make": add({"Img": b"file"}),
     "line": "Img: a file where img/empty.txt needs a folder of that name on Windows " + CLASH,
     "launcher": ("refused", None)},
    {"kind": "entry over 256 MiB", "make": big_entry,
     "line": "big.bin: 268435457 bytes, above the 268435456 an entry may hold (the launcher "
             "refuses the archive)", "launcher": ("refused", None)},
    {"kind": "module in a sub-folder", "make": move("app_bg.wasm", "pkg/app_bg.wasm"),
     "line": "%d.zip: " + INCOMPLETE, "launcher": ("incomplete", None)},
    {"kind": "main script in a sub-folder", "make": move("main-1.js", "js/main-1.js"),
     "line": "%d.zip: " + INCOMPLETE, "launcher": ("incomplete", None)},
    {"kind": "nested dist", "make": nested_dist,
     "line": "dist/index.html: with no index.html at the top the launcher lifts dist/ to the top "
             "and installs the client differently (publish the dist folder itself)",
     "launcher": ("lifted", "main-1.js")},
    {"kind": "version.txt of another version", "make": add({"version.txt": b"7\n"}),
     "line": "version.txt: names version 7, not %d (a launcher with signing keys refuses the "
             "archive)", "launcher": ("version", 7)},
    {"kind": "more entries than an archive may hold", "make": many_entries,
     "line": "%d.zip: the launcher cannot read this archive's directory (more than 65535 "
             "entries, or 4 GiB or more)",
     "launcher": ("refused", None)},
    {"kind": "a name longer than the file list takes", "make": long_name,
     "line": "%s: a name of 1025 bytes; the file list takes names of at most 1024 (the launcher "
             "fetches the whole archive instead)" % LONG_NAME,
     "launcher": ("whole-archive", None)},
]


def expected_lines(case, version):
    """The case's refusal lines for that version: strings, or compiled patterns."""
    lines = []
    for line in [case["line"]] + ([case["also"]] if "also" in case else []):
        if isinstance(line, str):
            lines.append(line % version if "%d" in line else line)
        else:
            lines.append(re.compile(line.pattern.replace("%d", str(version))))
    return lines
