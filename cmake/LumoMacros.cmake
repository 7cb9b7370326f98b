# SPDX-License-Identifier: LGPL-2.1-or-later
# lumo_install_rpath(<variable> <install dir>)
#
# Sets <variable> to the install RPATH of a binary installed into <install dir> (relative
# to the prefix, or absolute): our library directory relative to the binary, so that an
# install into any prefix runs without LD_LIBRARY_PATH. Empty when the library directory
# is one the loader searches anyway.
function(lumo_install_rpath variable destination)
    set(rpath "")
    set(system_dirs ${CMAKE_PLATFORM_IMPLICIT_LINK_DIRECTORIES} ${CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES})
    if(NOT CMAKE_INSTALL_FULL_LIBDIR IN_LIST system_dirs)
        get_filename_component(directory "${destination}" ABSOLUTE BASE_DIR "${CMAKE_INSTALL_PREFIX}")
        file(RELATIVE_PATH relative "${directory}" "${CMAKE_INSTALL_FULL_LIBDIR}")
        string(REGEX REPLACE "/$" "" relative "${relative}")
        set(rpath "$ORIGIN")
        if(relative)
            string(APPEND rpath "/${relative}")
        endif()
    endif()
    set(${variable} "${rpath}" PARENT_SCOPE)
endfunction()

# lumo_add_library(<target> EXPORT_NAME <name> HEADERS <public headers...>
#                  SOURCES <sources...> [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
#
# A shared library with a generated export header (<target>/<target lowercase>_export.h),
# public headers included as <target>/<header> and installed under include/<target>/,
# and the target exported as Lumo::<name> in the LumoPeople package.
function(lumo_add_library target)
    cmake_parse_arguments(ARG "" "EXPORT_NAME" "HEADERS;SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    add_library(${target} SHARED ${ARG_SOURCES} ${ARG_HEADERS})
    add_library(Lumo::${ARG_EXPORT_NAME} ALIAS ${target})
    # Users include <${target}/header.h>: in the build tree through forwarding headers,
    # after install from the headers themselves.
    set(include_dir "${CMAKE_BINARY_DIR}/include")
    foreach(header IN LISTS ARG_HEADERS)
        file(CONFIGURE OUTPUT "${include_dir}/${target}/${header}"
             CONTENT "#include \"${CMAKE_CURRENT_SOURCE_DIR}/${header}\"\n")
    endforeach()
    string(TOLOWER ${target} lower)
    set(export_header "${include_dir}/${target}/${lower}_export.h")
    generate_export_header(${target} BASE_NAME ${target} EXPORT_FILE_NAME "${export_header}")
    # A Qt 6 build's libraries are named apart, so that both install into one prefix.
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME ${target}${LUMO_QT_SUFFIX}
        EXPORT_NAME ${ARG_EXPORT_NAME}
        VERSION ${PROJECT_VERSION}
        SOVERSION ${PROJECT_VERSION_MAJOR})
    lumo_install_rpath(rpath "${CMAKE_INSTALL_LIBDIR}")
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "${rpath}")
    target_include_directories(${target} PUBLIC
        "$<BUILD_INTERFACE:${include_dir}>"
        "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>")
    target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    install(TARGETS ${target} EXPORT LumoPeopleTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
    install(FILES ${ARG_HEADERS} "${export_header}" DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/${target}")
endfunction()

# lumo_static_library_headers(<target> <headers...>)
#
# Puts only the named headers of the current source folder on the include path of the
# static library's users, through forwarding headers in the build tree: the library's
# other headers, and the files of whatever else shares its folder, stay out of reach.
function(lumo_static_library_headers target)
    set(include_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_headers")
    foreach(header IN LISTS ARGN)
        file(CONFIGURE OUTPUT "${include_dir}/${header}"
             CONTENT "#include \"${CMAKE_CURRENT_SOURCE_DIR}/${header}\"\n")
    endforeach()
    target_include_directories(${target} INTERFACE "${include_dir}")
endfunction()

# lumo_add_plugin(<target> NAMESPACE <orvel/...> SOURCES <...> LIBS <...> [NO_INSTALL])
#
# A Qt plugin module written into the build tree's plugin directory under
# <namespace>, and installed into Qt's plugin directory unless NO_INSTALL.
function(lumo_add_plugin target)
    cmake_parse_arguments(ARG "NO_INSTALL" "NAMESPACE;OUTPUT_DIRECTORY" "SOURCES;LIBS" ${ARGN})
    add_library(${target} MODULE ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS})
    # The plugin's Q_OBJECT hides inside the registration macro.
    set_property(TARGET ${target} APPEND PROPERTY AUTOMOC_MACRO_NAMES V_PLUGIN_CLASS_WITH_JSON)
    if(NOT ARG_OUTPUT_DIRECTORY)
        set(ARG_OUTPUT_DIRECTORY "${LUMO_BUILD_PLUGIN_DIR}")
    endif()
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        LIBRARY_OUTPUT_DIRECTORY "${ARG_OUTPUT_DIRECTORY}/${ARG_NAMESPACE}")
    if(NOT ARG_NO_INSTALL)
        set(destination "${LUMO_QT_PLUGIN_INSTALL_DIR}/${ARG_NAMESPACE}")
        lumo_install_rpath(rpath "${destination}")
        set_target_properties(${target} PROPERTIES INSTALL_RPATH "${rpath}")
        install(TARGETS ${target} LIBRARY DESTINATION "${destination}")
    endif()
endfunction()

# lumo_add_test(<name> SOURCES <...> LIBS <...>)
#
# A QTest executable registered with CTest. Tests run on the offscreen
# platform, with the build tree's plugins first on Qt's plugin path.
function(lumo_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt${QT_MAJOR_VERSION}::Test ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    # The CardDAV plugin lies on the plugin path of every test: an accounts folder that
    # does not exist keeps it from the user's accounts, in child processes too.
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_PLUGIN_PATH=${LUMO_BUILD_PLUGIN_DIR};LUMOPEOPLE_CARDDAV_CONFIG=${CMAKE_BINARY_DIR}/tests/no-carddav-accounts;${LUMO_SANITIZER_ENVIRONMENT};${ARG_ENVIRONMENT}")
endfunction()

# lumo_install_program(<target>)
#
# Installs a program unless LUMO_INSTALL_PROGRAMS is off: of a Qt 5 and a Qt 6 build
# installed into one prefix, only one provides the programs.
function(lumo_install_program target)
    if(LUMO_INSTALL_PROGRAMS)
        install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
endfunction()
