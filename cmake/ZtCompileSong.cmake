# zt_compile_song(OUTVAR SOURCE)
# Compiles a song source with the host tool zelk at build time into
# CMAKE_CURRENT_BINARY_DIR/songs/<name>.zlk and puts that path in OUTVAR, so
# it can be handed on, for example to zt_embed_data.
function(zt_compile_song outvar source)
  get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(name "${source}" NAME_WE)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/songs/${name}.zlk")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/songs"
    COMMAND zelk compile "${source}" -o "${out}"
    DEPENDS zelk "${source}"
    COMMENT "Compiling song ${name}"
    VERBATIM)
  set(${outvar} "${out}" PARENT_SCOPE)
endfunction()
