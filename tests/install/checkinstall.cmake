# SPDX-License-Identifier: LGPL-2.1-or-later
# cmake -P script: install, configure and build the consumer, run it; shoot the
# installed QML browser's window.
function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        string(REPLACE ";" " " command "${ARGN}")
        message(FATAL_ERROR "${command} failed (${result}):\n${output}")
    endif()
endfunction()

set(prefix "${LUMO_WORK_DIR}/prefix")
set(consumer_build "${LUMO_WORK_DIR}/consumer")
file(REMOVE_RECURSE "${LUMO_WORK_DIR}")

run(${CMAKE_COMMAND} --install "${LUMO_BUILD_DIR}" --prefix "${prefix}")
# Of a Qt 5 and a Qt 6 build installed into one prefix only one installs the programs.
set(programs lumopeople lumopeople-browser lumopeople-quick)
foreach(program IN LISTS programs)
    if(LUMO_INSTALL_PROGRAMS AND NOT EXISTS "${prefix}/bin/${program}")
        message(FATAL_ERROR "the install lacks ${program}")
    elseif(NOT LUMO_INSTALL_PROGRAMS AND EXISTS "${prefix}/bin/${program}")
        message(FATAL_ERROR "${program} was installed although LUMO_INSTALL_PROGRAMS is off")
    endif()
endforeach()
# The installed programs, QML module and plugins find the prefix's libraries by
# themselves, wherever the prefix is.
if(LUMO_INSTALL_PROGRAMS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH "${prefix}/bin/lumopeople" --version
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if(NOT result EQUAL 0 OR NOT output MATCHES "^lumopeople [0-9]")
        message(FATAL_ERROR "the installed lumopeople --version (exit ${result}) printed:\n${output}\n${errors}")
    endif()
endif()
run(${CMAKE_COMMAND} -S "${CONSUMER_SOURCE_DIR}" -B "${consumer_build}" -G "${CMAKE_GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${prefix}"
    "-DLUMO_QT_MAJOR_VERSION=${LUMO_QT_MAJOR_VERSION}"
    # Sanitized libraries need their runtime in the program that loads them.
    "-DCMAKE_CXX_FLAGS=${LUMO_SANITIZER_FLAGS}")
run(${CMAKE_COMMAND} --build "${consumer_build}")
# A prefix outside the loader's search path, as after any install into /opt or $HOME.
run(${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${prefix}/${LUMO_INSTALL_LIBDIR}"
    "${consumer_build}/consumer" "${consumer_build}/plugins" "${LUMO_WORK_DIR}/persondb")

# The desktop integration of both applications, launcher entries, metainfo and icons,
# comes with the programs.
set(datarootdir "${prefix}/${LUMO_INSTALL_DATAROOTDIR}")
set(desktop_files)
foreach(id org.vantor.people.Browser org.vantor.people.QuickBrowser)
    list(APPEND desktop_files applications/${id}.desktop metainfo/${id}.metainfo.xml)
endforeach()
list(APPEND desktop_files icons/hicolor/scalable/apps/org.vantor.people.svg)
foreach(size 16 22 24 32 48 64 128 256)
    list(APPEND desktop_files icons/hicolor/${size}x${size}/apps/org.vantor.people.png)
endforeach()
foreach(file ${desktop_files})
    if(LUMO_INSTALL_PROGRAMS AND NOT EXISTS "${datarootdir}/${file}")
        message(FATAL_ERROR "the install lacks ${datarootdir}/${file}")
    elseif(NOT LUMO_INSTALL_PROGRAMS AND EXISTS "${datarootdir}/${file}")
        message(FATAL_ERROR "${file} was installed although LUMO_INSTALL_PROGRAMS is off")
    endif()
endforeach()

# The QML module where Qt looks for the prefix's modules, and an application that
# lists the plugin's persons through it.
set(module "${prefix}/${LUMO_QML_INSTALL_DIR}/org/vantor/people")
foreach(file qmldir plugins.qmltypes libLumoPeopleDeclarative.so)
    if(NOT EXISTS "${module}/${file}")
        message(FATAL_ERROR "the QML module lacks ${module}/${file}")
    endif()
endforeach()
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH
        "QML2_IMPORT_PATH=${prefix}/${LUMO_QML_INSTALL_DIR}"
        # Its person database, in test mode, under a home of its own.
        "HOME=${LUMO_WORK_DIR}/home"
        "${consumer_build}/qmlconsumer" "${consumer_build}/plugins" "${CONSUMER_SOURCE_DIR}/persons.qml"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT output STREQUAL "Ada\nBob\n")
    message(FATAL_ERROR "qmlconsumer (exit ${result}) listed, instead of Ada and Bob:\n${output}\n${errors}")
endif()

# The installed QML browser finds its module and plugins beside itself, with nothing on
# Qt's search paths.
if(NOT LUMO_INSTALL_PROGRAMS)
    return()
endif()
set(screenshot "${LUMO_WORK_DIR}/quick.png")
run(${CMAKE_COMMAND} -E env --unset=QML2_IMPORT_PATH --unset=QT_PLUGIN_PATH --unset=LD_LIBRARY_PATH
    ${LUMO_SANITIZER_QUICK_ENVIRONMENT} "LUMOPEOPLE_VCARD_PATH=${LUMO_EXAMPLE_CONTACTS}"
    "${prefix}/bin/lumopeople-quick" --database "${LUMO_WORK_DIR}/quick.db" --screenshot "${screenshot}")
if(NOT EXISTS "${screenshot}")
    message(FATAL_ERROR "the installed lumopeople-quick wrote no screenshot")
endif()
