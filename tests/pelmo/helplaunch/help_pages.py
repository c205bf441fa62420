"""Reads the pages of the built help collection (pelmo.qch, the SQLite file Qt's help engine
reads, its pages stored as qCompress data: a 4-byte big-endian length, then zlib) and checks
that each is the HTML of its Markdown source, not the Markdown text itself.
Usage: python3 help_pages.py <pelmo.qch>"""
import contextlib
import sqlite3
import sys
import zlib


def pages(collection: str) -> dict:
    with contextlib.closing(sqlite3.connect(f"file:{collection}?mode=ro", uri=True)) as database:
        rows = database.execute(
            "SELECT FileNameTable.Name, FileDataTable.Data FROM FileNameTable "
            "JOIN FileDataTable ON FileNameTable.FileId = FileDataTable.Id "
            "WHERE FileDataTable.Data IS NOT NULL").fetchall()
    return {name: zlib.decompress(data[4:]).decode("utf-8") for name, data in rows}


def check(name: str, text: str, expected: list) -> list:
    faults = []
    if "`" in text:
        faults.append(f"{name}: a Markdown back-quote is left")
    if any(line.startswith("# ") for line in text.splitlines()):
        faults.append(f"{name}: a Markdown heading line is left")
    return faults + [f"{name}: no {piece!r}" for piece in expected if piece not in text]


def main() -> int:
    found = pages(sys.argv[1])
    expected = {
        "index.html": ["<title>Pelmo</title>", "<h1>Pelmo</h1>", "<h2>The programs</h2>",
                       "<th>Task</th>", "<td><code>guinfit</code></td>",
                       "<pre><code>bash tools/run-example.sh\n</code></pre>",
                       "<code>docs/routines.md</code>"],
        "routines.html": ["<h1>Routines of libpelmo</h1>", "<td><code>a01aneba</code></td>",
                          "<td>The empty routine a01dum passes x and |mod(x, 2)| to.</td>"],
        "examples.html": ["<h1>Example data</h1>", "<code>conalbumin_sans.dat</code>"],
    }
    faults = [f"{name}: not in the collection" for name in expected if name not in found]
    for name, pieces in expected.items():
        if name in found:
            faults += check(name, found[name], pieces)
    print("\n".join(faults) or "every page is HTML made from its Markdown")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
