# Doxygen's input filter for the client's headers, which are documented in
# plain // comments: the comment block at the top of a header becomes the
# file's documentation, a comment on lines of its own documents what
# follows it, and a comment after a declaration on its line documents that
# declaration; a heading over a group of declarations stays a plain
# comment. Nothing else changes, so line numbers stay as they are.
#
#   awk -f doc-comments.awk HEADER
BEGIN { top = 1 }

top && /^#pragma once/ { print; next }
top && /^[ \t]*\/\// {
    # The first line also says that the block documents the file.
    sub(/\/\//, first ? "///" : "/** \\file */ ///")
    first = 1
    print
    next
}
top { top = 0 }

# A heading over a group of calls ("// --- Outbound ---") documents none.
/^[ \t]*\/\/ --- .* ---$/ { print; next }
/^[ \t]*\/\// { sub(/\/\//, "///"); print; next }
/[;,{}][ \t]+\/\/ / { sub(/[ \t]+\/\/ /, " ///< "); print; next }
{ print }
