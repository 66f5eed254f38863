# Run by CPack after it has installed the files into its staging folder and before it makes
# the package: the manual pages compressed, and the copyright file and the changelog in
# usr/share/doc/cinefolio/, as Debian packages hold them.
message(STATUS "staging: ${CPACK_TEMPORARY_DIRECTORY} / ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
