# cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DSYMBOL=<name> -DHEADER=<include> -P embed_text.cmake
# Writes a C++ source defining `varnel::<SYMBOL>` as the file's exact text.
file(READ "${INPUT}" text)
string(FIND "${text}" ")varnel_embed\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the raw-string delimiter")
endif()
file(WRITE "${OUTPUT}.tmp"
  "#include \"${HEADER}\"\n\nnamespace varnel {\n\n"
  "const std::string_view ${SYMBOL} = R\"varnel_embed(${text})varnel_embed\";\n\n"
  "} // namespace varnel\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
