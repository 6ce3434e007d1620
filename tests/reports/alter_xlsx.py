"""Writes a copy of a workbook with one part changed as a writer's lost
temporary data would leave it, the zip itself well formed:
    alter_xlsx.py IN OUT PART empty|cut:N|lose:AT:N|drop|same
cut keeps the first N bytes, lose takes N bytes out at AT, drop leaves the
part out."""
import sys
import zipfile

source, target, part, how = sys.argv[1:5]
with zipfile.ZipFile(source) as zin, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as zout:
    found = False
    for info in zin.infolist():
        data = zin.read(info.filename)
        if info.filename == part:
            found = True
            kind, *numbers = how.split(":")
            if kind == "drop":
                continue
            if kind == "empty":
                data = b""
            elif kind == "cut":
                data = data[: int(numbers[0])]
            elif kind == "lose":
                at, size = int(numbers[0]), int(numbers[1])
                data = data[:at] + data[at + size:]
        zout.writestr(info.filename, data)
    if not found:
        sys.exit("no part " + part)
