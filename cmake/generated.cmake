# The interface description under ui/ generates the UIL module, the rid constants, the
# resource tables and the callback list; uil compiles the module into langs/en.uid, and
# curlang.uid in the program folder links to it.
set(QV_UI_DIR "${CMAKE_SOURCE_DIR}/ui")
set(QV_UI_MANIFEST
    "${QV_UI_DIR}/strings.ui" "${QV_UI_DIR}/items.ui" "${QV_UI_DIR}/images.ui"
    "${QV_UI_DIR}/popups.ui" "${QV_UI_DIR}/menus.ui" "${QV_UI_DIR}/dialogs.ui")
set(QV_UI_TEXTS "${QV_UI_DIR}/texts/en.txt")
set(QV_UIGEN "${CMAKE_SOURCE_DIR}/tools/uigen.py")
# Monochrome images are X bitmaps the generator compiles into the tables.
file(GLOB QV_UI_BITMAPS CONFIGURE_DEPENDS "${QV_UI_DIR}/images/mono/*.xbm")

# Colour pictures take their sizes and places from the atlas packer when it is part of the build.
set(QV_UI_ATLAS_ARGS "")
set(QV_UI_ATLAS_DEPENDS "")
if(EXISTS "${CMAKE_SOURCE_DIR}/cmake/atlas.cmake")
    set(QV_UI_ATLAS_ARGS --atlas "${QV_GEN_DIR}/atlas_rects.txt")
    set(QV_UI_ATLAS_DEPENDS "${QV_GEN_DIR}/atlas_rects.txt")
endif()

set(QV_UI_OUTPUTS
    "${QV_GEN_DIR}/en.uil" "${QV_GEN_DIR}/rids.uil" "${QV_GEN_DIR}/rids.h"
    "${QV_GEN_DIR}/res_tables.cpp" "${QV_GEN_DIR}/uid_callbacks.cpp"
    "${QV_GEN_DIR}/en_texts.cpp" "${QV_GEN_DIR}/manifest_info.cpp"
    "${QV_GEN_DIR}/lesson_pages_gen.h" "${QV_GEN_DIR}/lesson_pages.cpp"
    "${QV_GEN_DIR}/lesson_rids.h")
add_custom_command(OUTPUT ${QV_UI_OUTPUTS}
    COMMAND Python3::Interpreter "${QV_UIGEN}" --manifest ${QV_UI_MANIFEST}
        --texts "${QV_UI_TEXTS}" --lang en --out "${QV_GEN_DIR}" --texts-cpp --info-cpp
        ${QV_UI_ATLAS_ARGS}
    DEPENDS "${QV_UIGEN}" ${QV_UI_MANIFEST} "${QV_UI_TEXTS}" ${QV_UI_ATLAS_DEPENDS}
        ${QV_UI_BITMAPS}
    COMMENT "Generating the interface file sources and resource tables"
    VERBATIM)

set(QV_LANGS_DIR "${QV_PROGRAM_DIR}/langs")
add_custom_command(OUTPUT "${QV_LANGS_DIR}/en.uid"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${QV_LANGS_DIR}"
    COMMAND "${UIL_PROGRAM}" "-I${QV_GEN_DIR}" -o "${QV_LANGS_DIR}/en.uid" "${QV_GEN_DIR}/en.uil"
    # The program checks the file against this line before the toolkit reads it.
    COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tools/uidsum.py" "${QV_LANGS_DIR}/en.uid"
        "${QV_LANGS_DIR}/en.uid.sum"
    BYPRODUCTS "${QV_LANGS_DIR}/en.uid.sum"
    DEPENDS "${QV_GEN_DIR}/en.uil" "${QV_GEN_DIR}/rids.uil" "${CMAKE_SOURCE_DIR}/tools/uidsum.py"
    COMMENT "Compiling the English interface file"
    VERBATIM)
# A relative link, so the program folder can move or be installed elsewhere.
add_custom_command(OUTPUT "${QV_PROGRAM_DIR}/curlang.uid"
    COMMAND ${CMAKE_COMMAND} -E create_symlink langs/en.uid "${QV_PROGRAM_DIR}/curlang.uid"
    DEPENDS "${QV_LANGS_DIR}/en.uid"
    WORKING_DIRECTORY "${QV_PROGRAM_DIR}"
    COMMENT "Linking curlang.uid to the English interface file"
    VERBATIM)

add_custom_target(qv_ui_sources DEPENDS ${QV_UI_OUTPUTS})
set(QV_GENERATED_SOURCES "${QV_GEN_DIR}/res_tables.cpp" "${QV_GEN_DIR}/uid_callbacks.cpp"
    "${QV_GEN_DIR}/lesson_pages.cpp")
set(QV_GENERATED_DEPENDS qv_ui_sources)
set(QV_PROGRAM_DATA_EXTRA "${QV_LANGS_DIR}/en.uid" "${QV_PROGRAM_DIR}/curlang.uid")
# Compiled into the test support: the English texts and what the interface test fetches.
set(QV_TEST_GENERATED_SOURCES "${QV_GEN_DIR}/en_texts.cpp" "${QV_GEN_DIR}/manifest_info.cpp")
