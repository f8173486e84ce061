# kv_sim51_program(<name> <source> <output-dir>) builds an 8051 program from C (SDCC,
# default small model) or assembly (sdas8051 + sdld) into <output-dir>/<name>.ihx and
# <output-dir>/<name>.map, and appends both to the caller's KV_SIM51_PROGRAM_OUTPUTS.
find_program(KV_SDCC sdcc REQUIRED)
find_program(KV_SDAS8051 sdas8051 REQUIRED)
find_program(KV_SDLD sdld REQUIRED)

function(kv_sim51_program name source outdir)
  get_filename_component(ext ${source} LAST_EXT)
  set(out ${outdir}/${name})
  if(ext STREQUAL ".asm")
    add_custom_command(OUTPUT ${out}.ihx ${out}.map
      COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
      COMMAND ${KV_SDAS8051} -plosgff ${out}.rel ${source}
      COMMAND ${KV_SDLD} -m -i ${out}.ihx ${out}.rel > ${out}.ldlog
      DEPENDS ${source}
      COMMENT "Assembling 8051 program ${name}"
      VERBATIM)
  else()
    get_filename_component(srcdir ${source} DIRECTORY)
    file(GLOB headers ${srcdir}/*.h)
    add_custom_command(OUTPUT ${out}.ihx ${out}.map
      COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
      COMMAND ${KV_SDCC} -mmcs51 -o ${out}.ihx ${source}
      DEPENDS ${source} ${headers}
      COMMENT "Compiling 8051 program ${name} with SDCC"
      VERBATIM)
  endif()
  set(KV_SIM51_PROGRAM_OUTPUTS ${KV_SIM51_PROGRAM_OUTPUTS} ${out}.ihx ${out}.map PARENT_SCOPE)
endfunction()
