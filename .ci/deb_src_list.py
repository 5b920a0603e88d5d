#!/usr/bin/env python3
"""Writes the deb-src entries that match the machine's configured apt sources.

./dev.sh test fetches Debian's source package of cpp-httplib with apt-get source and a
private package index. The archive it asks is the one the machine already uses for its
packages (a mirror, a proxy or a cache named in its apt configuration), so this script
reads the files apt-get itself reads and turns every "deb" entry into the "deb-src" entry
of the same addresses, suites, components and signing key:

  - LIST, the main list (Dir::Etc::sourcelist): the one-line form, or the deb822 form
    when its name ends in ".sources";
  - every file of PARTS (Dir::Etc::sourceparts) that apt reads: a regular file (or a
    link to one) whose name is made of letters, digits, "_", "-", ":" and ".", does not
    start with "." and ends in ".list" (one-line form) or ".sources" (deb822 form), in
    name order; apt skips every other name (".list.save", "~", ".disabled") and folders.

A LIST that is no regular file (absent, a folder) holds no entry, as for apt.

One-line form: "deb [option=value ...] uri suite [component ...]", "#" starting a
comment outside the brackets. deb822 form: stanzas of "Field: value" lines separated by
empty lines (a line of only blanks is no separator: it continues the field above, so
the stanzas on either side are one, whose later fields replace the earlier ones), values
continued on lines starting with a blank, "#" lines ignored, a stanza with "Enabled: no"
skipped; Signed-By may hold an inline key block, copied line for line. An entry on a
"cdrom:" address is left out: a disc has no source index to fetch. Bytes that are not
UTF-8 are copied as they are.

Options that choose binary indexes (architectures, languages, targets) are left out,
since a source index has none; every other option (Signed-By, Trusted, Check-Valid-Until,
...) is kept. Existing deb-src entries are kept as they are; an entry written twice is
written once.

Prints the entries in the deb822 form (the only form that can carry an inline key) and
exits 0; prints nothing and exits 1 when the configuration holds no deb or deb-src entry.
A file it must read (LIST, PARTS or one of PARTS' files) that cannot be read is skipped, as
apt skips it, with one line on standard error naming it.
Usage: deb_src_list.py LIST PARTS
"""
import os
import re
import sys

PART_NAME = re.compile(r"^[A-Za-z0-9_:-][A-Za-z0-9_.:-]*\.(list|sources)$")
TYPES = ("deb", "deb-src")
# deb822 names of the one-line options (sources.list(5)); others are spelt alike.
OPTION_NAMES = {
    "arch": "Architectures",
    "lang": "Languages",
    "target": "Targets",
    "pdiffs": "PDiffs",
    "by-hash": "By-Hash",
    "allow-insecure": "Allow-Insecure",
    "allow-weak": "Allow-Weak",
    "allow-downgrade-to-insecure": "Allow-Downgrade-To-Insecure",
    "trusted": "Trusted",
    "signed-by": "Signed-By",
    "check-valid-until": "Check-Valid-Until",
    "valid-until-min": "Valid-Until-Min",
    "valid-until-max": "Valid-Until-Max",
    "check-date": "Check-Date",
    "date-max-future": "Date-Max-Future",
    "inrelease-path": "InRelease-Path",
    "snapshot": "Snapshot",
}
# Options of binary indexes only, with their "-Add" / "-Remove" forms.
BINARY_ONLY = ("architectures", "languages", "targets")
ENTRY_FIELDS = ("types", "uris", "suites", "components", "enabled")
FALSE_WORDS = ("no", "false", "without", "off", "disable", "0")


def skipped(path, error):
    """Says on standard error that path could not be read and is left out."""
    print(f"deb_src_list.py: cannot read {path}: {error.strerror or error}; skipped", file=sys.stderr)


def is_disc(uri):
    return uri.lower().startswith("cdrom:")


def kept_option(name):
    base = name.lower()
    for suffix in ("-add", "-remove"):
        if base.endswith(suffix):
            base = base[:-len(suffix)]
    return base not in BINARY_ONLY


