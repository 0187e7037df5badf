# cmake -DINPUT=FILE -DOUTPUT=SOURCE -DSYMBOL=NAME -P EmbedFile.cmake
# Writes a C++ source that holds FILE's bytes as `extern const unsigned char NAME[]` and its
# size as `extern const size_t NAMESize`, so that a program carries the file inside itself.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n  " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
     "// Written by cmake/EmbedFile.cmake from ${INPUT}; not to be edited.\n"
     "#include <cstddef>\n\n"
     "extern const unsigned char ${SYMBOL}[];\n"
     "extern const size_t ${SYMBOL}Size;\n"
     "const unsigned char ${SYMBOL}[] = {\n  ${bytes}0x00};\n"
     "const size_t ${SYMBOL}Size = ${size};\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
