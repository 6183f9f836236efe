# Run as a script: writes OUTPUT, a C++ table of every IMAGES_DIR/<id>_<name>.png.
file(GLOB images ${IMAGES_DIR}/*.png)
list(SORT images)
set(body "")
set(rows "")
set(index 0)
foreach(image IN LISTS images)
  get_filename_component(name ${image} NAME)
  if(NOT name MATCHES "^([0-9]+)_")
    message(FATAL_ERROR "image ${name} does not start with its numeric id")
  endif()
  set(id ${CMAKE_MATCH_1})
  file(READ ${image} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(APPEND body "const unsigned char kImage${index}[] = {${hex}};\n")
  string(APPEND rows "    {${id}, kImage${index}, sizeof(kImage${index})},\n")
  math(EXPR index "${index} + 1")
endforeach()
if(index EQUAL 0)
  set(rows "    {0, nullptr, 0},\n")
endif()
file(WRITE ${OUTPUT}.tmp
  "// Generated from resources/images; do not edit.\n"
  "#include \"resources/embedded_images.h\"\n\n"
  "namespace {\n${body}}  // namespace\n\n"
  "const omEmbeddedImage kEmbeddedImages[] = {\n${rows}};\n"
  "const size_t kEmbeddedImageCount = ${index};\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
