# zt_embed_data(TARGET [NAME FILE]...)
# Compiles the given files into TARGET as its read-only data store, each under
# the upper-case data name before it. Every executable that links the data
# library calls this exactly once (with no pairs for an empty store).
# The platform's ZT_DATA_STORE says how: "resources" of type "DATA", compiled
# in by the resource compiler, or a generated "table".
function(zt_embed_data target)
  set(pairs ${ARGN})
  list(LENGTH pairs count)
  math(EXPR odd "${count} % 2")
  if(odd)
    message(FATAL_ERROR "zt_embed_data(${target}): names and files must come in pairs")
  endif()
  set(args)
  set(deps)
  while(pairs)
    list(POP_FRONT pairs name file)
    string(TOUPPER "${name}" upper)
    if(NOT upper STREQUAL name)
      message(FATAL_ERROR "zt_embed_data(${target}): data name '${name}' must be upper case")
    endif()
    get_filename_component(file "${file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND args "${name}" "${file}")
    list(APPEND deps "${file}")
  endwhile()
  if(ZT_DATA_STORE STREQUAL resources)
    set(lines "")
    while(args)
      list(POP_FRONT args name file)
      # Language-neutral items.  The statement before each item also keeps
      # the resource compiler from joining a file name to the next quoted name.
      string(APPEND lines "LANGUAGE 0, 0\n\"${name}\" DATA \"${file}\"\n")
    endwhile()
    if(lines)
      set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_DataStore.rc")
      file(GENERATE OUTPUT "${out}" CONTENT "${lines}")
      set_property(SOURCE "${out}" PROPERTY GENERATED TRUE)
      set_property(SOURCE "${out}" PROPERTY OBJECT_DEPENDS ${deps})
      target_sources(${target} PRIVATE "${out}")
    endif()
    return()
  endif()
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_DataStore.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND zt-embedgen "${out}" ${args}
    DEPENDS zt-embedgen ${deps}
    COMMENT "Embedding data items into ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
endfunction()
