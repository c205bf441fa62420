# Writes a Markdown file of the project as a help page: its text, escaped, in a <pre> block.
# cmake -DINPUT=<file.md> -DOUTPUT=<page.html> -DTITLE=<title> -P markdown_page.cmake
file(READ ${INPUT} text)
string(REPLACE "&" "&amp;" text "${text}")
string(REPLACE "<" "&lt;" text "${text}")
string(REPLACE ">" "&gt;" text "${text}")
file(WRITE ${OUTPUT} "<html><head><meta charset=\"utf-8\"><title>${TITLE}</title></head>\n"
  "<body><h1>${TITLE}</h1><pre>${text}</pre></body></html>\n")
