# kestrova_embed(OUT_VAR SYMBOL FILE): generates a C++ source that carries the
# bytes of FILE as kestrova::embedded::SYMBOL (unsigned char[], with a trailing
# NUL that is not counted) and kestrova::embedded::SYMBOL_size, and appends the
# generated file to OUT_VAR. g++ 12 has no #embed.
set(KESTROVA_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_file.cmake)

function(kestrova_embed out_var symbol file)
  get_filename_component(input ${file} ABSOLUTE)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
            -P ${KESTROVA_EMBED_SCRIPT}
    DEPENDS ${input} ${KESTROVA_EMBED_SCRIPT}
    COMMENT "Embedding ${file}"
    VERBATIM)
  set(${out_var} ${${out_var}} ${output} PARENT_SCOPE)
endfunction()
