"""Writes flat OpenDocument spreadsheets (.fods) and has LibreOffice convert them.

Used by the sample maker and the benchmark's corpus generator: we describe the
sheets in Python and let the office itself write the real .ods files.
"""
import os
import subprocess
import tempfile
from xml.sax.saxutils import escape

HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
 <number:date-style style:name="N1"><number:year number:style="long"/><number:text>-</number:text>
  <number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/>
 </number:date-style>
 <style:style style:name="date" style:family="table-cell" style:data-style-name="N1"/>
</office:automatic-styles>
<office:body><office:spreadsheet>
"""
TAIL = "</office:spreadsheet></office:body></office:document>\n"


class Date(str):
    """An ISO date (YYYY-MM-DD) stored as a date value."""


def _cell(value):
    if value is None or value == "":
        return "<table:table-cell/>"
    if isinstance(value, Date):
        return ('<table:table-cell table:style-name="date" office:value-type="date" office:date-value="%s">'
                "<text:p>%s</text:p></table:table-cell>" % (value, value))
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        return ('<table:table-cell office:value-type="float" office:value="%r">'
                "<text:p>%r</text:p></table:table-cell>" % (value, value))
    lines = "".join("<text:p>%s</text:p>" % escape(line) for line in str(value).split("\n"))
    return '<table:table-cell office:value-type="string">%s</table:table-cell>' % lines


def write_fods(path, sheets):
    """sheets: list of (name, rows); rows: lists of str, int, float, Date or None."""
    with open(path, "w", encoding="utf-8") as out:
        out.write(HEAD)
        for name, rows in sheets:
            out.write('<table:table table:name="%s">' % escape(name, {'"': "&quot;"}))
            if not rows:
                out.write("<table:table-row><table:table-cell/></table:table-row>")
            for row in rows:
                out.write("<table:table-row>%s</table:table-row>\n" % "".join(_cell(v) for v in row))
            out.write("</table:table>\n")
        out.write(TAIL)


def convert(fods_files, outdir, target="ods"):
    """Converts .fods files with a private headless LibreOffice (never the user's profile)."""
    with tempfile.TemporaryDirectory(prefix="orrindale-convert-") as profile:
        subprocess.run(
            ["soffice", "--headless", "--norestore", "--nologo",
             "-env:UserInstallation=file://" + profile,
             "--convert-to", target, "--outdir", outdir] + list(fods_files),
            check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for path in fods_files:
        name = os.path.splitext(os.path.basename(path))[0] + "." + target
        if not os.path.exists(os.path.join(outdir, name)):
            raise RuntimeError("LibreOffice did not write " + name)
