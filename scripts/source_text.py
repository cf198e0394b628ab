"""The code of a C++ file without its comments and literal contents, for the source checks.

One pass over the text, so that a "//" inside a string, a quote inside a comment, a raw
string and a digit separator (1'000) are each read as the compiler reads them. Comments
become a space and string and character literals become empty ("" and ''); every newline
stays, so a line of the result is the same line of the file.
"""
import re

# The tokens that matter, earliest first; the text between two of them is kept as it is.
# A number is matched whole, so the quote of 1'000 is not taken for a character literal; a
# number or a raw string's prefix starts only where no identifier goes on.
TOKEN = re.compile(r"""
    (?P<line>//(?:[^\n\\]|\\.)*)                 # a line comment, continued by a backslash
  | (?P<block>/\*.*?(?:\*/|\Z))                  # a block comment
  | (?<!\w)(?P<raw>(?:u8|[uUL])?R"(?P<delimiter>[^ ()\\\t\v\f\n]{0,16})\()
  | (?P<string>"(?:\\.|[^"\\\n])*"?)            # an unclosed literal ends with its line
  | (?P<char>'(?:\\.|[^'\\\n])*'?)
  | (?<![\w.])(?P<number>\.?\d(?:[eEpP][+-]|'[0-9A-Za-z_]|[0-9A-Za-z_.])*)
""", re.S | re.X)


def _newlines(text):
    return "\n" * text.count("\n")


def code_only(text, keep_strings=False):
    """The text with comments blanked and literal contents removed, newlines kept; string
    literals stay as they are with keep_strings (an include's file name is one)."""
    out = []
    index = 0
    while True:
        match = TOKEN.search(text, index)
        if match is None:
            out.append(text[index:])
            return "".join(out)
        out.append(text[index:match.start()])
        kind = "raw" if match.group("raw") else match.lastgroup
        token = match.group()
        index = match.end()
        if kind == "line" or kind == "block":
            out.append(" " + _newlines(token))
        elif kind == "raw":
            closing = ")" + match.group("delimiter") + '"'
            end = text.find(closing, index)
            end = len(text) if end < 0 else end + len(closing)
            literal = text[match.start():end]
            out.append(literal if keep_strings else '""' + _newlines(literal))
            index = end
        elif kind == "string":
            out.append(token if keep_strings else '""' + _newlines(token))
        elif kind == "char":
            out.append("''" + _newlines(token))
        else:
            out.append(token)
