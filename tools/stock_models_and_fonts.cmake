# The stock models and font images, written beside the program into its
# game-data folder, and the libraries the data generator draws its pictures
# with. The fonts are rendered from DejaVu Sans Bold
# (fonts-dejavu-core) through FreeType.
find_package(Freetype REQUIRED)
find_package(PNG REQUIRED)
find_file(VELMOOR_STOCK_FONT DejaVuSans-Bold.ttf PATHS /usr/share/fonts/truetype/dejavu REQUIRED NO_DEFAULT_PATH)

target_link_libraries(stock_models PRIVATE velmoor_bike)
target_link_libraries(stock_fonts PRIVATE Freetype::Freetype PNG::PNG)
# The stock pictures are drawn inside the data generator, their text in the
# same font.
target_link_libraries(stock_data PRIVATE Freetype::Freetype PNG::PNG)
target_compile_definitions(stock_data PRIVATE VELMOOR_STOCK_FONT_FILE="${VELMOOR_STOCK_FONT}")

set(stock_model_stamp ${CMAKE_CURRENT_BINARY_DIR}/stock_models.stamp)
set(stock_font_images ${CMAKE_BINARY_DIR}/font.png ${CMAKE_BINARY_DIR}/numbers.png
    ${CMAKE_BINARY_DIR}/numbers-condensed.png)
add_custom_command(OUTPUT ${stock_model_stamp}
  COMMAND stock_models ${CMAKE_BINARY_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${stock_model_stamp}
  DEPENDS stock_models
  COMMENT "Generating the stock models")
add_custom_command(OUTPUT ${stock_font_images}
  COMMAND stock_fonts ${VELMOOR_STOCK_FONT} ${CMAKE_BINARY_DIR}
  DEPENDS stock_fonts ${VELMOOR_STOCK_FONT}
  COMMENT "Rendering the stock font images")
add_custom_target(velmoor_stock_models_and_fonts ALL DEPENDS ${stock_model_stamp} ${stock_font_images})
add_dependencies(velmoor_frontend velmoor_stock_models_and_fonts)

# The render tests load what was generated, the pictures of the archive among it.
function(velmoor_stock_models_into_render_tests)
  if(TARGET test_render)
    add_dependencies(test_render velmoor_stock_models_and_fonts velmoor_stock_data)
    target_compile_definitions(test_render PRIVATE VELMOOR_STOCK_MODEL_FOLDER="${CMAKE_BINARY_DIR}")
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL velmoor_stock_models_into_render_tests)
