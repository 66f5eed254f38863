# Run by CPack after it has installed the files into its staging folder and before it makes
# the package: the manual pages compressed, and the copyright file and the changelog in
# usr/share/doc/cinefolio/, as Debian packages hold them. gzip -n leaves out the file's name
# and time, so that the same sources make the same package.
set(stage ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${stage}/share/doc/${CPACK_PACKAGE_NAME})

file(GLOB manual_pages ${stage}/share/man/man1/*.1)
foreach(page IN LISTS manual_pages)
    execute_process(COMMAND gzip -9nf ${page} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

file(MAKE_DIRECTORY ${doc})
file(COPY_FILE ${CPACK_CINEFOLIO_DOCS}/copyright ${doc}/copyright)

# The changelog's date as Debian writes it (RFC 5322), from the release's date.
execute_process(COMMAND date -u -R -d "${CPACK_CINEFOLIO_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
set(VERSION ${CPACK_PACKAGE_VERSION})
set(MAINTAINER ${CPACK_PACKAGE_CONTACT})
configure_file(${CPACK_CINEFOLIO_DOCS}/changelog.in ${doc}/changelog @ONLY)
execute_process(COMMAND gzip -9nf ${doc}/changelog COMMAND_ERROR_IS_FATAL ANY)
