# Rectangle fill and image processing: their module libraries and their C exports.
add_library(tessel_fill STATIC ${CMAKE_CURRENT_LIST_DIR}/rect_fill.cpp)
target_link_libraries(tessel_fill PUBLIC tessel_core)

# The SIMD files choose their instructions per function, so no file needs special flags and the
# library runs on any x86-64 processor; elsewhere only the plain paths are built.
add_library(tessel_processing STATIC
  ${CMAKE_CURRENT_LIST_DIR}/convolution.cpp
  ${CMAKE_CURRENT_LIST_DIR}/convolution_sse2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/convolution_avx2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/convolution_avx512.cpp
  ${CMAKE_CURRENT_LIST_DIR}/binarize.cpp
  ${CMAKE_CURRENT_LIST_DIR}/binarize_simd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_copy.cpp)
target_link_libraries(tessel_processing PUBLIC tessel_core)

list(APPEND TESSEL_EXPORT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/fill_processing_exports.cpp)
list(APPEND TESSEL_MODULE_LIBRARIES tessel_fill tessel_processing)
