# qm_enable_tests_here(): tests added in the calling folder are seen by CTest even when it is
# processed before the top folder enables testing (the Windows parts keep their Wine tests beside
# the code they test: the audio module, the installer). Does nothing when testing is already on
# for this folder through its parents. A macro: enable_testing() marks the caller's scope.
macro(qm_enable_tests_here)
  if(NOT CMAKE_TESTING_ENABLED)
    enable_testing()
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY
      TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/CTestTestfile.cmake)
  endif()
endmacro()
