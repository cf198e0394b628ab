# The integral rule text becomes the compiled table that the block builders read.
set(QV_INTRULES_DIR "${CMAKE_SOURCE_DIR}/src/inttable/rules")
file(GLOB QV_INTRULES_FILES CONFIGURE_DEPENDS "${QV_INTRULES_DIR}/*.txt")
set(QV_INTRULES_GEN "${CMAKE_SOURCE_DIR}/tools/intrules.py")
add_custom_command(OUTPUT "${QV_GEN_DIR}/intrules.cpp"
    COMMAND Python3::Interpreter "${QV_INTRULES_GEN}" --rules "${QV_INTRULES_DIR}"
        --out "${QV_GEN_DIR}/intrules.cpp"
    DEPENDS "${QV_INTRULES_GEN}" ${QV_INTRULES_FILES}
    COMMENT "Generating the integral rule table"
    VERBATIM)
add_custom_target(qv_intrules DEPENDS "${QV_GEN_DIR}/intrules.cpp")
list(APPEND QV_GENERATED_SOURCES "${QV_GEN_DIR}/intrules.cpp")
list(APPEND QV_GENERATED_DEPENDS qv_intrules)
