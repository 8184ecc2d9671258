#!/usr/bin/env python3
"""Finds float roundings GCC's optimiser dropped, from its tree dumps.

GCC 12's vectorisers turn two doubles narrowed to float side by side into
one paired conversion, and when the pair is widened back to double a later
pass folds the two conversions away: the doubles go on unrounded. Given a
folder of dumps (-fdump-tree-vect, -fdump-tree-slp1, -fdump-tree-slp2 and
-fdump-tree-optimized, with -lineno for source lines; tools/float-rounding-
check.sh makes them), this lists each widening of a narrowed float vector
that the vectoriser wrote and that is gone from the optimised function, with
the source line of the narrowing. Such a rounding is kept by rounding each
value through RoundedToFloat (common/float_rounding.h).
Usage: tools/float_rounding_check.py DUMP_FOLDER   (exit 1 when any is found)
"""
import collections
import glob
import re
import sys

LINE = re.compile(r'^\s*(?:\[([^\]]*)\] )?(\S+) = (.*);$')
WIDEN = re.compile(r'^\((?:const )?vector\(\d+\) double\) (\S+)$')
NARROW = re.compile(r'^\((?:const )?vector\(\d+\) float\) (\S+)$')
PHI = re.compile(r'^\s*# (\S+) = PHI <(.*)>$')


def functions(path):
    """The dump's functions: name -> their lines."""
    found, name = {}, None
    with open(path, errors='replace') as f:
        for line in f:
            if line.startswith(';; Function '):
                name = ' '.join(line.split()[2:4])
                found[name] = []
            elif name:
                found[name].append(line.rstrip('\n'))
    return found


def narrowed_widenings(lines):
    """The widenings whose operand is a narrowed float vector (or a PHI of
    them): (widened name, source line of the narrowing)."""
    narrow, phis, result = {}, {}, []
    for line in lines:
        m = LINE.match(line)
        if m and NARROW.match(m.group(3)):
            narrow[m.group(2)] = m.group(1) or '?'
        p = PHI.match(line)
        if p:
            phis[p.group(1)] = re.findall(r'([\w.$]+_\d+)', p.group(2))
    for line in lines:
        m = LINE.match(line)
        w = m and WIDEN.match(m.group(3))
        if not w:
            continue
        operand = w.group(1)
        sources = [operand] + phis.get(operand, [])
        where = [narrow[s] for s in sources if s in narrow]
        if where:
            result.append((m.group(2), where[0]))
    return result


def main(folder):
    stage = lambda pattern: sorted(glob.glob(f'{folder}/**/*.{pattern}', recursive=True))
    part = lambda path: re.sub(r'\.\d+t\.[a-z0-9]+$', '', path)
    optimised = {}
    for path in stage('optimized'):
        for name, lines in functions(path).items():
            defined = set()
            for line in lines:
                m = LINE.match(line)
                if m:
                    defined.add(m.group(2))
            optimised[(part(path), name)] = defined
    if not optimised:
        print(f'no optimised dumps under {folder}', file=sys.stderr)
        return 2
    lost = collections.OrderedDict()
    for path in stage('vect') + stage('slp1') + stage('slp2'):
        for name, lines in functions(path).items():
            kept = optimised.get((part(path), name))
            if kept is None:
                continue
            for widened, where in narrowed_widenings(lines):
                if widened not in kept:
                    lost.setdefault((name.split()[0], where), part(path).split('/')[-1])
    for (name, where), unit in lost.items():
        print(f'{where}: a float rounding is lost in {name} ({unit})')
    print(f'{len(lost)} lost float roundings')
    return 1 if lost else 0


if __name__ == '__main__':
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
