#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into corpus/<target>/: the cases the unit
tests read (byte order marks, UTF-16, "sep=" lines, quotes, stray bytes, escape
lookalikes, long fields). Run again after adding a case; libFuzzer grows its own copy."""
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


TEXT = "café,€ “q”\nid,name\n1,Müller\n"
TEXTS = {
    "ascii": b"id,name,amount\n1,apple,1.50\n2,pear,2.25\n",
    "crlf": b"a;b;c\r\n1;2,5;x\r\n3;4,25;y\r\n",
    "cr": b"a\rb\r\"c\rd\r",
    "tabs": b"a\tb\tc\n1\t2\t3\n",
    "pipes": b"a|b|c\n1|2|3\n",
    "sep-line": b"sep=;\na;b\n1;2\n",
    "sep-line-tab": b"sep=\t\r\na\tb\r\n",
    "quotes": b'a,"b,c","d""e"\n"multi\nline",x\n',
    "unclosed-quote": b'id,text\n1,"open\n2,plain\n3,plain\n',
    "closed-lines-later": b'sep=,\na,"b\nc,d\ne,5" screen\n',
    "utf8-bom": b"\xef\xbb\xbf" + TEXT.encode(),
    "two-marks": b"\xef\xbb\xbf\xef\xbb\xbfa,b\n",
    "utf16le-bom": b"\xff\xfe" + TEXT.encode("utf-16-le"),
    "utf16be-bom": b"\xfe\xff" + TEXT.encode("utf-16-be"),
    "utf16le": TEXT.encode("utf-16-le"),
    "utf16be": TEXT.encode("utf-16-be"),
    "utf16-odd": b"\xff\xfea\x00,\x00b\x00\n",
    "windows-1252": b"caf\xe9,\x80 \x93q\x94\n1,M\xfcller\n",
    "stray-bytes": "id,name\n1,Müller\n".encode() + b"3,M\xfcller\n4,\xe6\x97\n5,\xc0\xaf\xed\xa0\x80\n",
    "escape-lookalikes": b"a,_x0041_,_x005F_x000D_,_X1_\n",
    "long-field": b"a,\"" + b"x" * 3000 + b"\"\nb,c\n",
    "empty-rows": b"a\n\n\n,,\nb\n\n\n",
    "nul": b"a,b\x00c\n",
    "decimal-commas": b"x;y\n1,5;2,25\n0,5;1.500\n",
    "spaces": b" a , b \n  c  ,d\n",
    "no-line-end": b"a,b",
    "utf32": b"\xff\xfe\x00\x00a\x00\x00\x00",
    "zip-name": b"PK\x03\x04rest",
}
for name, data in TEXTS.items():
    write("fuzz_textinput", name, data)
# The .tsv name is given to inputs whose size leaves 3 divided by 4.
tsv = b"a\tb,c\n1\t2,5\n"
write("fuzz_textinput", "tsv", tsv + b"\n" * ((3 - len(tsv)) % 4))

# The CSV reader and the typed rules: a first byte choosing the separator (and for the
# reader whether every field is quoted; for the types where the rows are cut).
for name, data in TEXTS.items():
    if name.startswith("utf16") or name == "utf32":
        continue
    write("fuzz_csvreader", name, bytes([0]) + data)
    write("fuzz_csvreader", name + "-quoted", bytes([4]) + data)
TYPED = {
    "numbers": b"117,00117,007,0.5,1.50,+5,-12.25,-0,1e5,123456789012345,1234567890123456\n",
    "texts": b"1.,\" 42 \",\"1,234\",=1+1,@SUM(A1),+A1,-x,10%\n",
    "dates": b"2024-03-01,1900-03-01,1900-02-28,1899-12-31,2023-02-29,2024-03-01 13:45\n"
             b"2024-03-01T06:00:00,13:45:00,06:00,25:00,01/03/2024\n",
    "booleans": b"TRUE,false,True,FALSE\n",
    "long-decimals": b"3.14159265358979323846,0.000000000000001,99999999999999.9\n",
}
for name, data in TYPED.items():
    write("fuzz_csvtypes", name, bytes([0]) + data)
write("fuzz_csvtypes", "semicolons", bytes([1 + 8]) + b"x;y\n1,5;2,25\n0,5;1.500\n1.234;1,500\n")
write("fuzz_csvtypes", "points-both-ways", bytes([2]) + b"1.500\t2.25\n0.500\t1.5\n")
write("fuzz_csvtypes", "pipes", bytes([3]) + b"1.500|7\n1,500|2024-03-01\n")

# The writers and the report read their input as a FuzzedDataProvider: strings from the
# front, choices from the back. Seeds of texts that matter, and varied choices.
rng = random.Random(47)
SEEDS = [b"_x0041_ a  b\tc\r\nd", "日本 😀 é".encode(), b"<&>\"'", b" lead and trail ",
         b"\x00\x01\x1f\xff\xfe", b"x" * 300, b"=cmd,\"q\"\r\n"]
for index, text in enumerate(SEEDS):
    for variant in range(3):
        tail = bytes(rng.randrange(256) for _ in range(24))
        write("fuzz_resultfiles", f"seed-{index}-{variant}", text + b"\\" + text + tail)
        write("fuzz_report", f"seed-{index}-{variant}", text + b"\\" + text + b"\\" + text + tail)
