# Install rules and the Debian package (scripts/package runs cpack on a built tree).
#
# The program finds its resources beside itself, so the installed program folder is
# /usr/lib/korvath: the program and the contents of resources/. /usr/bin/korvath links to
# it. That folder is not writable by the users: the program then keeps its ini files,
# database, layouts, templates and videos in each user's data folder (~/.local/share/korvath),
# filled from the installed defaults at the first start.

set(KORVATH_INSTALL_DIR lib/korvath)

install(TARGETS korvath RUNTIME DESTINATION ${KORVATH_INSTALL_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION ${KORVATH_INSTALL_DIR})

# a relative link, so that it holds wherever the package tree is unpacked
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
file(CREATE_LINK ../${KORVATH_INSTALL_DIR}/korvath ${CMAKE_BINARY_DIR}/packaging/korvath SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/packaging/korvath DESTINATION bin)

install(FILES ${CMAKE_SOURCE_DIR}/packaging/korvath.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/korvath.svg DESTINATION share/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvath)
set(CPACK_PACKAGE_VENDOR "Korvath")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Korvath <korvath@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Storeroom and stock books of a small firm (Simplified Chinese)")
set(CPACK_PACKAGE_DESCRIPTION
    "Korvath keeps master data, stock bills, stock on hand per store and batch, payables and receivables, month-end closing and reports with printing and spreadsheet export. It runs on an embedded SQLite file or on a MariaDB/MySQL server.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# the libraries the program links come from dpkg-shlibdeps; the Qt plug-ins it loads at run
# time are named here (and the charts library of the overview, also found by dpkg-shlibdeps): the
# SQLite driver is needed for the first start, the others for a server database; the fonts serve the
# Chinese screens, xdg-utils opens exported sheets, and the MariaDB client programs make and restore a
# server database's backup
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's Chinese translations give the standard dialogs and buttons their Chinese texts; libsodium
# checks the operators' password hashes
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6gui6, qt6-translations-l10n, libqt6charts6, libsodium23")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-mysql, fonts-noto-cjk | fonts-wqy-microhei, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "mariadb-client, libqt6sql6-odbc, mariadb-server")
include(CPack)
