"""Writes a Markdown file of the project as an HTML page of the help collection, converted with
Python-Markdown (Debian's python3-markdown) and its tables and fenced-code extensions.
Usage: python3 markdown_page.py <file.md> <page.html> <title>"""
import html
import sys

import markdown

STYLE = ("table { border-collapse: collapse; } "
         "th, td { border: 1px solid #999; padding: 2px 6px; } "
         "pre { background: #f4f4f4; padding: 4px; }")


def page(markdown_text: str, title: str) -> str:
    body = markdown.markdown(markdown_text, extensions=["tables", "fenced_code"],
                             output_format="html")
    return (f'<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>{html.escape(title)}'
            f"</title>\n<style>{STYLE}</style></head>\n<body>\n{body}\n</body></html>\n")


def main() -> None:
    source, target, title = sys.argv[1:4]
    with open(source, encoding="utf-8") as markdown_file:
        text = markdown_file.read()
    with open(target, "w", encoding="utf-8") as page_file:
        page_file.write(page(text, title))


if __name__ == "__main__":
    main()
