# The browser platform, included by the top-level CMakeLists when ZT_PLATFORM
# is web (cmake/wasm32-wasi.cmake chooses it).  The music disk is a
# WebAssembly reactor module; the page in web/ loads it, starts it and runs
# its audio in an audio worklet.
set(ZT_ENTRY_POINT ${CMAKE_SOURCE_DIR}/app/WebMain.cpp)
set(ZT_EXECUTABLE_KIND "")
set(ZT_DATA_STORE table)
# A reactor: the page calls _initialize, then the exports.  1 MB of stack.
set(ZT_MUSIC_DISK_LINK_OPTIONS -mexec-model=reactor -Wl,-z,stack-size=1048576 -s)
# The page builds the waveform bank once for its instances (zt_waveforms_build).
set(ZT_WAVEFORMS_FROM_OUTSIDE ON)
