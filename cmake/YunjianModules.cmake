# One static library with its own QML module per subsystem of the application.
#
#   yj_add_subsystem(<target> <uri> [LIBS <libs...>])
#
# C++ sources (*.cpp, *.h) and QML files (*.qml) of the calling folder and its
# subfolders are picked up automatically. The module's files land under
# qrc:/<uri with dots as slashes>/.
function(yj_add_subsystem target uri)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE cxx CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  file(GLOB_RECURSE qml CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qml)
  file(GLOB_RECURSE res CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/assets/*)
  qt_add_library(${target} STATIC ${cxx})
  set(module_args)
  if(qml)
    list(APPEND module_args QML_FILES ${qml})
  endif()
  if(res)
    list(APPEND module_args RESOURCES ${res})
  endif()
  # The fuzz targets reach no page: compiling the QML ahead of time there
  # would only cost build time.
  if(YJ_FUZZ)
    list(APPEND module_args NO_CACHEGEN)
  endif()
  string(REPLACE "." "/" uri_path ${uri})
  # The C++ types derive from Qt Quick's items and use its value types
  # (color, font, point): named as a dependency, qmllint resolves them.
  qt_add_qml_module(${target}
    URI ${uri}
    OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/qml/${uri_path}
    VERSION 1.0
    PLUGIN_TARGET ${target}plugin
    DEPENDENCIES QtQuick
    ${module_args})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/app)
  # The generated QML type registrations include each QML_ELEMENT header by
  # its bare file name: headers in subfolders need their folder on the path.
  set(header_dirs)
  foreach(f IN LISTS cxx)
    if(f MATCHES "\\.h$")
      get_filename_component(d ${f} DIRECTORY)
      list(APPEND header_dirs ${d})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES header_dirs)
  target_include_directories(${target} PRIVATE ${header_dirs})
  target_link_libraries(${target} PUBLIC
    Qt6::Core Qt6::Gui Qt6::Qml Qt6::Quick Qt6::QuickControls2 Qt6::Network Qt6::Sql
    Qt6::Concurrent QCoro6::Core QCoro6::Network QCoro6::Qml QCoro6::Quick nlohmann_json::nlohmann_json ${ARG_LIBS})
  # Compiled in batches of files: each batch parses the Qt and QCoro headers
  # and instantiates their templates once.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${YJ_UNITY_BATCH})
  # A batch includes its files like headers, so GCC would warn about every
  # coroutine frame that holds a type of a file's anonymous namespace.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  set_property(GLOBAL APPEND PROPERTY YJ_SUBSYSTEMS ${target})
endfunction()
