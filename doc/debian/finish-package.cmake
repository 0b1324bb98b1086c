# Run by CPack on the staged files of the Debian package, before they are packed: the manual
# page gzipped, and the copyright file, the changelog and the lintian overrides where Debian
# looks for them.
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/skelwright.1")
list(LENGTH pages count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one staged manual page, found: ${pages}")
endif()
get_filename_component(man1 "${pages}" DIRECTORY)
get_filename_component(share "${man1}/../.." ABSOLUTE)
set(doc "${share}/doc/skelwright")

# gzip -n: no name and no time stamp inside, so the same page gives the same bytes.
execute_process(COMMAND gzip -9nf "${pages}" RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "gzip of ${pages} failed")
endif()

file(MAKE_DIRECTORY "${doc}")
file(COPY "${CPACK_SKELWRIGHT_DEBIAN_DIR}/copyright" DESTINATION "${doc}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
execute_process(COMMAND gzip -9nc "${CPACK_SKELWRIGHT_DEBIAN_DIR}/changelog"
                OUTPUT_FILE "${doc}/changelog.gz" RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "gzip of the changelog failed")
endif()
file(CHMOD "${doc}/changelog.gz" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

set(overrides "${share}/lintian/overrides")
file(MAKE_DIRECTORY "${overrides}")
file(COPY_FILE "${CPACK_SKELWRIGHT_DEBIAN_DIR}/lintian-overrides" "${overrides}/skelwright")
file(CHMOD "${overrides}/skelwright" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
