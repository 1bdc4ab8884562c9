# Copies the disk maker and the runtimes of made disks that FROM holds into
# TO, and takes out of TO those FROM no longer holds, so that the site offers
# only what it can make.
#   cmake -DFROM=runtimes -DTO=site/runtimes -P SiteRuntimes.cmake
cmake_minimum_required(VERSION 3.20)
foreach(name disk-maker.wasm zonatrak zonatrak.exe zonatrak.html)
  if(EXISTS "${FROM}/${name}")
    configure_file("${FROM}/${name}" "${TO}/${name}" COPYONLY) # rewritten only when it differs
  else()
    file(REMOVE "${TO}/${name}")
  endif()
endforeach()
