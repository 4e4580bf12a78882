#!/usr/bin/python3
"""Unpacks each release of the shared real patches once, as tools/verdict-table
does, and lists its labelled entries for bench --floors: one line each, its
name, the patch, then every other file of its release, tab-separated, every
path absolute.

  bench/releases.py RELEASES OUT   (RELEASES: the folder with index.tsv)
"""
import importlib.machinery
import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def verdict_table():
    """tools/verdict-table, for its reading of a zip's names and bytes."""
    loader = importlib.machinery.SourceFileLoader('verdict_table', os.path.join(HERE, '..', 'tools', 'verdict-table'))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


def main(releases, out):
    vt = verdict_table()
    with open(os.path.join(releases, 'index.tsv'), encoding='utf-8') as f:
        rows = [line.rstrip('\n').split('\t') for line in f][1:]
    unpacked = {}
    for zip_name, entry, _ in rows:
        folder = os.path.join(out, zip_name)
        if zip_name not in unpacked:
            listing = folder + '.files'
            if not os.path.isfile(listing):
                os.makedirs(folder, exist_ok=True)
                files = vt.unpack(os.path.join(releases, zip_name), folder)
                with open(listing + '.new', 'w', encoding='utf-8') as f:
                    f.writelines('%s\t%s\n' % kv for kv in files.items())
                os.replace(listing + '.new', listing)
            with open(listing, encoding='utf-8') as f:
                unpacked[zip_name] = dict(line.rstrip('\n').split('\t') for line in f)
        files = unpacked[zip_name]
        if entry not in files:
            sys.exit('bench/releases.py: %s holds no %s' % (zip_name, entry))
        others = [os.path.join(folder, rel) for stored, rel in files.items() if stored != entry]
        name = zip_name + ': ' + vt.entry_name_of(os.path.join(releases, zip_name), entry)
        print('\t'.join([name, os.path.join(folder, files[entry])] + others))


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
