# Fails unless the fake libftdi1 (fake_libftdi.cpp) defines every ftdi_* and libusb_* function
# the program's library calls: one it lacks would run the real library on the fake's context.
# cmake -DNM=<nm> -DLIBRARY=<the program's library> -DFAKE=<the fake's object> -P <this file>
execute_process(COMMAND ${NM} -u ${LIBRARY} OUTPUT_VARIABLE called COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${NM} --defined-only ${FAKE} OUTPUT_VARIABLE defined
                COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "U (ftdi|libusb)_[A-Za-z0-9_]+" called "${called}")
list(TRANSFORM called REPLACE "^U " "")
list(REMOVE_DUPLICATES called)
if(NOT called)
  message(FATAL_ERROR "${LIBRARY} calls no ftdi_* function: the check looks in the wrong place")
endif()
set(missing)
foreach(name ${called})
  if(NOT defined MATCHES " T ${name}\n")
    list(APPEND missing ${name})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "the fake libftdi1 does not stand in for: ${missing}")
endif()
list(LENGTH called count)
message(STATUS "the fake libftdi1 stands in for all ${count} functions called")
