# Debian packages: `cpack -G DEB` in a build folder makes corvalenpoker_*.deb (the client) and
# cardroomd_*.deb (the server with its table views and system files). Library dependencies are
# read off the binaries by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvalenpoker)
set(CPACK_PACKAGE_VENDOR "CorvalenPoker")
set(CPACK_PACKAGE_CONTACT "CorvalenPoker developers <dev@corvalenpoker.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL corvalenpoker cardroomd)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_CORVALENPOKER_PACKAGE_NAME corvalenpoker)
set(CPACK_DEBIAN_CORVALENPOKER_DESCRIPTION "Desktop client for an online card room")
# The table views run in the browser engine; its locales and resources come with these.
set(CPACK_DEBIAN_CORVALENPOKER_PACKAGE_DEPENDS "libqt6webenginecore6-bin, libqt6webengine6-data, qt6-qpa-plugins, fonts-dejavu-core")
set(CPACK_DEBIAN_CARDROOMD_PACKAGE_NAME cardroomd)
set(CPACK_DEBIAN_CARDROOMD_DESCRIPTION "Card-room server: accounts, cashier, lobby, tables with robots")
set(CPACK_DEBIAN_CARDROOMD_PACKAGE_DEPENDS "libqt6sql6-sqlite")
set(CPACK_DEBIAN_CARDROOMD_PACKAGE_SECTION games)
include(CPack)
