# The tests' own fonts: a folder of links to the few files they draw with,
# from the packages scripts/deps.sh installs, and a fontconfig configuration
# that names only that folder. Every test runs with FONTCONFIG_FILE set to it
# (MOIRAY_TEST_FONTCONFIG), so no test sees which other fonts the machine has.
# MOIRAY_TEST_URW_FONTS is where the tests find URW's faces (fonts-urw-base35)
# when they install a competing face or check a CFF face of their own.
set(MOIRAY_TEST_URW_FONTS /usr/share/fonts/opentype/urw-base35 CACHE PATH
    "the folder of fonts-urw-base35's OpenType faces, for the tests")
set(MOIRAY_TEST_FONTS ${CMAKE_BINARY_DIR}/test-fonts)
set(MOIRAY_TEST_FONTCONFIG ${MOIRAY_TEST_FONTS}/fonts.conf)
set(test_font_files
    /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf
    /usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf
    /usr/share/fonts/truetype/liberation/LiberationSans-Italic.ttf
    /usr/share/fonts/truetype/liberation/LiberationSans-BoldItalic.ttf
    /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
    /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
    /usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf
    /usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf
    /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
    /usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf)
file(MAKE_DIRECTORY ${MOIRAY_TEST_FONTS}/faces)
foreach(font ${test_font_files})
  get_filename_component(name ${font} NAME)
  if(EXISTS ${font})
    file(CREATE_LINK ${font} ${MOIRAY_TEST_FONTS}/faces/${name} SYMBOLIC)
  else()
    message(WARNING "${font} is missing: the tests need it (bash scripts/deps.sh test)")
  endif()
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/tests/support/fonts.conf.in ${MOIRAY_TEST_FONTCONFIG} @ONLY)
