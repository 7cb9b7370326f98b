# SPDX-License-Identifier: LGPL-2.1-or-later
# cmake -P script: installs a Qt 5 and a Qt 6 build into one prefix and fails when the
# second install replaces a file of the first by another: only the headers and the
# translations, which are the same files, may be installed by both.
#   -DQT5_BUILD_DIR=<Qt 5 build tree> -DQT6_BUILD_DIR=<Qt 6 build tree> -DWORK_DIR=<scratch dir>
cmake_policy(VERSION 3.18)
set(prefix "${WORK_DIR}/prefix")
file(REMOVE_RECURSE "${WORK_DIR}")

function(install_build build_dir)
    execute_process(COMMAND ${CMAKE_COMMAND} --install "${build_dir}" --prefix "${prefix}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "installing ${build_dir} failed (${result}):\n${output}")
    endif()
endfunction()

# The files of an install, as its manifest lists them, by their path in the prefix.
function(installed_files build_dir variable)
    file(STRINGS "${build_dir}/install_manifest.txt" files)
    set(${variable} ${files} PARENT_SCOPE)
endfunction()

install_build("${QT5_BUILD_DIR}")
installed_files("${QT5_BUILD_DIR}" qt5_files)
foreach(file IN LISTS qt5_files)
    file(SHA256 "${file}" hash_of_${file})
endforeach()
install_build("${QT6_BUILD_DIR}")
installed_files("${QT6_BUILD_DIR}" qt6_files)

set(shared 0)
set(clashes "")
foreach(file IN LISTS qt6_files)
    if(NOT file IN_LIST qt5_files)
        continue()
    endif()
    math(EXPR shared "${shared} + 1")
    file(RELATIVE_PATH relative "${prefix}" "${file}")
    file(SHA256 "${file}" hash)
    if(NOT relative MATCHES "^include/|^share/locale/" OR NOT hash STREQUAL hash_of_${file})
        list(APPEND clashes "${relative}")
    endif()
endforeach()
if(clashes)
    list(JOIN clashes "\n" text)
    message(FATAL_ERROR "the Qt 6 install replaced files of the Qt 5 install:\n${text}")
endif()
list(LENGTH qt5_files qt5_count)
list(LENGTH qt6_files qt6_count)
message(STATUS "${qt5_count} files of Qt 5 and ${qt6_count} of Qt 6 installed into ${prefix}; "
               "${shared} headers and translations shared")

# The programs come from the Qt 5 build and still find its libraries and plugins.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH "${prefix}/bin/lumopeople" --version
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT output MATCHES "^lumopeople [0-9]")
    message(FATAL_ERROR "lumopeople --version (exit ${result}) of the shared prefix printed:\n${output}\n${errors}")
endif()
