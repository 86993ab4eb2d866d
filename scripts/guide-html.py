#!/usr/bin/python3
"""Turns one language's user-guide source (Markdown) into the HTML page that weasyprint prints.

Usage: guide-html.py <guide source .md> <output .html> <version>

Besides plain Markdown (with tables and attribute lists) the sources use one convention of our
own: an image alone on its line that points into images/ becomes a figure.

    ![Caption](images/window-new.png)                    the whole picture
    ![Caption](images/window-new.png "callouts")         the whole window with numbered markers
    ![Caption](images/window-new.png "crop 0 0 531 470")  a part of it, in art pixels

Figures on consecutive lines are printed side by side.

The window pictures are rendered from the plug-in itself (scripts/render-screenshots.sh). While a
picture is missing, the figure is printed as a clearly marked empty frame of the same shape, so the
guides always build.
"""

import html
import os
import re
import sys
import textwrap

import markdown
from markdown.extensions.toc import slugify_unicode

# The window pictures are made at the art size: twice the 265.5 x 686.5 layout frame.
ART_WIDTH = 531
ART_HEIGHT = 1373

# Text width of an A4 page with the stylesheet's margins, and the tallest a cropped part may be.
CONTENT_WIDTH_MM = 170.0
CROP_MAX_HEIGHT_MM = 80.0

# Numbered markers of the overview figure, in art pixels: where each marker's centre sits (beside
# its control, not over it or over a printed legend) and, for the bottom row, which has no room
# beside it, the control that a short line from a marker below the window points at. The numbers
# match the numbered list after the figure in every language, so they are kept here once.
CALLOUTS = [
    (1, 62, 68, None),  # preset strip
    (2, 470, 68, None),  # menu button
    (3, 80, 128, None),  # BIAS knob
    (4, 320, 262, None),  # level readout and its mode buttons
    (5, 440, 128, None),  # output knob
    (6, 30, 400, None),  # high-pass keys, above their legend
    (7, 476, 452, None),  # low-pass keys, beside their legend
    (8, 505, 284, None),  # IN lamp, above its legend
    (9, 505, 366, None),  # polarity lamp, above its legend
    (10, 50, 598, None),  # frequency knob of a band
    (11, 482, 575, None),  # gain knob of a band
    (12, 300, 655, None),  # high band peak/shelf switch
    (13, 300, 845, None),  # EQ multiplier switch
    (14, 300, 1030, None),  # low band peak/shelf switch
    (15, 55, 1410, (55, 1362)),  # A/B switch
    (16, 139, 1410, (139, 1362)),  # copy button
    (17, 199, 1410, (199, 1362)),  # Smooth switch
    (18, 257, 1410, (257, 1362)),  # oversampling switch
    (19, 398, 1410, (398, 1362)),  # theme switch
    (20, 496, 1410, (500, 1362)),  # size corner
]

# Room below the window for the bottom row's markers.
CALLOUT_MARGIN = 52

FIGURE_LINE = re.compile(r'^!\[(?P<caption>[^\]]*)\]\((?P<src>images/[^)\s"]+)(?:\s+"(?P<mode>[^"]*)")?\)\s*$')


def percent(value, whole):
    return f"{100.0 * value / whole:.3f}%"


def picture_or_placeholder(base_dir, src, style, placeholder_text):
    if os.path.isfile(os.path.join(base_dir, src)):
        return f'<div class="picture" style="{style}background-image: url(\'{html.escape(src)}\')"></div>'
    return (f'<div class="picture placeholder" style="{style}">'
            f'<span>{html.escape(placeholder_text)}<br/><code>{html.escape(src)}</code></span></div>')


def wrap_words(text, width):
    """Splits a placeholder text into lines for SVG, which does not wrap: at blanks where the
    language has them, else (Japanese) after a number of characters."""
    if " " in text:
        return textwrap.wrap(text, width)
    width = width // 2
    return [text[i:i + width] for i in range(0, len(text), width)]


