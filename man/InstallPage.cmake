# Installs the manual page with its FILES naming where the files really are: under the prefix
# that cmake --install is installing into now, which need not be the configured one.
# Run at install time, from the install rule in CMakeLists.txt, which sets:
#   page_template  the page, its version and date filled in at configure time, its
#                  directories written as ${BINDIR}, ${DATADIR}, ${MANDIR} and ${DOCDIR}
#   page_dirs      each of those names with its install directory, relative to the prefix
#                  (GNUInstallDirs' CMAKE_INSTALL_BINDIR, ...) or absolute
#   page_suffix    what a packager's tools add to the page's own file name after the install
#                  (MAN_PAGE_SUFFIX), written in its FILES as ${PAGE_SUFFIX}

while(page_dirs)
    list(POP_FRONT page_dirs name dir)
    cmake_path(ABSOLUTE_PATH dir BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE OUTPUT_VARIABLE path)
    set(installed_${name} "${path}")
    # As the page writes it: in roff a backslash starts an escape, and a plain - may be drawn
    # as a hyphen.
    string(REPLACE "\\" "\\e" path "${path}")
    string(REPLACE "-" "\\-" ${name} "${path}")
endwhile()
set(PAGE_SUFFIX "${page_suffix}")
file(READ "${page_template}" page)
string(CONFIGURE "${page}" page)
# Written under a name of its own, so that installs into two prefixes at once do not meet.
string(RANDOM LENGTH 12 tag)
cmake_path(GET page_template PARENT_PATH build)
set(scratch "${build}/man-${tag}")
file(WRITE "${scratch}/thread-sample.1" "${page}")
file(INSTALL DESTINATION "${installed_MANDIR}/man1" TYPE FILE FILES "${scratch}/thread-sample.1")
file(REMOVE_RECURSE "${scratch}")
