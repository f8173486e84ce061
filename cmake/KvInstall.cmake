# The installed kit works from its prefix alone, wherever that is:
# - programs and libraries that load the kit's shared libraries find them through a run
#   path relative to their own folder ($ORIGIN), so no LD_LIBRARY_PATH is needed and the
#   tree can move; every other program and library has no run path at all;
# - data files are found from the program's own folder (kv_relative_path below);
# - each window program has a desktop entry, whose Exec names the installed program by its
#   absolute path (written when installing, when the prefix is known), and an icon.
#
# No run path, in the build tree or installed, holds an empty or relative entry: the loader
# reads those as the current folder, where anyone may have put a library. CMake's own way
# of changing a run path when installing pads the build tree's run path with empty entries
# (and always ends it with one), so no target is left to it: a target that loads none of
# the kit's libraries gets no run path, and kv_install_rpath gives the others $ORIGIN-based
# run paths in both trees (install/tests/run_paths_test.sh checks every file of both).

# kv_relative_path(<var> <from-folder> <to-path>): the path from one place of the installed
# tree to another, both relative to the prefix ("bin" "lib" -> "../lib").
function(kv_relative_path var from to)
  file(RELATIVE_PATH relative /prefix/${from} /prefix/${to})
  string(REGEX REPLACE "/$" "" relative "${relative}")
  set(${var} "${relative}" PARENT_SCOPE)
endfunction()

# kv_origin_entry(<var> <from-folder> <to-folder>): the run-path entry that leads from a file
# in one absolute folder to another: $ORIGIN, or $ORIGIN/<relative path>.
function(kv_origin_entry var from to)
  file(RELATIVE_PATH relative ${from} ${to})
  string(REGEX REPLACE "/$" "" relative "${relative}")
  if(relative STREQUAL "")
    set(${var} "$ORIGIN" PARENT_SCOPE)
  else()
    set(${var} "$ORIGIN/${relative}" PARENT_SCOPE)
  endif()
endfunction()

# kv_install_rpath(<target> <folder>... [LOADS <library>...] [COMPONENT <component>])
# The run paths of a target installed to each <folder> (relative to the prefix) that loads
# the kit's shared <library> targets, linked or with dlopen by name. In the build tree the
# run path leads to the libraries' build folders; each installed copy gets the path from its
# folder to the kit's library folder (bin -> $ORIGIN/../lib). Call it after the target's
# install(TARGETS), in the same component. Without LOADS the target has no run path.
function(kv_install_rpath target)
  cmake_parse_arguments(ARG "" "COMPONENT" "LOADS" ${ARGN})
  set(folders ${ARG_UNPARSED_ARGUMENTS})
  # The target's file is never changed by CMake when installing: its run path is the same
  # in both trees until the step below rewrites the installed copies.
  set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "")
  if(NOT ARG_LOADS)
    return()
  endif()

  get_target_property(target_dir ${target} BINARY_DIR)
  set(build_rpath "")
  foreach(library IN LISTS ARG_LOADS)
    get_target_property(library_dir ${library} BINARY_DIR)
    kv_origin_entry(entry ${target_dir} ${library_dir})
    list(APPEND build_rpath "${entry}")
  endforeach()
  list(REMOVE_DUPLICATES build_rpath)
  list(JOIN build_rpath ":" build_rpath)

  set(component "")
  if(ARG_COMPONENT)
    set(component COMPONENT ${ARG_COMPONENT})
  endif()
  set(longest 0)
  foreach(folder IN LISTS folders)
    kv_relative_path(relative ${folder} ${CMAKE_INSTALL_LIBDIR})
    if(relative STREQUAL "")
      set(install_rpath "$ORIGIN")
    else()
      set(install_rpath "$ORIGIN/${relative}")
    endif()
    string(LENGTH "${install_rpath}" length)
    if(length GREATER longest)
      set(longest ${length})
    endif()
    # The installed copy's run path is rewritten in place, so it must not be longer than
    # the build tree's (made long enough below).
    install(CODE "file(RPATH_SET FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${folder}/$<TARGET_FILE_NAME:${target}>\"
      NEW_RPATH \"${install_rpath}\")" ${component})
  endforeach()
  # Trailing slashes make room and change nothing: the loader drops them.
  string(LENGTH "${build_rpath}" length)
  while(length LESS longest)
    string(APPEND build_rpath "/")
    math(EXPR length "${length} + 1")
  endwhile()
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${build_rpath}")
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
