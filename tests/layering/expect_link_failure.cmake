# Builds TARGET in BUILD_DIR and passes only if the link fails on SYMBOL: a
# failure of any other kind (a compile error, a missing file) is no proof.
#
#   cmake -DBUILD_DIR=... -DTARGET=... -DSYMBOL=... -P expect_link_failure.cmake
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(status EQUAL 0)
  message(FATAL_ERROR "${TARGET} linked: a call to ${SYMBOL} crossed the layers unseen")
endif()
if(NOT output MATCHES "undefined reference to [`']${SYMBOL}")
  message(FATAL_ERROR "${TARGET} failed, but not for want of ${SYMBOL}:\n${output}")
endif()
message(STATUS "${TARGET} does not link: ${SYMBOL} is out of its reach")
