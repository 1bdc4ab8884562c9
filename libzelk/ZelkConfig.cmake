# find_package(Zelk): the imported targets Zelk::zelk (shared) and
# Zelk::zelk_static.
include("${CMAKE_CURRENT_LIST_DIR}/ZelkTargets.cmake")
