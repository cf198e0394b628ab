# Copies the files that live next to the program into the build folder, so every
# build folder runs exactly as an installed program folder.
file(GLOB_RECURSE QV_DATA_FILES CONFIGURE_DEPENDS RELATIVE "${CMAKE_SOURCE_DIR}/data"
    "${CMAKE_SOURCE_DIR}/data/*")
set(QV_DATA_OUTPUTS "")
foreach(rel IN LISTS QV_DATA_FILES)
    set(out "${QV_PROGRAM_DIR}/${rel}")
    add_custom_command(OUTPUT "${out}"
        COMMAND ${CMAKE_COMMAND} -E copy_if_different "${CMAKE_SOURCE_DIR}/data/${rel}" "${out}"
        DEPENDS "${CMAKE_SOURCE_DIR}/data/${rel}"
        COMMENT "Copying data/${rel}"
        # Starter names hold parentheses, which the shell would read.
        VERBATIM)
    list(APPEND QV_DATA_OUTPUTS "${out}")
endforeach()
add_custom_target(qv_program_data ALL DEPENDS ${QV_DATA_OUTPUTS} ${QV_PROGRAM_DATA_EXTRA})
