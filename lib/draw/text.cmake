# Text drawing: the module library, its C exports, and the font module it loads on first use.
add_library(tessel_text STATIC
  ${CMAKE_CURRENT_LIST_DIR}/text_state.cpp ${CMAKE_CURRENT_LIST_DIR}/text_walk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_merge.cpp ${CMAKE_CURRENT_LIST_DIR}/text_draw.cpp
  ${PROJECT_SOURCE_DIR}/platform/fonts/font_module.cpp)
target_link_libraries(tessel_text PUBLIC tessel_core)

set(TESSEL_EXPORT_SOURCES ${TESSEL_EXPORT_SOURCES} ${CMAKE_CURRENT_LIST_DIR}/text_exports.cpp)
set(TESSEL_MODULE_LIBRARIES ${TESSEL_MODULE_LIBRARIES} tessel_text)

add_subdirectory(${PROJECT_SOURCE_DIR}/platform/fonts ${CMAKE_BINARY_DIR}/platform/fonts)
