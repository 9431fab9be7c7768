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
# Programs that another program starts from the program folder; no link in
# the bin folder (corvane-dat runs corvane-dat-report for `report` and
# corvane-dat-serve for `serve`).
set(_corvane_helpers corvane-dat-report corvane-dat-serve)

install(TARGETS ${_corvane_programs} ${_corvane_helpers}
        RUNTIME DESTINATION ${CORVANE_INSTALL_PROGRAMDIR})
# A stripped install (cpack with CPACK_STRIP_FILES, or `cmake --install --strip`)
# also drops the compilers' .comment and .note sections, as Debian's own
# packaging does: they only name the tool chain.
if(CMAKE_OBJCOPY)
  foreach(_program IN LISTS _corvane_programs _corvane_helpers)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CORVANE_INSTALL_PROGRAMDIR}/${_program}\"
          COMMAND_ERROR_IS_FATAL ANY)
      endif()")
  endforeach()
endif()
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
# The udev rules for the common USB-serial programming cables: ModemManager
# leaves them alone and the user at the desk may open them. Into the prefix's
# lib/udev/rules.d, which udev reads (/usr/lib/udev/rules.d for the package).
set(CORVANE_INSTALL_UDEVRULESDIR "lib/udev/rules.d" CACHE STRING
    "Folder, relative to the prefix, for the udev rules of the programming cables")
install(FILES ${PROJECT_SOURCE_DIR}/packaging/70-corvane-tune.rules
        DESTINATION ${CORVANE_INSTALL_UDEVRULESDIR})

# --- who maintains the package, where it lives ------------------------------------
# One variable names the maintainer everywhere: the Maintainer field of the
# package, Upstream-Contact of the copyright file, the changelog's sign-off and
# the AppStream update contact. It starts from DEBFULLNAME and DEBEMAIL, as
# Debian's own packaging tools do, when both are set at the first configure.
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(_corvane_maintainer_default "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(_corvane_maintainer_default "Corvane Tune maintainers <maintainers@corvane-tune.example>")
endif()
set(CORVANE_MAINTAINER "${_corvane_maintainer_default}" CACHE STRING
    "Maintainer of the Debian package, as 'Full Name <address>'")
if(NOT CORVANE_MAINTAINER MATCHES "^[^<>@]*[^<>@ ] <([^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+)>$")
  message(FATAL_ERROR "CORVANE_MAINTAINER is '${CORVANE_MAINTAINER}'; it must read "
                      "'Full Name <address@host.domain>'")
endif()
set(CORVANE_MAINTAINER_EMAIL "${CMAKE_MATCH_1}")
set(CORVANE_HOMEPAGE "https://corvane-tune.example" CACHE STRING
    "Home page of the project, for the AppStream metadata and the copyright file")
# The AppStream metadata names the README's screenshots, docs/screenshots/*.png,
# as <this address>/<name>.png: publish that folder there.
set(CORVANE_SCREENSHOT_URL "${CORVANE_HOMEPAGE}/screenshots" CACHE STRING
    "Address under which the files of docs/screenshots are published")
# The date of the release PROJECT_VERSION names, for the manual pages and the
# AppStream release; the first entry of packaging/changelog.in has the same.
set(CORVANE_RELEASE_DATE 2026-12-31)
set(CORVANE_APPSTREAM_ID example.corvane_tune.CorvaneTune)

# --- documents: copyright, changelog, manual pages, AppStream metadata ---------------
# Filled in at configure time; the changelog and the manual pages are compressed
# at build time with gzip -9n (no name or time stamp in the header, so the
# package is the same whenever it is built).
find_program(CORVANE_GZIP gzip REQUIRED)
set(_corvane_doc_build ${CMAKE_BINARY_DIR}/packaging/doc)
set(_corvane_docdir ${CMAKE_INSTALL_DATADIR}/doc/corvane-tune)
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${_corvane_doc_build}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${_corvane_doc_build}/changelog @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/corvane-tune.metainfo.xml.in
               ${_corvane_doc_build}/${CORVANE_APPSTREAM_ID}.metainfo.xml @ONLY)
set(_corvane_gzipped ${_corvane_doc_build}/changelog)
foreach(_page corvane-tune corvane-dat corvane-virtual-radio)
  configure_file(${PROJECT_SOURCE_DIR}/docs/man/${_page}.1.in ${_corvane_doc_build}/${_page}.1 @ONLY)
  list(APPEND _corvane_gzipped ${_corvane_doc_build}/${_page}.1)
endforeach()
set(_corvane_gz_files)
foreach(_file IN LISTS _corvane_gzipped)
  add_custom_command(OUTPUT ${_file}.gz
                     COMMAND ${CORVANE_GZIP} -9nkf ${_file}
                     DEPENDS ${_file}
                     COMMENT "Compressing ${_file}"
                     VERBATIM)
  list(APPEND _corvane_gz_files ${_file}.gz)
endforeach()
add_custom_target(corvane_docs ALL DEPENDS ${_corvane_gz_files})

install(FILES ${_corvane_doc_build}/copyright ${_corvane_doc_build}/changelog.gz
        DESTINATION ${_corvane_docdir})
install(FILES ${_corvane_doc_build}/corvane-tune.1.gz ${_corvane_doc_build}/corvane-dat.1.gz
              ${_corvane_doc_build}/corvane-virtual-radio.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_corvane_doc_build}/${CORVANE_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# `cpack -G DEB` in the build folder: corvane-tune_<version>_<arch>.deb.
set(CPACK_PACKAGE_NAME corvane-tune)
set(CPACK_PACKAGE_VENDOR "Corvane")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${CORVANE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CORVANE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${CORVANE_HOMEPAGE}")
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
compares, packs and unpacks tuning data files and prints their tuning report
as PDF from the shell.
Its udev rules let the user at the desk open the common USB-serial
programming cables (CH340, PL2303, CP210x, FTDI) and keep ModemManager
away from them; other serial ports need membership of the dialout group.]=])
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
# The tuning records need Qt's SQLite driver, and its PostgreSQL driver for a
# records server the benches share: plugins that no library links, which
# dpkg-shlibdeps cannot see, so they are named here; and Qt's own translations,
# which Qt's file dialogs and standard buttons speak Chinese with.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql, qt6-translations-l10n")
# Chinese glyphs for the window and for the PDF report in Chinese; the tool
# works without them (the texts then show as boxes), so they are recommended.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-zenhei")

include(CPack)
