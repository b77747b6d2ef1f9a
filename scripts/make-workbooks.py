#!/usr/bin/env python3
"""Makes the workbook fixtures of the import tests: make-workbooks.py OUTDIR [DATA.txt]

Uses Debian's python3-openpyxl (.xlsx) and python3-xlwt (.xls); the .ods files are written
with the standard library. DATA.txt (five columns per line) fills the three data workbooks
with its first 1,000 rows."""

import os
import sys
import zipfile
from xml.sax.saxutils import escape

import openpyxl
import xlwt


def xlsx(path, rows, sheets=None, active=0):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Choices"
    for r, row in enumerate(rows, start=1):
        for c, value in enumerate(row, start=1):
            if value is not None:
                ws.cell(row=r, column=c, value=value)
    for name, extra in (sheets or []):
        other = wb.create_sheet(name)
        for r, row in enumerate(extra, start=1):
            for c, value in enumerate(row, start=1):
                other.cell(row=r, column=c, value=value)
    wb.active = active
    for k, sheet in enumerate(wb.worksheets):
        sheet.sheet_view.tabSelected = k == active
    wb.save(path)


def xls(path, rows):
    wb = xlwt.Workbook()
    ws = wb.add_sheet("Choices")
    for r, row in enumerate(rows):
        for c, value in enumerate(row):
            if value is not None:
                ws.write(r, c, value)
    wb.save(path)


def ods(path, rows):
    cells = []
    for row in rows:
        out = []
        for value in row:
            if value is None:
                out.append("<table:table-cell/>")
            elif isinstance(value, str):
                out.append('<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>'
                           % escape(value))
            else:
                out.append('<table:table-cell office:value-type="float" office:value="%r"><text:p>%r</text:p>'
                           '</table:table-cell>' % (value, value))
        cells.append("<table:table-row>%s</table:table-row>" % "".join(out))
    ods_raw(path, "".join(cells))


def ods_raw(path, table):
    """An .ods whose only sheet holds the rows of the XML text table."""
    content = (
        '<?xml version="1.0" encoding="UTF-8"?>'
        '<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
        'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
        'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2">'
        '<office:body><office:spreadsheet><table:table table:name="Choices">%s</table:table>'
        '</office:spreadsheet></office:body></office:document-content>' % table)
    manifest = (
        '<?xml version="1.0" encoding="UTF-8"?>'
        '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">'
        '<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>'
        '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
        '</manifest:manifest>')
    with zipfile.ZipFile(path, "w") as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.spreadsheet")
        z.writestr("content.xml", content, compress_type=zipfile.ZIP_DEFLATED)
        z.writestr("META-INF/manifest.xml", manifest, compress_type=zipfile.ZIP_DEFLATED)


