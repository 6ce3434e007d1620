#!/usr/bin/python3
"""Prints what a workbook holds as JSON, read with openpyxl and zipfile,
so that the report tests can compare it with what they expect."""
import json
import sys
import zipfile
import xml.dom.minidom

import openpyxl


def package(path):
    result = {"zipError": None, "badXml": [], "media": [], "sheetsInWorkbook": 0, "sheetsInContentTypes": 0}
    with zipfile.ZipFile(path) as z:
        result["zipError"] = z.testzip()
        for name in z.namelist():
            if name.endswith(".xml") or name.endswith(".rels"):
                try:
                    xml.dom.minidom.parseString(z.read(name))
                except Exception:
                    result["badXml"].append(name)
            if name.startswith("xl/media/"):
                result["media"].append(name)
        result["sheetParts"] = sorted(n for n in z.namelist() if n.startswith("xl/worksheets/sheet"))
        result["sheetsInWorkbook"] = z.read("xl/workbook.xml").decode().count("<sheet ")
        types = z.read("[Content_Types].xml").decode()
        result["sheetsInContentTypes"] = types.count("/xl/worksheets/sheet")
    return result


def widths(ws):
    # openpyxl keeps a run of equal columns under its first letter.
    result = {}
    for dim in ws.column_dimensions.values():
        if dim.width and dim.min:
            for c in range(dim.min, dim.max + 1):
                result[openpyxl.utils.get_column_letter(c)] = dim.width
    return result


def sheet(ws):
    cells = {}
    types = set()
    for row in ws.iter_rows():
        for c in row:
            if c.value is None:
                continue
            cells[c.coordinate] = c.value
            types.add(type(c.value).__name__)
    fills = {}
    for r in range(1, ws.max_row + 1):
        f = ws.cell(row=r, column=1).fill
        if f is not None and f.fill_type == "solid":
            fills[r] = str(f.fgColor.rgb)[-6:]
    return {
        "cells": cells,
        "types": sorted(types),
        "merged": sorted(str(m) for m in ws.merged_cells.ranges),
        "shaded": fills,
        "widths": widths(ws),
        "heights": {k: v.height for k, v in ws.row_dimensions.items() if v.height},
        "maxRow": ws.max_row,
    }


def main():
    path = sys.argv[1]
    wb = openpyxl.load_workbook(path)
    out = {
        "sheets": wb.sheetnames,
        "active": wb.active.title,
        "package": package(path),
        "content": {ws.title: sheet(ws) for ws in wb.worksheets},
    }
    json.dump(out, sys.stdout, ensure_ascii=False)


main()
