# kv_add_fuzzer(<name> SOURCE <harness.cpp> CORPUS <dir> [DICT <file>] LIBS <lib>...
#               [DEFINITIONS <def>...] [OWN_REPLAY])
# One libFuzzer target and the replay of its corpus (OWN_REPLAY: a test of the folder
# replays it its own way).
#
# The harness defines LLVMFuzzerTestOneInput and checks its invariants with KV_FUZZ_CHECK
# (platform/testing/fuzz_check.h). With KV_BUILD_FUZZERS it becomes the fuzzer <name>
# (clang, AddressSanitizer and UndefinedBehaviorSanitizer, see the top-level CMakeLists);
# with testing on, the unit test <name>_corpus runs it on every file of the corpus folder,
# so every input the fuzzer kept (findings included) is checked on each build.
set(KV_FUZZ_TARGETS "" CACHE INTERNAL "The libFuzzer targets with their corpus and dictionary")

function(kv_add_fuzzer name)
  cmake_parse_arguments(ARG "OWN_REPLAY" "SOURCE;CORPUS;DICT" "LIBS;DEFINITIONS" ${ARGN})
  if(KV_BUILD_FUZZERS)
    add_executable(${name} ${ARG_SOURCE})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} kv_hid_testing)
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(dict "${ARG_DICT}")
    if(dict)
      set(dict "${CMAKE_CURRENT_SOURCE_DIR}/${dict}")
    endif()
    set(KV_FUZZ_TARGETS "${KV_FUZZ_TARGETS};${name}|$<TARGET_FILE:${name}>|${CMAKE_CURRENT_SOURCE_DIR}/${ARG_CORPUS}|${dict}"
        CACHE INTERNAL "")
  endif()
  if(BUILD_TESTING AND NOT ARG_OWN_REPLAY)
    kv_add_gtest(${name}_corpus LABELS unit
      SOURCES ${ARG_SOURCE} ${PROJECT_SOURCE_DIR}/platform/testing/fuzz_corpus_replay.cpp
      LIBS ${ARG_LIBS} kv_hid_testing)
    target_compile_definitions(${name}_corpus PRIVATE ${ARG_DEFINITIONS}
      KV_FUZZ_CORPUS="${CMAKE_CURRENT_SOURCE_DIR}/${ARG_CORPUS}" KV_FUZZ_SUITE=${name})
  endif()
endfunction()
