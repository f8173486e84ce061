# Checks that a library exports exactly the 14 natives of com.KV520.KV520 as functions.
#   cmake -DNM=<nm> -DLIBRARY=<libjbridge.so> -P check_exports.cmake
set(expected
  Java_com_KV520_KV520_KVChangeDir
  Java_com_KV520_KV520_KVChangePin
  Java_com_KV520_KV520_KVClose
  Java_com_KV520_KV520_KVControl
  Java_com_KV520_KV520_KVCreateDir
  Java_com_KV520_KV520_KVCreateFile
  Java_com_KV520_KV520_KVEnum
  Java_com_KV520_KV520_KVEraseDir
  Java_com_KV520_KV520_KVExecute
  Java_com_KV520_KV520_KVFormatErrorMessage
  Java_com_KV520_KV520_KVGenRsaKey
  Java_com_KV520_KV520_KVOpen
  Java_com_KV520_KV520_KVVerifyPin
  Java_com_KV520_KV520_KVWriteFile
)

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()

set(exported)
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]* *([A-Za-z]) ([^ ]+)$")
    set(kind ${CMAKE_MATCH_1})
    set(name ${CMAKE_MATCH_2})
    if(name MATCHES "^Java_" AND NOT kind STREQUAL "T")
      message(FATAL_ERROR "${name} is exported as '${kind}', not as a function")
    endif()
    list(APPEND exported ${name})
  endif()
endforeach()

list(SORT exported)
list(SORT expected)
if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "exported symbols differ\n  expected: ${expected}\n  exported: ${exported}")
endif()
message(STATUS "exports: the 14 natives and nothing else")