def number(text):
    value = float(text)
    return int(value) if value.is_integer() else value


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    p = lambda name: os.path.join(out, name)

    if len(sys.argv) > 2:
        with open(sys.argv[2]) as f:
            lines = [line.split() for line in f.read().splitlines()[:1000]]
        data = [[number(v) for v in line] for line in lines]
        xlsx(p("dictator.xlsx"), data)
        xls(p("dictator.xls"), data)
        ods(p("dictator.ods"), data)

    xlsx(p("a1-empty.xlsx"), [[None, 1, 2, 3, 4], [7, 1, 2, 3, 4]])
    xlsx(p("header.xlsx"), [["User", "Hold", "Pass", "Hold Max", "Pass Max"], [7, 30, 70, 100, 100]])
    xlsx(p("gap.xlsx"), [[1, 10, 20, 30, 40], [2, 5, None, 10, 10], [3, 1, 1, 1, 1]])
    xlsx(p("texts.xlsx"), [["u", "12.5", "-3", "2E-05", "1.2.3"], ["v", " 5", "abc", 7, 0.00001],
                           ["=1+1", "=B1*2", True, 12.5, 1e20]])
    xlsx(p("active.xlsx"), [[1, 1, 1, 1, 1]], sheets=[("Second", [[2, 2, 2, 2, 2], [3, 3, 3, 3, 3]])], active=1)
    xlsx(p("wide.xlsx"), [[1, 2, 3, 4, 5] + list(range(6, 16385))])
    xls(p("texts.xls"), [["u", "12.5", -3, 2e-05, 1.5], ["=x", 1, 2, 3, 4]])
    ods(p("texts.ods"), [["u", "12.5", -3, 2e-05, 1.5]])

    # Damaged and hostile files.
    with open(p("dictator.xlsx") if os.path.exists(p("dictator.xlsx")) else p("header.xlsx"), "rb") as f:
        whole = f.read()
    with open(p("truncated.xlsx"), "wb") as f:
        f.write(whole[: len(whole) // 2])
    with open(p("not-a-workbook.xlsx"), "w") as f:
        f.write("1 2 3 4 5\nthis is text, not a workbook\n")
    with open(p("not-a-workbook.xls"), "wb") as f:
        f.write(b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\0" * 600)
    # A zip bomb: one part of 200 MB of zeros.
    with zipfile.ZipFile(p("bomb.xlsx"), "w", compression=zipfile.ZIP_DEFLATED) as z:
        z.writestr("xl/workbook.xml", "<workbook/>")
        with z.open("xl/worksheets/sheet1.xml", "w") as part:
            block = b"\0" * (1 << 20)
            for _ in range(200):
                part.write(block)
    # A part whose declared size is huge although it holds little.
    with open(p("header.xlsx"), "rb") as f:
        data = bytearray(f.read())
    at = data.rfind(b"PK\x01\x02")
    data[at + 24:at + 28] = (0x7FFFFFF0).to_bytes(4, "little")
    with open(p("huge-declared.xlsx"), "wb") as f:
        f.write(data)
    # A compressed size far beyond the file, which a reader would allocate as declared.
    with open(p("header.xlsx"), "rb") as f:
        data = bytearray(f.read())
    at = data.rfind(b"PK\x01\x02")
    data[at + 20:at + 24] = (0x7FFFFFF0).to_bytes(4, "little")
    with open(p("huge-compressed.xlsx"), "wb") as f:
        f.write(data)
    # A cell repeated a billion times across, in 20 rows.
    cell = '<table:table-cell office:value-type="float" office:value="%d"/>'
    ods_raw(p("repeat-columns.ods"), "".join(
        '<table:table-row>%s<table:table-cell office:value-type="float" office:value="9" '
        'table:number-columns-repeated="1000000000"/></table:table-row>' % "".join(cell % k for k in range(1, 4))
        for _ in range(20)))
    # Rows repeated down: rows 1 and 2 are one row element, then row 3.
    ods_raw(p("repeat-rows.ods"),
            '<table:table-row table:number-rows-repeated="2">%s</table:table-row>'
            '<table:table-row>%s</table:table-row>' % ("".join(cell % k for k in (1, 2, 3, 4, 5)),
                                                       "".join(cell % k for k in (6, 7, 8, 9, 10))))
    # A character reference that is no number.
    ods_raw(p("bad-reference.ods"),
            '<table:table-row><table:table-cell office:value-type="string"><text:p>&#xq;</text:p>'
            '</table:table-cell></table:table-row>')
    # Sheets cut short inside the XML parser: an entity in an attribute, an unfinished CDATA section.
    for name, text in (("cut-entity.xlsx", b'<worksheet a="&amp'), ("cut-cdata.xlsx", b"<a><![CDATA[x"),
                       ("cut-short.xlsx", b"<a b='&#x")):
        with zipfile.ZipFile(p("header.xlsx")) as src, zipfile.ZipFile(p(name), "w", zipfile.ZIP_DEFLATED) as z:
            for item in src.infolist():
                z.writestr(item, text if item.filename == "xl/worksheets/sheet1.xml" else src.read(item.filename))
    # Deeply nested XML in the sheet.
    depth = 200000
    sheet = ('<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
             + "<a>" * depth + "</a>" * depth + "<sheetData/></worksheet>")
    with zipfile.ZipFile(p("header.xlsx")) as src, zipfile.ZipFile(p("nested.xlsx"), "w", zipfile.ZIP_DEFLATED) as z:
        for item in src.infolist():
            content = src.read(item.filename)
            if item.filename == "xl/worksheets/sheet1.xml":
                content = sheet.encode()
            z.writestr(item, content)


if __name__ == "__main__":
    main()
