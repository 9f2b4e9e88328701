# Writes OUTPUT: a header holding the text of INPUT as the wide constant NAME, byte for byte,
# in a raw string literal. Run with cmake -DINPUT=... -DOUTPUT=... -DNAME=... -P embed_script.cmake.
file(READ "${INPUT}" text)
set(delimiter "VARNHOLT_JS")
string(FIND "${text}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${INPUT} contains the raw-string delimiter )${delimiter}\"")
endif()
get_filename_component(source_name "${INPUT}" NAME)
set(header "// Generated at build time from ${source_name}; edit that file instead.\n#pragma once\n\n")
string(APPEND header "inline constexpr wchar_t ${NAME}[] = LR\"${delimiter}(${text})${delimiter}\";\n")
file(WRITE "${OUTPUT}.tmp" "${header}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
