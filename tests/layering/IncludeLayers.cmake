# Includes point down the layers: each folder below may not include from the folders listed after
# it. Run as a script: cmake -DSOURCE_DIR=<tree> -P IncludeLayers.cmake
if(NOT SOURCE_DIR)
    message(FATAL_ERROR "SOURCE_DIR names the tree to check")
endif()

# Each folder and the folders it may not include from.
set(upper_layers modules app import batch)
set(forbidden_in_platform core controls ${upper_layers})
set(forbidden_in_core controls ${upper_layers})
set(forbidden_in_controls ${upper_layers})

set(faults "")
foreach(folder IN ITEMS platform core controls)
    list(JOIN forbidden_in_${folder} "|" forbidden)
    file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.hpp
         ${SOURCE_DIR}/${folder}/*.cpp)
    foreach(source IN LISTS sources)
        file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](${forbidden})/")
        foreach(line IN LISTS includes)
            file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
            string(STRIP "${line}" line)
            string(APPEND faults "\n  ${name}: ${line}")
        endforeach()
    endforeach()
endforeach()

if(faults)
    message(FATAL_ERROR "Includes that point up the layers:${faults}")
endif()