def overview_svg(base_dir, src, placeholder_text):
    """The whole window at the art size with the numbered markers drawn over it."""
    height = ART_HEIGHT + CALLOUT_MARGIN
    parts = [f'<svg class="overview" viewBox="0 0 {ART_WIDTH} {height}" '
             f'width="{ART_WIDTH}" height="{height}" xmlns="http://www.w3.org/2000/svg">']
    if os.path.isfile(os.path.join(base_dir, src)):
        parts.append(f'<image href="{html.escape(src)}" x="0" y="0" width="{ART_WIDTH}" height="{ART_HEIGHT}"/>')
    else:
        parts.append(f'<rect x="1" y="1" width="{ART_WIDTH - 2}" height="{ART_HEIGHT - 2}" fill="#eeece6" '
                     'stroke="#8a8d92" stroke-width="3" stroke-dasharray="12 8"/>')
        lines = wrap_words(placeholder_text, 30) + [src]
        for index, line in enumerate(lines):
            # Between the markers of the lamps and of the bands, so that no marker covers it.
            y = 440 - 30 * len(lines) / 2 + 30 * index
            parts.append(f'<text x="{ART_WIDTH / 2}" y="{y:.0f}" text-anchor="middle" font-size="22" '
                         f'fill="#55595f">{html.escape(line)}</text>')
    for number, x, y, target in CALLOUTS:
        if target:
            parts.append(f'<line x1="{x}" y1="{y}" x2="{target[0]}" y2="{target[1]}" stroke="#1e2024" '
                         'stroke-width="2"/>')
        parts.append(f'<circle cx="{x}" cy="{y}" r="15" fill="#d9ad45" stroke="#1e2024" stroke-width="1.5"/>'
                     f'<text x="{x}" y="{y + 6}" text-anchor="middle" font-size="17" font-weight="bold" '
                     f'fill="#1e2024">{number}</text>')
    parts.append("</svg>")
    return "".join(parts)


def figure_html(base_dir, caption, src, mode, placeholder_text, legend_html=""):
    mode = (mode or "").split()
    caption_html = f"<figcaption>{html.escape(caption)}</figcaption>" if caption else ""

    if mode and mode[0] == "crop":
        x, y, w, h = (float(v) for v in mode[1:5])
        # The frame keeps the crop's shape; the whole window picture is scaled so that the crop
        # fills the frame's width, then shifted to the crop.
        style = (f"padding-top: {100.0 * h / w:.3f}%; "
                 f"background-size: {100.0 * ART_WIDTH / w:.3f}% auto; "
                 f"background-position: {percent(x, ART_WIDTH - w) if w < ART_WIDTH else '0%'} "
                 f"{percent(y, ART_HEIGHT - h) if h < ART_HEIGHT else '0%'}; ")
        body = picture_or_placeholder(base_dir, src, style, placeholder_text)
        # Small parts are printed at most 80 mm high, so a part never fills a page.
        width_mm = min(CONTENT_WIDTH_MM, CROP_MAX_HEIGHT_MM * w / h)
        return f'<figure class="crop" style="width: {width_mm:.1f}mm">{body}{caption_html}</figure>'

    if mode and mode[0] == "callouts":
        # A table keeps the window and its numbered list side by side on one page.
        figure = f'<figure class="overview">{overview_svg(base_dir, src, placeholder_text)}{caption_html}</figure>'
        return (f'<table class="overview"><tr><td class="overview-figure">{figure}</td>'
                f'<td class="callouts">{legend_html}</td></tr></table>')

    style = f"padding-top: {100.0 * ART_HEIGHT / ART_WIDTH:.3f}%; background-size: 100% 100%; "
    body = picture_or_placeholder(base_dir, src, style, placeholder_text)
    return f'<figure class="window">{body}{caption_html}</figure>'


def take_list(lines, index):
    """Returns the Markdown list that starts at or after lines[index] (after blank lines), and the
    index of the first line after it."""
    while index < len(lines) and not lines[index].strip():
        index += 1
    start = index
    while index < len(lines) and lines[index].strip():
        index += 1
    return "\n".join(lines[start:index]), index


