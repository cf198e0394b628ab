# Packs the colour pictures of ui/images into the image atlas compiled into the program,
# with each picture's rectangle in gen/atlas_rects.h (and gen/atlas_rects.txt for the
# interface generator).
file(GLOB QV_ATLAS_PICTURES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/ui/images/*.png")
set(QV_ATLAS_OUTPUTS
    "${QV_GEN_DIR}/image_atlas_data.cpp"
    "${QV_GEN_DIR}/atlas_rects.h"
    "${QV_GEN_DIR}/atlas_rects.txt")
add_custom_command(OUTPUT ${QV_ATLAS_OUTPUTS}
    COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tools/atlas_pack.py" pack
        "${CMAKE_SOURCE_DIR}/ui/images" "${QV_GEN_DIR}"
    DEPENDS "${CMAKE_SOURCE_DIR}/tools/atlas_pack.py" ${QV_ATLAS_PICTURES}
    COMMENT "Packing the colour image atlas")
add_custom_target(qv_image_atlas DEPENDS ${QV_ATLAS_OUTPUTS})
list(APPEND QV_GENERATED_SOURCES "${QV_GEN_DIR}/image_atlas_data.cpp")
list(APPEND QV_GENERATED_DEPENDS qv_image_atlas)
