# Libraries of the web build, under the names the native build gets from its packages, so the layers
# link the same way. scripts/build-web passes CELLKEEP_WEB_SDL2_DIR (SDL2 built from Debian's source)
# and CELLKEEP_WEB_INCLUDE (a folder with links to the header-only libraries' own folders; never
# /usr/include itself, whose glibc headers must not mix with emscripten's libc).
if(NOT CELLKEEP_WEB_SDL2_DIR OR NOT CELLKEEP_WEB_INCLUDE)
    message(FATAL_ERROR "the web build needs CELLKEEP_WEB_SDL2_DIR and CELLKEEP_WEB_INCLUDE: run scripts/build-web")
endif()
# The release build's optimisation, for compiling and linking (wasm-opt): docs/web.md, "Sizes", has
# what each level costs in bytes and frame time.
set(CELLKEEP_WEB_OPTIMIZE -O3 CACHE STRING "optimisation flag of the web release build (-O3, -Os, -Oz)")
set(CMAKE_CXX_FLAGS_RELEASE "${CELLKEEP_WEB_OPTIMIZE} -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "${CELLKEEP_WEB_OPTIMIZE} -DNDEBUG")
set(CELLKEEP_TESTS OFF CACHE BOOL "" FORCE)
set(CELLKEEP_BENCH OFF CACHE BOOL "" FORCE)
set(CELLKEEP_WEB_DIR ${CMAKE_CURRENT_LIST_DIR})

# C++20 coroutines through the shim in web/include; exceptions on (data errors are exceptions), as
# WebAssembly exceptions (Chrome 95, Firefox 100, Safari 15.2): no JS call wrapper around each call that
# may throw, which makes the wasm 12 % smaller and the frame no slower.
include_directories(BEFORE SYSTEM ${CELLKEEP_WEB_DIR}/include)
include_directories(SYSTEM ${CELLKEEP_WEB_INCLUDE})
add_compile_options(-Wno-deprecated-experimental-coroutine -fwasm-exceptions)
add_link_options(-fwasm-exceptions)

set(SDL2_DIR ${CELLKEEP_WEB_SDL2_DIR})
find_package(SDL2 CONFIG REQUIRED NO_CMAKE_FIND_ROOT_PATH)
if(TARGET SDL2::SDL2-static AND NOT TARGET SDL2::SDL2)
    add_library(SDL2::SDL2 ALIAS SDL2::SDL2-static)
endif()

add_library(cellkeep_web_stb STATIC ${CELLKEEP_WEB_DIR}/StbImplementation.cpp)
target_compile_options(cellkeep_web_stb PRIVATE -w)
add_library(PkgConfig::STB INTERFACE IMPORTED)
target_link_libraries(PkgConfig::STB INTERFACE cellkeep_web_stb)
# Provided by the browser (WebGL2) or absent on the web.
add_library(PkgConfig::GLESV2 INTERFACE IMPORTED)
add_library(SQLite::SQLite3 INTERFACE IMPORTED)
add_library(glm::glm INTERFACE IMPORTED)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
add_library(recast_detour INTERFACE)

# The page: web/shell.html around the canvas; assets and the fonts in cellkeep.data; the Recast module
# (web/navigation.js) loaded before main runs.
# scripts/build-web points CELLKEEP_WEB_FONTS at the fonts it cut down to the glyphs the game shows.
set(CELLKEEP_WEB_FONTS /usr/share/fonts/truetype/dejavu CACHE PATH "folder of DejaVuSans.ttf and DejaVuSans-Bold.ttf")
# scripts/build-web points CELLKEEP_WEB_ASSETS at its copy of assets/ with the JSON whitespace removed.
set(CELLKEEP_WEB_ASSETS ${PROJECT_SOURCE_DIR}/assets CACHE PATH "folder packed as /assets in cellkeep.data")
function(cellkeep_web_executable target)
    set_target_properties(${target} PROPERTIES SUFFIX ".html")
    set(shell ${CELLKEEP_WEB_DIR}/shell.html)
    set(navigation ${CELLKEEP_WEB_DIR}/navigation.js)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${shell} ${navigation}
                 ${CELLKEEP_WEB_FONTS}/DejaVuSans.ttf ${CELLKEEP_WEB_FONTS}/DejaVuSans-Bold.ttf)
    target_link_options(${target} PRIVATE
        -sUSE_WEBGL2=1 -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1
        -sMINIFY_HTML=0 -sENVIRONMENT=web -sMALLOC=emmalloc
        # SDL's audio backend calls these, as emscripten's own SDL2 port would pull them in.
        "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CELLKEEP_WEB_DIR}/library-functions.json"
        "-sEXPORTED_FUNCTIONS=_main,_malloc,_free"
        "-sEXPORTED_RUNTIME_METHODS=cwrap,ccall"
        "SHELL:--shell-file ${shell}" "SHELL:--pre-js ${navigation}"
        "SHELL:--preload-file ${CELLKEEP_WEB_ASSETS}@/assets"
        "SHELL:--preload-file ${CELLKEEP_WEB_FONTS}/DejaVuSans.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
        "SHELL:--preload-file ${CELLKEEP_WEB_FONTS}/DejaVuSans-Bold.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")
endfunction()

# The layers link whole (their types register from static initialisers); CMake knows no WHOLE_ARCHIVE
# for emscripten, whose wasm-ld takes the usual flags.
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)

# A program run by node (the navigation path comparison): files through node's own file system, the
# Recast module from beside the program's .js file.
function(cellkeep_web_node_program target)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CELLKEEP_WEB_DIR}/navigation.js)
    # SINGLE_FILE: this emscripten fetch()es a separate .wasm under a node that has fetch, which fails.
    target_link_options(${target} PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sSINGLE_FILE=1
        "SHELL:--pre-js ${CELLKEEP_WEB_DIR}/navigation.js")
endfunction()
