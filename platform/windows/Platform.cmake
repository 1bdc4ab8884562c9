# The Windows platform (DirectDraw, winmm), included by the top-level
# CMakeLists when ZT_PLATFORM is windows.
set(ZT_ENTRY_POINT ${CMAKE_SOURCE_DIR}/app/WinMain.cpp)
set(ZT_EXECUTABLE_KIND WIN32) # a GUI program: WinMain, no console
set(ZT_DATA_STORE resources)  # data items as the executable's resources
set(ZT_MUSIC_DISK_LINK_OPTIONS -s) # the user's copy carries no debug information
enable_language(RC)
