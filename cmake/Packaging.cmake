# The Debian package, made by CPack from the same install rules as `cmake --install`:
# `cmake --build build --target package` gives orrindale_<version>_<arch>.deb. Its
# manual page, Bash completion, copyright and changelog are installed here.
find_program(GZIP gzip REQUIRED)
set(ORRINDALE_DOC_DIR ${CMAKE_BINARY_DIR}/doc)
# The version where they name it; compressed the way Debian wants them: the best
# compression, no name or time inside.
configure_file(${PROJECT_SOURCE_DIR}/resources/debian/changelog
               ${ORRINDALE_DOC_DIR}/changelog @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/resources/orrindale.1 ${ORRINDALE_DOC_DIR}/orrindale.1 @ONLY)
foreach(page IN ITEMS orrindale.1 changelog)
    set(source ${ORRINDALE_DOC_DIR}/${page})
    add_custom_command(OUTPUT ${ORRINDALE_DOC_DIR}/${page}.gz
        COMMAND ${GZIP} -9nc ${source} > ${ORRINDALE_DOC_DIR}/${page}.gz
        DEPENDS ${source}
        COMMENT "Compressing ${page}")
    list(APPEND ORRINDALE_DOCS ${ORRINDALE_DOC_DIR}/${page}.gz)
endforeach()
add_custom_target(orrindale_docs ALL DEPENDS ${ORRINDALE_DOCS})

install(FILES ${ORRINDALE_DOC_DIR}/orrindale.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/resources/orrindale.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME orrindale)
install(FILES ${PROJECT_SOURCE_DIR}/resources/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME orrindale)
install(FILES ${PROJECT_SOURCE_DIR}/resources/debian/copyright
              ${ORRINDALE_DOC_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orrindale)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orrindale)
set(CPACK_PACKAGE_VENDOR Velmora)
set(CPACK_PACKAGE_CONTACT "Velmora <support@velmora.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Velmora <support@velmora.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "join many spreadsheet files into one new spreadsheet document")
set(CPACK_PACKAGE_DESCRIPTION
    "Orrindale lists spreadsheet files (OpenDocument, Excel, CSV and whatever else\n\
LibreOffice opens), puts them in order and joins them into one new document:\n\
every row of every file in one sheet, or one sheet per file. It drives the\n\
installed LibreOffice, from its window or from the command line.")
# The Qt and C libraries are found by dpkg-shlibdeps; the office's own libraries, from
# its program folder, come with the office, which the program needs anyway.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${LIBREOFFICE_PROGRAM_DIR})
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libreoffice-calc")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
