# kv_token_program(<name> SOURCE <file.c> OUTPUT_DIR <dir>)
# Builds a token program from C with SDCC (mcs51, small model) against the token-side SDK
# (examples/kv520sdk) and turns its Intel-HEX output into the flat binary that is
# downloaded into a token, with the kit's hexflat: <dir>/<name>.ihx and <dir>/<name>.bin.
# Makes the target <name> (built by default) whose property KV_TOKEN_PROGRAM_BINARY names
# the binary. Without SDCC nothing is made and KV_TOKEN_PROGRAMS_AVAILABLE is false.
include(KvSdcc)
if(KV_SDCC AND KV_SDAR)
  set(KV_TOKEN_PROGRAMS_AVAILABLE TRUE)
else()
  set(KV_TOKEN_PROGRAMS_AVAILABLE FALSE)
endif()

function(kv_token_program name)
  cmake_parse_arguments(ARG "" "SOURCE;OUTPUT_DIR" "" ${ARGN})
  if(NOT KV_TOKEN_PROGRAMS_AVAILABLE)
    return()
  endif()
  get_filename_component(source ${ARG_SOURCE} ABSOLUTE)
  set(out ${ARG_OUTPUT_DIR}/${name})
  set(sdk_library $<TARGET_PROPERTY:kv520sdk,KV520SDK_LIBRARY>)
  set(sdk_include $<TARGET_PROPERTY:kv520sdk,KV520SDK_INCLUDE_DIR>)
  add_custom_command(OUTPUT ${out}.ihx
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ARG_OUTPUT_DIR}
    COMMAND ${KV_SDCC} -mmcs51 -I${sdk_include} -o ${out}.ihx ${source} ${sdk_library}
    DEPENDS ${source} ${sdk_library} kv520sdk
    COMMENT "Compiling token program ${name} with SDCC and the token-side SDK"
    VERBATIM)
  add_custom_command(OUTPUT ${out}.bin
    COMMAND hexflat ${out}.ihx ${out}.bin
    DEPENDS ${out}.ihx hexflat
    COMMENT "Converting token program ${name} to its flat binary"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${out}.bin)
  set_target_properties(${name} PROPERTIES KV_TOKEN_PROGRAM_BINARY ${out}.bin)
endfunction()
