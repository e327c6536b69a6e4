# The browser build (WebAssembly + WebGL2) with Debian's emscripten, configured by `make web`
# through emcmake. The same engine, kit and game sources as the desktop build, with the browser
# display (engine/os/html5_*) instead of the SDL window, and the baked models and fonts instead
# of the run-time importers (which need assimp, FreeType and HarfBuzz).
#
# Output in the build folder: index.html (our page), zultanks.js, zultanks.wasm and
# zultanks.data (the packed resources, mounted at /res and /baked in the page's file system).

set(ZUL_BAKED_DIR "" CACHE PATH "The native build's baked/ folder (model templates, font atlases)")
if(NOT ZUL_BAKED_DIR OR NOT IS_DIRECTORY "${ZUL_BAKED_DIR}")
  message(FATAL_ERROR "ZUL_BAKED_DIR must name the native build's baked folder (make web runs the bake first)")
endif()

# Header-only libraries from the host's packages, through private links to their own folders:
# putting /usr/include itself on the path would pull in the host's C library headers.
set(ZUL_WEB_INC "${CMAKE_BINARY_DIR}/host_include")
file(MAKE_DIRECTORY "${ZUL_WEB_INC}")
foreach(lib nlohmann fmt glm stb)
  if(NOT EXISTS "${ZUL_WEB_INC}/${lib}")
    file(CREATE_LINK "/usr/include/${lib}" "${ZUL_WEB_INC}/${lib}" SYMBOLIC)
  endif()
endforeach()

# clang 14 needs wasm tail calls for coroutines that resume another before suspending (every
# browser with WebGL2 and tail calls: Chromium 112+, Firefox 121+, Safari 18.2+). The JSON reader
# catches parse errors, so exceptions must work inside the module. They are emscripten's
# JavaScript-based ones, not native wasm exceptions: the page's frame loop leaves main() by
# unwinding with a JavaScript exception, and native wasm exceptions would run the destructors of
# everything main() holds on that way out (measured: they do), while these leave them alone.
add_compile_options(-Wall -Wextra -mtail-call -fexceptions)
add_link_options(-mtail-call -fexceptions)
add_compile_definitions(FMT_HEADER_ONLY)

# The same three layers as the desktop build (cmake/layers.cmake). The desktop window and the
# importers that bake models and fonts stay in the desktop build.
include(${CMAKE_SOURCE_DIR}/cmake/layers.cmake)
zul_add_layers(ENGINE_EXCLUDE ".*/engine/os/sdl_[^/]*\\.cpp$" ".*_bake\\.cpp$" ".*/engine/audio/mixer_sdl\\.cpp$")
# The coroutine types (libc++ 13 has them only as std::experimental) come first.
target_include_directories(zul_engine BEFORE PUBLIC ${CMAKE_SOURCE_DIR}/engine/os/web_include)
target_include_directories(zul_engine SYSTEM PUBLIC ${ZUL_WEB_INC} ${ZUL_WEB_INC}/stb)
target_compile_definitions(zul_engine PRIVATE ZUL_DEFAULT_RES="/res" ZUL_DEFAULT_BAKED="/baked")

# What the game reads at run time, packed into zultanks.data. The model and font sources are
# left out: the browser reads their baked forms.
# (Each is one "SHELL:" option: CMake would merge repeated bare --preload-file words into one.)
set(ZUL_WEB_PACK
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/project.json@/res/project.json"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/data@/res/data"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/lang@/res/lang"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets/ui@/res/assets/ui"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets/sfx@/res/assets/sfx"
  "SHELL:--preload-file ${ZUL_BAKED_DIR}@/baked"
  # The installed app's icons are the site's files, not the game's.
  "SHELL:--exclude-file *app_icon_*")
# The pack is made again when one of its files changes.
file(GLOB_RECURSE ZUL_WEB_PACK_FILES CONFIGURE_DEPENDS data/* lang/* assets/ui/* assets/sfx/*)

add_executable(zultanks scripts/program_main.cpp)
target_link_libraries(zultanks PRIVATE zul_game)
target_link_options(zultanks PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sENVIRONMENT=web
  -lidbfs.js -lopenal
  "--pre-js=${CMAKE_SOURCE_DIR}/web/pre.js"
  ${ZUL_WEB_PACK})
set_property(TARGET zultanks APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/pre.js"
  "${CMAKE_SOURCE_DIR}/project.json" ${ZUL_WEB_PACK_FILES} "${ZUL_BAKED_DIR}/.stamp")
set_target_properties(zultanks PROPERTIES SUFFIX ".js")

# The page itself is ours (emcc's own page template needs a minifier Debian does not ship).
configure_file(${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_BINARY_DIR}/index.html COPYONLY)

# The deployable site (build-web/site/): only the page's files, pre-compressed, with the build's
# content hash in the page and the service worker. Made again whenever the game or a page file changes.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(ZUL_SITE_SOURCES ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_SOURCE_DIR}/web/sw.js
    ${CMAKE_SOURCE_DIR}/web/manifest.webmanifest ${CMAKE_SOURCE_DIR}/web/make_site.py)
file(GLOB ZUL_SITE_ICONS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/ui/app_icon*.png)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/site.stamp
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/web/make_site.py --build ${CMAKE_BINARY_DIR}
          --source ${CMAKE_SOURCE_DIR} --out ${CMAKE_BINARY_DIR}/site
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/site.stamp
  DEPENDS zultanks ${ZUL_SITE_SOURCES} ${ZUL_SITE_ICONS}
  COMMENT "Making the deployable site in ${CMAKE_BINARY_DIR}/site"
  VERBATIM)
add_custom_target(zul_site ALL DEPENDS ${CMAKE_BINARY_DIR}/site.stamp)
