# The program's three layers as static libraries, made the same way by the desktop build
# (CMakeLists.txt) and the browser build (cmake/web.cmake), so that the two cannot come apart:
#   zul_engine  engine/ (every .cpp and .c file, without the ones ENGINE_EXCLUDE names)
#   zul_kit     addons/vemo_core/, on the engine
#   zul_game    scripts/ without the program entry (scripts/program_main.cpp), on the kit
# The layers are kept apart by their include paths: the engine compiles seeing only engine/, the
# kit engine/ and addons/, the game everything. Each path is a folder in the build tree holding a
# link to its layer's folder, so an include that reaches up a layer does not build. Each build
# adds its own libraries, definitions and platform include paths to the targets afterwards.
#
#   zul_add_layers(ENGINE_EXCLUDE <regex>...)   the engine files the build leaves out
function(zul_add_layers)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "" "ENGINE_EXCLUDE")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zul_add_layers: unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()

  set(inc ${CMAKE_BINARY_DIR}/layer_include)
  file(MAKE_DIRECTORY ${inc}/engine ${inc}/kit)
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/engine ${inc}/engine/engine SYMBOLIC)
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/addons ${inc}/kit/addons SYMBOLIC)

  # Every folder is globbed so that a new source file needs no edit here.
  file(GLOB_RECURSE engine_src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/engine/*.cpp ${CMAKE_SOURCE_DIR}/engine/*.c)
  foreach(pattern IN LISTS ARG_ENGINE_EXCLUDE)
    list(FILTER engine_src EXCLUDE REGEX "${pattern}")
  endforeach()
  add_library(zul_engine STATIC ${engine_src})
  target_include_directories(zul_engine PUBLIC ${inc}/engine)

  file(GLOB_RECURSE kit_src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/addons/vemo_core/*.cpp)
  add_library(zul_kit STATIC ${kit_src})
  target_include_directories(zul_kit PUBLIC ${inc}/kit)
  target_link_libraries(zul_kit PUBLIC zul_engine)

  file(GLOB_RECURSE game_src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/scripts/*.cpp)
  list(FILTER game_src EXCLUDE REGEX ".*/scripts/program_main\\.cpp$")
  add_library(zul_game STATIC ${game_src})
  target_include_directories(zul_game PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(zul_game PUBLIC zul_kit)
endfunction()
