#!/usr/bin/env python3
"""Checks that every relative link in README.md and docs/*.md points to an existing file
and, when it names an anchor, to a heading of that file.

    scripts/check-doc-links.py [SOURCE-TREE]

Anchors are made from headings as the common Markdown hosts make them: the heading's text
without its markup, in lower case, with every character other than letters, digits, '_',
'-' and blanks dropped and blanks turned into '-'; a repeated anchor gets -1, -2, ...
Prints each broken link with its file and line, and exits 1 when there is one.
"""
import pathlib
import re
import sys

LINK = re.compile(r'!?\[(?:[^\]\\]|\\.)*\]\(([^()\s]*)(?:\s+"[^"]*")?\)')
INLINE_CODE = re.compile(r'(`+).*?\1')


def prose_lines(text):
    """(line number, line) of every line outside fenced code blocks."""
    fence = None
    for number, line in enumerate(text.split('\n'), 1):
        stripped = line.lstrip()
        if fence is None and (stripped.startswith('```') or stripped.startswith('~~~')):
            fence = stripped[:3]
            continue
        if fence is not None:
            if stripped.startswith(fence):
                fence = None
            continue
        yield number, line


def slug(heading):
    text = re.sub(r'\[([^\]]*)\]\([^)]*\)', r'\1', heading)  # a link counts as its text
    text = text.replace('`', '').replace('*', '')
    text = text.strip().lower()
    text = ''.join(c for c in text if c.isalnum() or c in '_- ')
    return text.replace(' ', '-')


def anchors(path):
    seen = {}
    result = set()
    for _, line in prose_lines(path.read_text(encoding='utf-8')):
        match = re.match(r'#{1,6}\s+(.*?)\s*#*\s*$', line)
        if not match:
            continue
        base = slug(match.group(1))
        count = seen.get(base, 0)
        seen[base] = count + 1
        result.add(base if count == 0 else f'{base}-{count}')
    return result


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent).resolve()
    pages = [root / 'README.md'] + sorted((root / 'docs').glob('*.md'))
    cache = {}
    broken = []
    for page in pages:
        for number, line in prose_lines(page.read_text(encoding='utf-8')):
            for match in LINK.finditer(INLINE_CODE.sub('', line)):
                target = match.group(1)
                if not target or re.match(r'[a-z][a-z0-9+.-]*:', target, re.I):
                    continue  # an absolute URL (https:, mailto:) is not the tree's to check
                path_part, _, anchor = target.partition('#')
                file = (page.parent / path_part).resolve() if path_part else page
                where = f'{page.relative_to(root)}:{number}: {target}'
                if not file.exists():
                    broken.append(f'{where}: no such file')
                    continue
                if anchor:
                    if file.suffix != '.md' or file.is_dir():
                        broken.append(f'{where}: an anchor into a file that is not Markdown')
                        continue
                    if file not in cache:
                        cache[file] = anchors(file)
                    if anchor not in cache[file]:
                        broken.append(f'{where}: no heading with this anchor')
    for line in broken:
        print(line)
    print(f'{len(pages)} pages checked, {len(broken)} broken links')
    return 1 if broken else 0


if __name__ == '__main__':
    sys.exit(main())
