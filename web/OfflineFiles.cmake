# Writes SITE/service-worker.js: the template TEMPLATE after a first line that
# lists every other file in SITE with its SHA-256 and names the site's
# version, a hash of them all and of the template.
#   cmake -DSITE=folder -DTEMPLATE=web/service-worker.js -P OfflineFiles.cmake
# The browser tests run it too, on a site they change.
cmake_minimum_required(VERSION 3.21)
if(NOT IS_DIRECTORY "${SITE}" OR NOT EXISTS "${TEMPLATE}")
  message(FATAL_ERROR "usage: cmake -DSITE=folder -DTEMPLATE=service-worker.js -P OfflineFiles.cmake")
endif()
set(worker service-worker.js)
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${SITE}" "${SITE}/*")
list(REMOVE_ITEM files ${worker})
list(SORT files)
file(READ "${TEMPLATE}" body)
set(entries "")
set(everything "${body}")
foreach(file ${files})
  file(SHA256 "${SITE}/${file}" hash)
  string(APPEND entries "\n  ['${file}', '${hash}'],")
  string(APPEND everything "${file} ${hash}\n")
endforeach()
string(SHA256 version "${everything}")
string(SUBSTRING "${version}" 0 16 version)
set(text "// Written at build time from the site's files.\nconst SITE = { version: '${version}', files: [${entries}\n] };\n\n${body}")
set(output "${SITE}/${worker}")
if(EXISTS "${output}")
  file(READ "${output}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
# Whole or not at all: a server never sees half a worker.
file(WRITE "${output}.part" "${text}")
file(RENAME "${output}.part" "${output}")
