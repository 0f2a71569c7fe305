"""Writes the copyright notices and licences of the files of a library that
go into a program, from the library's Debian source package:

  notices.py SOURCE_FOLDER LINKED_FILES OUTPUT

SOURCE_FOLDER is the unpacked source package, LINKED_FILES a list of its
files that went into the library (one path a line, relative to
SOURCE_FOLDER; scripts/lib/build-windows-libraries.sh writes them).

The output is Debian's copyright file of the package (debian/copyright, in
the machine-readable format) trimmed to its header, the Files paragraphs that
govern at least one linked file (the last paragraph whose patterns match it),
each with only the patterns that match linked files, and the License
paragraphs those name; then the comment of every linked file that gives a
copyright holder the kept paragraphs do not name, as it stands in the file."""

import fnmatch
import os
import re
import sys

# A comment's line "Copyright (c) 1991-1997, 2004 Holder <address>".
COPYRIGHT_LINE = re.compile(r"[\s*]*Copyright\s*(?:\(c\)|©)?\s*(?:[0-9][0-9,\s-]*)?(.*)", re.IGNORECASE)
COMMENT = re.compile(r"/\*.*?\*/", re.DOTALL)


def paragraphs(text):
    """The paragraphs of a copyright file as (fields, text) pairs."""
    found = []
    for block in re.split(r"\n[ \t]*\n", text.strip("\n")):
        fields, name = {}, None
        for line in block.splitlines():
            if line[:1] in (" ", "\t") and name:
                fields[name] += "\n" + line.strip()
            elif ":" in line:
                name, value = line.split(":", 1)
                fields[name.lower()] = value.strip()
                name = name.lower()
        found.append((fields, block))
    return found


def governs(patterns, path):
    # In this format "*" matches "/" too, as fnmatch's does.
    return any(fnmatch.fnmatchcase(path, pattern) for pattern in patterns)


def words(text):
    """Text in lower case without addresses, asides in brackets and punctuation,
    for comparing names however they are written."""
    text = re.sub(r"<[^>]*>|\([^)]*\)", " ", text.lower())
    return " ".join(re.findall(r"[^\W_]+", text))


def holder(line):
    """The holder a copyright line names, in words(), or ''."""
    match = COPYRIGHT_LINE.match(line)
    return re.sub(r"^(by|the) ", "", words(match.group(1))) if match else ""


def comment_text(comment):
    """A C comment's text without its delimiters and the stars that open its lines."""
    lines = comment[2:-2].splitlines()
    lines = [re.sub(r"^\s*\*+ ?", "", line).rstrip() for line in lines]
    return "\n".join(lines).strip("\n")


def main(source, linked_list, output):
    with open(os.path.join(source, "debian", "copyright"), encoding="utf-8") as f:
        found = paragraphs(f.read())
    with open(linked_list, encoding="utf-8") as f:
        linked = [line.strip() for line in f if line.strip()]

    header, rest = found[0], found[1:]
    files = [(fields["files"].split(), fields, block) for fields, block in rest if "files" in fields]
    governed = {}
    for path in linked:
        governing = [index for index, (patterns, _, _) in enumerate(files) if governs(patterns, path)]
        if governing:
            governed.setdefault(governing[-1], []).append(path)
    kept_files = []
    for index in sorted(governed):
        patterns, fields, block = files[index]
        # Only the patterns of linked files stay in the paragraph's Files field.
        patterns = [p for p in patterns if any(governs([p], path) for path in governed[index])]
        block = re.sub(r"^Files:.*(?:\n[ \t].*)*", "Files: " + "\n ".join(patterns), block, count=1,
                       flags=re.MULTILINE)
        kept_files.append((patterns, fields, block))
    licences = {fields["license"].split("\n")[0].strip() for _, fields, _ in kept_files}
    names = set()
    for licence in licences:
        names.update(re.split(r"\s+(?:or|and)\s+", licence))
    standalone = [block for fields, block in rest
                  if "files" not in fields and fields.get("license", "").split("\n")[0].strip() in names]
    out = [header[1]] + [block for _, _, block in kept_files] + standalone
    named = words("\n".join(out))

    notices = []
    for path in linked:
        with open(os.path.join(source, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for comment in COMMENT.findall(text):
            holders = [holder(line) for line in comment.splitlines()]
            if any(name and name not in named for name in holders):
                notice = comment_text(comment)
                if notice not in (n for _, n in notices):
                    notices.append((path, notice))
    if notices:
        out.append("The linked files give these notices too:")
        out += [f"{path}:\n\n{notice}" for path, notice in notices]

    with open(output, "w", encoding="utf-8") as f:
        f.write("\n\n".join(out) + "\n")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
