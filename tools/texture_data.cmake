# The game's textures, drawn from code by the texture tool (noise, gradients and shapes) into
# the data folder's "/textures/": each a PNG file with its texture object (docs/formats/
# texture_object.md). The materials of data/materials name them. The areas' map pictures are
# painted with the same kit by the map builder (tools/map_picture.cpp), into their map folders.
add_library(texture_painter STATIC tools/texture_noise.cpp tools/texture_surfaces.cpp tools/texture_skies.cpp
                                   tools/texture_pictures.cpp tools/texture_writer.cpp tools/map_picture.cpp)
target_include_directories(texture_painter PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(texture_painter PUBLIC PNG::PNG map_writer)
add_executable(texture_make tools/texture_make.cpp)
target_link_libraries(texture_make PRIVATE texture_painter)
set_target_properties(texture_make PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
# The tool writes every texture in one run; its first file stands for them all.
set(TW_TEXTURES_FIRST ${TW_BIN}/data/textures/ground/grass.png)
add_custom_command(OUTPUT ${TW_TEXTURES_FIRST}
                   COMMAND texture_make ${TW_BIN}/data
                   DEPENDS texture_make data VERBATIM)
add_custom_target(texture_data ALL DEPENDS ${TW_TEXTURES_FIRST})
