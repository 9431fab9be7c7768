# Install layout and the Debian package.
#
# The tool finds CSWJ.dat beside its own executable, so the three programs and
# the default data file share one program folder; the bin folder holds relative
# symbolic links to them. A program started through such a link still sees its
# program folder: Qt takes the executable's path from /proc/self/exe.
#
# The program folder is <prefix>/lib/corvane-tune, not the multiarch library
# folder: it holds programs and their data, not shared libraries, and a fixed
# path is one that the README, scripts and support can name on every machine.
include(GNUInstallDirs)

set(CORVANE_INSTALL_PROGRAMDIR "lib/corvane-tune" CACHE STRING
    "Folder, relative to the prefix, for the programs and CSWJ.dat")

set(_corvane_programs corvane-tune corvane-virtual-radio corvane-dat)

install(TARGETS ${_corvane_programs} RUNTIME DESTINATION ${CORVANE_INSTALL_PROGRAMDIR})
install(FILES ${CORVANE_DEFAULT_DAT} DESTINATION ${CORVANE_INSTALL_PROGRAMDIR})

# Relative links keep working wherever the tree is unpacked (a staging folder,
# `dpkg-deb -x`, another prefix).
file(RELATIVE_PATH _corvane_link_target
     ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${CORVANE_INSTALL_PROGRAMDIR})
set(_corvane_link_dir ${CMAKE_BINARY_DIR}/packaging/bin)
file(REMOVE_RECURSE ${_corvane_link_dir})
file(MAKE_DIRECTORY ${_corvane_link_dir})
foreach(_program IN LISTS _corvane_programs)
  file(CREATE_LINK ${_corvane_link_target}/${_program} ${_corvane_link_dir}/${_program} SYMBOLIC)
  # install(FILES) copies a symbolic link as a link.
  install(FILES ${_corvane_link_dir}/${_program} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/packaging/corvane-tune.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/corvane-tune.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# `cpack -G DEB` in the build folder: corvane-tune_<version>_<arch>.deb.
set(CPACK_PACKAGE_NAME corvane-tune)
set(CPACK_PACKAGE_VENDOR "Corvane")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Corvane Tune maintainers <maintainers@corvane-tune.example>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tuning tool for UHF hand-held two-way radios")
# The long description, wrapped for `apt show`; an empty line parts paragraphs.
set(CPACK_PACKAGE_DESCRIPTION [=[
Corvane Tune reads the 209-byte tuning image of a UHF hand-held two-way
radio over a serial cable and lets a technician adjust every calibration
value per frequency point, the band and the model while watching an
instrument: each change is sent to the radio at once. It writes the image
back to the radio, and saves and opens tuning data files (*.dat).
English and Chinese.

The package also holds corvane-virtual-radio, a radio on a pseudo-terminal
for practice and training without hardware, and corvane-dat, which shows,
compares, packs and unpacks tuning data files from the shell.
Using a serial port needs membership of the dialout group.]=])
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_PACKAGE_NAME corvane-tune)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps names the libraries' packages (libqt6core6, libqt6gui6,
# libqt6widgets6, libqt6serialport6, libc6, ...). On Debian 12 the xcb platform
# plugin, without which the tool does not start on a desktop, ships in
# libqt6gui6 itself, so that dependency covers it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
