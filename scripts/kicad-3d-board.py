#!/usr/bin/env python3
"""Helpers of scripts/kicad-3d-check.

kicad-3d-board.py PRETTY LIBNAME PROJECT_DIR
    writes PROJECT_DIR/board.kicad_pcb placing every footprint of PRETTY on a
    grid, with a project file and an fp-lib-table naming PRETTY as LIBNAME.
kicad-3d-board.py --compare KICAD_PRETTY OURS_PRETTY
    compares the (model ...) placements of held models footprint by footprint
    (KiCad's import names them kicad-embed://FILE, ours ../X.3dshapes/FILE).
"""
import math
import os
import re
import sys

SPACING = 40.0
COLUMNS = 8


def board(pretty, libname, project):
    files = sorted(f for f in os.listdir(pretty) if f.endswith(".kicad_mod"))
    parts = []
    for i, f in enumerate(files):
        text = open(os.path.join(pretty, f), encoding="utf-8").read().rstrip()
        x = 20 + (i % COLUMNS) * SPACING
        y = 20 + (i // COLUMNS) * SPACING
        name = f[: -len(".kicad_mod")]
        first, rest = text.split("\n", 1)
        quoted = '"%s:%s"' % (libname, name.replace("\\", "\\\\").replace('"', '\\"'))
        parts.append("(footprint %s (at %g %g)\n%s" % (quoted, x, y, rest))
    rows = max(1, (len(files) + COLUMNS - 1) // COLUMNS)
    width, height = min(len(files), COLUMNS) * SPACING + 20, rows * SPACING + 20
    with open(os.path.join(project, "board.kicad_pcb"), "w", encoding="utf-8") as out:
        out.write('(kicad_pcb (version 20241229) (generator "kicad-3d-check")\n'
                  ' (general (thickness 1.6)) (paper "A3")\n'
                  ' (layers (0 "F.Cu" signal) (2 "B.Cu" signal) (25 "Edge.Cuts" user)\n'
                  '  (5 "F.SilkS" user) (7 "B.SilkS" user) (1 "F.Mask" user) (3 "B.Mask" user)\n'
                  '  (13 "F.Paste" user) (15 "B.Paste" user) (31 "F.CrtYd" user) (29 "B.CrtYd" user)\n'
                  '  (35 "F.Fab" user) (33 "B.Fab" user))\n')
        for p in parts:
            out.write(p + "\n")
        out.write('(gr_rect (start 0 0) (end %g %g) (stroke (width 0.1) (type default)) (fill none)'
                  ' (layer "Edge.Cuts"))\n)\n' % (width, height))
    with open(os.path.join(project, "fp-lib-table"), "w", encoding="utf-8") as out:
        out.write('(fp_lib_table (version 7)\n  (lib (name "%s")(type "KiCad")(uri "%s")'
                  '(options "")(descr ""))\n)\n' % (libname, os.path.abspath(pretty)))
    with open(os.path.join(project, "board.kicad_pro"), "w", encoding="utf-8") as out:
        out.write("{}\n")


MODEL = re.compile(r'\(model\s+"([^"]*)"\s*\(offset\s*\(xyz ([^)]*)\)\s*\)\s*\(scale\s*\(xyz [^)]*\)\s*\)'
                   r'\s*\(rotate\s*\(xyz ([^)]*)\)\s*\)', re.S)


def models(path):
    out = {}
    text = open(path, encoding="utf-8").read()
    for m in MODEL.finditer(text):
        f = os.path.basename(m.group(1).replace("kicad-embed://", ""))
        out[f] = ([float(v) for v in m.group(2).split()], [float(v) for v in m.group(3).split()])
    return out


def angle_diff(a, b):
    d = (a - b) % 360
    return min(d, 360 - d)


def compare(kicad, ours):
    compared = differ = 0
    for f in sorted(os.listdir(kicad)):
        if not f.endswith(".kicad_mod") or not os.path.exists(os.path.join(ours, f)):
            continue
        theirs, mine = models(os.path.join(kicad, f)), models(os.path.join(ours, f))
        for name, (offset, rotate) in theirs.items():
            if name not in mine:
                print("  %s: KiCad shows %s, we do not" % (f, name))
                differ += 1
                continue
            compared += 1
            o, r = mine[name]
            do = max(abs(a - b) for a, b in zip(offset, o))
            dr = max(angle_diff(a, b) for a, b in zip(rotate, r))
            if do > 1e-4 or dr > 1e-4:
                differ += 1
                print("  %s %s: KiCad offset %s rotate %s, ours offset %s rotate %s"
                      % (f, name, offset, rotate, o, r))
    print("  placements compared with KiCad's import: %d, differing: %d" % (compared, differ))


if __name__ == "__main__":
    if sys.argv[1] == "--compare":
        compare(sys.argv[2], sys.argv[3])
    else:
        board(sys.argv[1], sys.argv[2], sys.argv[3])