def stanza(uris, suites, components, options):
    """The deb822 text of one deb-src entry; options are (name, lines) pairs."""
    lines = ["Types: deb-src", "URIs: " + " ".join(uris), "Suites: " + " ".join(suites)]
    if components:
        lines.append("Components: " + " ".join(components))
    for name, value_lines in options:
        if kept_option(name):
            first = value_lines[0].strip()
            lines.append(name + ":" + (" " + first if first else ""))
            lines.extend(value_lines[1:])
    return "\n".join(lines) + "\n"


def without_comment(line):
    """The line up to a "#" that stands outside the option brackets."""
    depth = 0
    for i, c in enumerate(line):
        if c == "[":
            depth += 1
        elif c == "]":
            depth = max(depth - 1, 0)
        elif c == "#" and depth == 0:
            return line[:i]
    return line


def one_line_entries(text):
    for raw in text.splitlines():
        line = without_comment(raw).strip()
        if not line:
            continue
        kind, _, rest = line.replace("\t", " ").partition(" ")
        rest = rest.strip()
        if kind not in TYPES:
            continue
        options = []
        if rest.startswith("["):
            close = rest.find("]")
            if close < 0:
                continue
            for word in rest[1:close].split():
                name, equals, value = word.partition("=")
                if not equals or name.endswith(("+", "-")):
                    # "+=" and "-=" exist only for the multivalue options of binary indexes.
                    continue
                options.append((OPTION_NAMES.get(name.lower(), name.title()), [value]))
            rest = rest[close + 1:]
        words = rest.split()
        if len(words) < 2 or is_disc(words[0]):
            continue
        yield stanza(words[:1], words[1:2], words[2:], options)


def deb822_stanzas(text):
    """Each stanza as a list of (name, value lines) fields, comment lines left out."""
    fields = []
    for raw in text.splitlines():
        if raw.startswith("#"):
            continue
        if not raw:
            if fields:
                yield fields
            fields = []
        elif raw[0] in " \t":
            if fields:
                fields[-1][1].append(raw)
        else:
            name, colon, value = raw.partition(":")
            if colon:
                fields.append((name.strip(), [value]))
    if fields:
        yield fields


def deb822_entries(text):
    for fields in deb822_stanzas(text):
        words = {}
        options = []
        for name, value_lines in fields:
            if name.lower() in ENTRY_FIELDS:
                words[name.lower()] = " ".join(value_lines).split()
            else:
                options.append((name, value_lines))
        if any(word.lower() in FALSE_WORDS for word in words.get("enabled", [])):
            continue
        if not set(words.get("types", [])) & set(TYPES):
            continue
        uris = [uri for uri in words.get("uris", []) if not is_disc(uri)]
        if not uris or not words.get("suites"):
            continue
        yield stanza(uris, words["suites"], words.get("components", []), options)


def entries_of(path):
    # Universal newlines: a "\r\n" line end reads as "\n", so "\r\n\r\n" ends a stanza.
    try:
        with open(path, encoding="utf-8", errors="surrogateescape") as f:
            text = f.read()
    except OSError as error:
        skipped(path, error)
        return []
    return list(deb822_entries(text) if path.endswith(".sources") else one_line_entries(text))


def part_paths(parts):
    if not os.path.isdir(parts):
        return []
    try:
        names = sorted(os.listdir(parts))
    except OSError as error:
        skipped(parts, error)
        return []
    return [os.path.join(parts, name) for name in names
            if PART_NAME.match(name) and os.path.isfile(os.path.join(parts, name))]


def main(argv):
    if len(argv) != 3:
        print("usage: deb_src_list.py LIST PARTS", file=sys.stderr)
        return 2
    list_path, parts = argv[1], argv[2]
    written = []
    paths = ([list_path] if os.path.isfile(list_path) else []) + part_paths(parts)
    for path in paths:
        for entry in entries_of(path):
            if entry not in written:
                written.append(entry)
    if not written:
        return 1
    # As bytes: what was read undecoded goes out unchanged, whatever the locale's encoding.
    sys.stdout.buffer.write("\n".join(written).encode("utf-8", "surrogateescape"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
