# The installed kit works from its prefix alone, wherever that is:
# - programs and libraries find the kit's shared libraries through a run path relative to
#   their own folder ($ORIGIN), so no LD_LIBRARY_PATH is needed and the tree can move;
# - data files are found from the program's own folder (kv_relative_path below);
# - each window program has a desktop entry, whose Exec names the installed program by its
#   absolute path (written when installing, when the prefix is known), and an icon.

# kv_relative_path(<var> <from-folder> <to-path>): the path from one place of the installed
# tree to another, both relative to the prefix ("bin" "lib" -> "../lib").
function(kv_relative_path var from to)
  file(RELATIVE_PATH relative /prefix/${from} /prefix/${to})
  string(REGEX REPLACE "/$" "" relative "${relative}")
  set(${var} "${relative}" PARENT_SCOPE)
endfunction()

# kv_origin_rpath(<var> <folder>...): the run path of a file installed in each <folder>,
# leading to the kit's library folder.
function(kv_origin_rpath var)
  set(rpath "")
  foreach(folder IN LISTS ARGN)
    kv_relative_path(relative ${folder} ${CMAKE_INSTALL_LIBDIR})
    if(relative STREQUAL "")
      list(APPEND rpath "$ORIGIN")
    else()
      list(APPEND rpath "$ORIGIN/${relative}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES rpath)
  set(${var} "${rpath}" PARENT_SCOPE)
endfunction()

# Every target installed to the program folder (the default of every target made after
# this); libraries installed elsewhere call kv_install_rpath.
kv_origin_rpath(CMAKE_INSTALL_RPATH ${CMAKE_INSTALL_BINDIR})

# kv_install_rpath(<target> <folder>...): the run path of a target installed to the given
# folders (relative to the prefix).
function(kv_install_rpath target)
  kv_origin_rpath(rpath ${ARGN})
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${rpath}")
endfunction()

# kv_install_desktop_entry(ENTRY <file.desktop> PROGRAM <name> ICON <file.svg>
#                          [PROGRAM_DIR <folder>] [COMPONENT <component>])
# Installs the desktop entry <file.desktop> to share/applications/ with its Exec program
# made the installed <PROGRAM_DIR>/<name> (default: the program folder), and the icon as
# share/icons/hicolor/scalable/apps/<entry name>.svg, the name its Icon key gives.
set(KV_INSTALL_DESKTOP_ENTRY_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/KvInstallDesktopEntry.cmake)
function(kv_install_desktop_entry)
  cmake_parse_arguments(ARG "" "ENTRY;PROGRAM;ICON;PROGRAM_DIR;COMPONENT" "" ${ARGN})
  get_filename_component(entry ${ARG_ENTRY} ABSOLUTE)
  get_filename_component(icon ${ARG_ICON} ABSOLUTE)
  get_filename_component(name ${entry} NAME)
  string(REGEX REPLACE "\\.desktop$" "" id "${name}")
  if(NOT ARG_PROGRAM_DIR)
    set(ARG_PROGRAM_DIR ${CMAKE_INSTALL_BINDIR})
  endif()
  set(component "")
  if(ARG_COMPONENT)
    set(component COMPONENT ${ARG_COMPONENT})
  endif()
  install(CODE "
    set(KV_ENTRY_TOOL \"$<TARGET_FILE:kv_write_desktop_entry>\")
    set(KV_ENTRY_SOURCE \"${entry}\")
    set(KV_ENTRY_DESTINATION \"${CMAKE_INSTALL_DATADIR}/applications/${name}\")
    set(KV_ENTRY_PROGRAM \"${ARG_PROGRAM_DIR}/${ARG_PROGRAM}\")
    include(\"${KV_INSTALL_DESKTOP_ENTRY_SCRIPT}\")"
    ${component})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    RENAME ${id}.svg ${component})
endfunction()
