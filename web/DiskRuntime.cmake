# The web runtime of made disks (zelk disk build): the web edition's page as
# one file, its scripts bundled, its audio worklet and its program's module
# inlined, with an empty place for a disk's items (zt-webruntime,
# disk/WebRuntimeGen.cpp).  Written to the runtimes of the native build
# folder, where zelk finds it; no part of the site.
set(web_runtime ${ZT_RUNTIMES_DIR}/zonatrak.html)
file(GLOB web_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.js)
add_custom_command(
  OUTPUT ${web_runtime}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZT_RUNTIMES_DIR}
  COMMAND zt-webruntime ${web_runtime} ${CMAKE_CURRENT_SOURCE_DIR}/index.html ${CMAKE_CURRENT_SOURCE_DIR}/zonatrak.js
    ${CMAKE_CURRENT_SOURCE_DIR}/audio-worklet.js $<TARGET_FILE:zonatrak>
  DEPENDS zt-webruntime zonatrak ${CMAKE_CURRENT_SOURCE_DIR}/index.html ${web_scripts}
  COMMENT "Writing the web runtime of made disks"
  VERBATIM)
add_custom_target(disk_runtime ALL DEPENDS ${web_runtime})

# The disk maker in a page (disk/WebMaker.cpp, driven by web/disk-maker.js):
# the same code as zelk disk build, with our disk's inputs it needs, kept
# beside the web runtime.  A reactor module, as the music disk's.
add_executable(disk-maker ${CMAKE_SOURCE_DIR}/disk/WebMaker.cpp)
target_link_libraries(disk-maker PRIVATE zt_disk)
target_link_options(disk-maker PRIVATE -mexec-model=reactor -Wl,-z,stack-size=1048576 -s)
zt_embed_data(disk-maker ${ZT_STOCK_DISK_ITEMS})
add_dependencies(disk-maker zt_pictures)
add_custom_command(TARGET disk-maker POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZT_RUNTIMES_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:disk-maker> ${ZT_RUNTIMES_DIR}/disk-maker.wasm
  VERBATIM)

# The tracker's "Make a disk" takes the disk maker and the runtimes from the
# site's runtimes/, fetched only when a disk is first made: those this build
# made and those the native and Windows builds left beside them, whichever
# are there as the site is built (one missing is a platform the tracker says
# it cannot make).  Run on every build, since the other builds write theirs
# when they will.
add_custom_target(site_runtimes ALL
  COMMAND ${CMAKE_COMMAND} -DFROM=${ZT_RUNTIMES_DIR} -DTO=${site_dir}/runtimes
    -P ${CMAKE_CURRENT_SOURCE_DIR}/SiteRuntimes.cmake
  COMMENT "Copying the runtimes of made disks into the site"
  VERBATIM)
add_dependencies(site_runtimes disk_runtime disk-maker)
