# Run while installing (kv_install_desktop_entry): writes one desktop entry with the
# installed program's absolute path in its Exec value, through the kit's own writer of
# desktop entries. Takes KV_ENTRY_TOOL, KV_ENTRY_SOURCE, KV_ENTRY_DESTINATION and
# KV_ENTRY_PROGRAM (both relative to the prefix, or absolute).
get_filename_component(kv_prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
foreach(kv_var KV_ENTRY_DESTINATION KV_ENTRY_PROGRAM)
  if(NOT IS_ABSOLUTE "${${kv_var}}")
    set(${kv_var} "${kv_prefix}/${${kv_var}}")
  endif()
endforeach()
# DESTDIR stages the tree elsewhere; the entry names the program where it will be.
set(kv_entry_file "$ENV{DESTDIR}${KV_ENTRY_DESTINATION}")
message(STATUS "Installing: ${kv_entry_file}")
execute_process(COMMAND "${KV_ENTRY_TOOL}" "${KV_ENTRY_SOURCE}" "${kv_entry_file}" "${KV_ENTRY_PROGRAM}"
  COMMAND_ERROR_IS_FATAL ANY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${kv_entry_file}")