def expand_figures(text, base_dir, placeholder_text):
    source = text.splitlines()
    lines = []
    index = 0
    while index < len(source):
        match = FIGURE_LINE.match(source[index])
        index += 1
        if not match:
            lines.append(source[index - 1])
            continue
        if (match["mode"] or "").startswith("callouts"):
            legend, index = take_list(source, index)
            legend_html = markdown.markdown(legend, extensions=["sane_lists"])
            lines += ["", figure_html(base_dir, match["caption"], match["src"], match["mode"], placeholder_text,
                                      legend_html), ""]
            continue
        # Figures on consecutive lines stand side by side.
        group = [match]
        while index < len(source) and FIGURE_LINE.match(source[index]):
            group.append(FIGURE_LINE.match(source[index]))
            index += 1
        figures = [figure_html(base_dir, m["caption"], m["src"], m["mode"], placeholder_text) for m in group]
        if len(figures) == 1:
            lines += ["", figures[0], ""]
        else:
            cells = "".join(f"<td>{figure}</td>" for figure in figures)
            lines += ["", f'<table class="figures"><tr>{cells}</tr></table>', ""]
    return "\n".join(lines)


INTRODUCED_TABLE = re.compile(r"(<p>(?:(?!</p>).)*</p>\s*<table>.*?</table>)", re.S)


def keep_intros_with_tables(page_html):
    """The paragraph right before a table introduces it, so it stays on the table's page."""
    return INTRODUCED_TABLE.sub(r'<div class="keep-together">\1</div>', page_html)


def split_front_matter(text):
    """Reads the 'Key: value' lines at the top of a source, up to the first blank line."""
    meta = {}
    lines = text.splitlines()
    index = 0
    while index < len(lines) and lines[index].strip():
        key, _, value = lines[index].partition(":")
        meta[key.strip().lower()] = value.strip()
        index += 1
    return meta, "\n".join(lines[index:])


def contents_html(tokens, title):
    items = []
    for chapter in tokens:
        children = "".join(
            f'<li class="section"><a href="#{child["id"]}">{child["name"]}</a></li>' for child in chapter["children"])
        items.append(f'<li class="chapter"><a href="#{chapter["id"]}">{chapter["name"]}</a>'
                     + (f"<ul>{children}</ul>" if children else "") + "</li>")
    return f'<nav class="contents"><h1 class="contents-title">{html.escape(title)}</h1><ul>{"".join(items)}</ul></nav>'


def main():
    source_path, output_path, version = sys.argv[1:4]
    base_dir = os.path.dirname(os.path.abspath(source_path))
    with open(source_path, encoding="utf-8") as source:
        meta, body = split_front_matter(source.read())

    for key in ("lang", "title", "subtitle", "contents", "version", "placeholder", "maker"):
        if key not in meta:
            sys.exit(f"{source_path}: the front matter has no '{key}:' line")

    converter = markdown.Markdown(
        extensions=["tables", "attr_list", "md_in_html", "toc", "sane_lists"],
        extension_configs={"toc": {"slugify": slugify_unicode, "toc_depth": "1-2"}})
    main_html = keep_intros_with_tables(converter.convert(expand_figures(body, base_dir, meta["placeholder"])))
    title = meta["title"]

    page = f"""<!DOCTYPE html>
<html lang="{html.escape(meta['lang'])}">
<head>
<meta charset="utf-8"/>
<title>{html.escape(title)}</title>
<meta name="author" content="{html.escape(meta['maker'])}"/>
<meta name="generator" content="scripts/build-guides.sh"/>
<link rel="stylesheet" href="guide.css"/>
</head>
<body class="lang-{html.escape(meta['lang'])}">
<section class="cover">
<p class="maker">{html.escape(meta['maker'])}</p>
<h1 class="product">Zelk Qir EQ</h1>
<p class="subtitle">{html.escape(meta['subtitle'])}</p>
<p class="version">{html.escape(meta['version'])} {html.escape(version)}</p>
</section>
{contents_html(converter.toc_tokens, meta['contents'])}
<main>
{main_html}
</main>
</body>
</html>
"""
    with open(output_path, "w", encoding="utf-8") as output:
        output.write(page)


if __name__ == "__main__":
    main()
