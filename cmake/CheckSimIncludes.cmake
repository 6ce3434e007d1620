# cmake -DSIM_DIR=<tools/instrument-sim> -P CheckSimIncludes.cmake
#
# Fails when a simulator includes a header of src/instruments other than the
# clock and the Bluetooth LE backend seam: simulators keep their protocol
# code (frames, CRCs, encodings, log-line checks) apart from the drivers'.
set(allowed "common/Clock.h" "common/FastClock.h" "transport/ble/BleBackend.h")
file(GLOB_RECURSE sources "${SIM_DIR}/*.h" "${SIM_DIR}/*.cpp")
set(bad "")
foreach(src ${sources})
  file(STRINGS "${src}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" header "${line}")
    if(EXISTS "${SIM_DIR}/${header}")
      continue()
    endif()
    list(FIND allowed "${header}" at)
    if(at EQUAL -1)
      list(APPEND bad "${src}: ${header}")
    endif()
  endforeach()
endforeach()
if(bad)
  list(JOIN bad "\n" text)
  message(FATAL_ERROR "Simulators include driver code:\n${text}")
endif()
