# The stock models and font images, written into the game-data folder, and
# the libraries the data generator draws its pictures with. The fonts are
# rendered from DejaVu Sans Bold (fonts-dejavu-core) through FreeType.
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
set(stock_font_images ${VELMOOR_DATA_FOLDER}/font.png ${VELMOOR_DATA_FOLDER}/numbers.png
    ${VELMOOR_DATA_FOLDER}/numbers-condensed.png)
add_custom_command(OUTPUT ${stock_model_stamp}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VELMOOR_DATA_FOLDER}
  COMMAND stock_models ${VELMOOR_DATA_FOLDER}
  COMMAND ${CMAKE_COMMAND} -E touch ${stock_model_stamp}
  DEPENDS stock_models
  COMMENT "Generating the stock models")
add_custom_command(OUTPUT ${stock_font_images}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VELMOOR_DATA_FOLDER}
  COMMAND stock_fonts ${VELMOOR_STOCK_FONT} ${VELMOOR_DATA_FOLDER}
  DEPENDS stock_fonts ${VELMOOR_STOCK_FONT}
  COMMENT "Rendering the stock font images")
add_custom_target(velmoor_stock_models_and_fonts ALL DEPENDS ${stock_model_stamp} ${stock_font_images})
velmoor_game_data_from(velmoor_stock_models_and_fonts)
add_dependencies(velmoor_frontend velmoor_stock_models_and_fonts)

# The render tests load what was generated, the pictures of the archive among it.
function(velmoor_stock_models_into_render_tests)
  if(TARGET test_render)
    add_dependencies(test_render velmoor_stock_models_and_fonts velmoor_stock_data)
    target_compile_definitions(test_render PRIVATE VELMOOR_STOCK_MODEL_FOLDER="${VELMOOR_DATA_FOLDER}")
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL velmoor_stock_models_into_render_tests)
