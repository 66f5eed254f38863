# The Debian package, made by CPack's DEB generator from what `cmake --install` installs, with
# prefix /usr. Its dependencies come from the libraries the programs link (dpkg-shlibdeps).
# package_files.cmake adds what a Debian package holds beyond the install: the compressed
# manual pages, the copyright file and the changelog.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cinefolio)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "El equipo de Cinefolio <equipo@cinefolio.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "catálogo de películas en fichas")
set(CPACK_PACKAGE_DESCRIPTION
    "Cinefolio guarda una colección de películas como fichas con sus títulos,
año, nacionalidad, tema, color, duración, actores, equipo técnico, una
imagen y notas; las busca por su título, las corrige, las borra, las
imprime y hace listados por número, título o tema. El catálogo son
tablas .dbf con notas .fpt e índices .cdx.
Incluye dbfutil, que examina y cambia esas tablas desde una terminal.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The windows and printed pages use Arial's metrics, which Liberation Sans has; no library
# link shows that.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_files.cmake)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# For package_files.cmake, which CPack runs with its own variables only.
set(CPACK_CINEFOLIO_DOCS ${CMAKE_CURRENT_LIST_DIR})
set(CPACK_CINEFOLIO_RELEASE_DATE ${CINEFOLIO_RELEASE_DATE})
include(CPack)
