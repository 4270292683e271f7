# cmake -DTOOL=velmo-shader -DSHADER=FILE -DGOLDEN=FILE -DCODE=N -P CheckDump.cmake:
# `velmo-shader check SHADER` must print exactly GOLDEN and exit with CODE.
execute_process(COMMAND ${TOOL} check ${SHADER} OUTPUT_VARIABLE out RESULT_VARIABLE code)
file(READ ${GOLDEN} golden)
if(NOT out STREQUAL golden)
  message(FATAL_ERROR "velmo-shader check ${SHADER} differs from ${GOLDEN}:\n${out}")
endif()
if(NOT code EQUAL CODE)
  message(FATAL_ERROR "velmo-shader check ${SHADER} exited with ${code}, not ${CODE}")
endif()
