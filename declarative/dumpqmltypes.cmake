# SPDX-License-Identifier: LGPL-2.1-or-later
# cmake -P script: writes the type description of a QML module with qmlplugindump.
#   -DQMLPLUGINDUMP=<program> -DMODULE_URI=<uri> -DIMPORT_DIR=<dir holding the module>
#   -DWORK_DIR=<scratch dir> -DOUTPUT=<plugins.qmltypes> -DTYPES=<QML names to find>
#   [-DPRELOAD=<libraries to preload, separated by colons>]
#
# The dump loads the plugin on the offscreen platform, creates none of its types and
# sees a home directory of its own, so that no data source and no person database of
# the user are touched. Its warnings are shown, and only a description that misses one
# of the module's types fails the build.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/home/runtime" "${WORK_DIR}/plugins")
# Qt accepts a runtime directory only when it is private to the user.
execute_process(COMMAND chmod 700 "${WORK_DIR}/home/runtime")
set(dump "${WORK_DIR}/plugins.qmltypes")

execute_process(
    COMMAND ${CMAKE_COMMAND} -E env
        QT_QPA_PLATFORM=offscreen
        QT_QUICK_BACKEND=software
        "HOME=${WORK_DIR}/home"
        "XDG_DATA_HOME=${WORK_DIR}/home/data"
        "XDG_CONFIG_HOME=${WORK_DIR}/home/config"
        "XDG_CACHE_HOME=${WORK_DIR}/home/cache"
        "XDG_RUNTIME_DIR=${WORK_DIR}/home/runtime"
        "QT_PLUGIN_PATH=${WORK_DIR}/plugins"
        "QML2_IMPORT_PATH=${IMPORT_DIR}"
        # A sanitized plugin's runtimes; the tool's own leaks are no concern of ours.
        "LD_PRELOAD=${PRELOAD}"
        ASAN_OPTIONS=detect_leaks=0
        "${QMLPLUGINDUMP}" -defaultplatform -noinstantiate -nonrelocatable
            -output "${dump}" "${MODULE_URI}" 1.0 "${IMPORT_DIR}"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors)

if(EXISTS "${dump}")
    file(READ "${dump}" description)
else()
    set(description "")
endif()
set(missing "")
foreach(type IN LISTS TYPES)
    string(FIND "${description}" "\"${MODULE_URI}/${type} 1.0\"" found)
    if(found EQUAL -1)
        list(APPEND missing ${type})
    endif()
endforeach()
if(missing)
    message(FATAL_ERROR "qmlplugindump (exit ${result}) did not describe ${missing}\n${output}${errors}")
endif()
if(NOT result EQUAL 0 OR NOT errors STREQUAL "")
    message(STATUS "qmlplugindump (exit ${result}), all types described:\n${errors}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${dump}" "${OUTPUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "could not write ${OUTPUT}")
endif()
