# Puts the package's lintian overrides (cmake/lintian-overrides) into the tree that cpack
# packs, so that they are in the Debian package and in no `make install`. Run by cpack,
# as CPACK_PRE_BUILD_SCRIPTS.
set(overrides ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides)
foreach(directory share/lintian share/lintian/overrides)
  set(path ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${directory})
  file(MAKE_DIRECTORY ${path})
  file(CHMOD ${path} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
       GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
file(COPY_FILE ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides ${overrides}/brivel)
file(CHMOD ${overrides}/brivel PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
