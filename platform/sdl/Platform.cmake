# The SDL2 platform (Linux and other desktops), included by the top-level
# CMakeLists when ZT_PLATFORM is sdl.
set(ZT_ENTRY_POINT ${CMAKE_SOURCE_DIR}/app/Main.cpp)
set(ZT_EXECUTABLE_KIND "")  # a plain executable
set(ZT_DATA_STORE table)    # data items as a table compiled into each executable
