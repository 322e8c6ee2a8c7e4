# Writes the GResource manifest that lists every file of the built
# interface folder (DIST) under the prefix /tessel/interface, to OUT.
file(GLOB_RECURSE files RELATIVE ${DIST} ${DIST}/*)
list(SORT files)
set(xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n  <gresource prefix=\"/tessel/interface\">\n")
foreach(f ${files})
  string(APPEND xml "    <file>${f}</file>\n")
endforeach()
string(APPEND xml "  </gresource>\n</gresources>\n")
if(NOT files)
  message(FATAL_ERROR "the built interface folder ${DIST} is empty")
endif()
file(WRITE ${OUT}.tmp "${xml}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
