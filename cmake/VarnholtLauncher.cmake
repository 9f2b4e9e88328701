# The launcher executable, built once per variant (Windows tree only).

# varnholt_launcher(<target> [OUTPUT_DIR d] [SERVER_HOST h] [DEMO_SERVER_HOST h]
#                   [PATCH_URL u] [VERSION n] [PUBLIC_KEYS k]): one build of the launcher executable,
# VarnholtDesktop.exe in its output folder, with its own built-in server host and its own
# embedded demo client (RCDATA 201). The release build uses the cache settings. Each build
# compiles app/build_settings.cpp itself with its own values, and VARNHOLT_OWN_SETTINGS keeps
# the default settings object that varnholt_win brings to other programs out of its link.
function(varnholt_launcher target)
    cmake_parse_arguments(L "" "OUTPUT_DIR;SERVER_HOST;DEMO_SERVER_HOST;PATCH_URL;VERSION;PUBLIC_KEYS" "" ${ARGN})
    foreach(setting SERVER_HOST:VARNHOLT_DEFAULT_SERVER_HOST DEMO_SERVER_HOST:VARNHOLT_DEMO_SERVER_HOST
                    PATCH_URL:VARNHOLT_DEMO_PATCH_URL VERSION:VARNHOLT_DEMO_VERSION
                    PUBLIC_KEYS:VARNHOLT_UPDATE_PUBLIC_KEYS)
        string(REPLACE ":" ";" pair ${setting})
        list(GET pair 0 key)
        list(GET pair 1 fallback)
        if(NOT DEFINED L_${key})
            set(L_${key} ${${fallback}})
        endif()
    endforeach()
    # A typing slip in a key would leave the build refusing every update: stop here instead.
    string(REPLACE "," ";" keys "${L_PUBLIC_KEYS}")
    foreach(key IN LISTS keys)
        string(STRIP "${key}" key)
        string(LENGTH "${key}" key_length)
        if(NOT key STREQUAL "" AND (NOT key MATCHES "^[A-Za-z0-9+/]+==$" OR NOT key_length EQUAL 88))
            message(FATAL_ERROR "${target}: update key '${key}' is not the base64 of a 64-byte X||Y")
        endif()
    endforeach()
    set(gen ${CMAKE_BINARY_DIR}/generated/${target})
    set(zip ${gen}/dist.zip)
    varnholt_pack_client(OUTPUT ${zip} VERSION ${L_VERSION} SERVER_HOST ${L_DEMO_SERVER_HOST}
                         PATCH_URL ${L_PATCH_URL} REALM ${VARNHOLT_DEFAULT_REALM}
                         TARGET ${target}_client)
    file(WRITE ${gen}/dist_zip.rc "IDR_DIST_ZIP RCDATA \"${zip}\"\n")
    add_executable(${target} WIN32 ${CMAKE_SOURCE_DIR}/app/main.cpp
                   ${CMAKE_SOURCE_DIR}/app/build_settings.cpp ${CMAKE_SOURCE_DIR}/resources/app.rc)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME VarnholtDesktop VARNHOLT_OWN_SETTINGS ON)
    if(L_OUTPUT_DIR)
        set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${L_OUTPUT_DIR})
    endif()
    target_compile_definitions(${target} PRIVATE
        "VARNHOLT_DEFAULT_SERVER_HOST=\"${L_SERVER_HOST}\""
        "VARNHOLT_DEFAULT_REALM=\"${VARNHOLT_DEFAULT_REALM}\""
        "VARNHOLT_DOWNLOAD_PAGE_URL=L\"${VARNHOLT_DOWNLOAD_PAGE_URL}\""
        "VARNHOLT_UPDATE_PUBLIC_KEYS=\"${L_PUBLIC_KEYS}\"")
    target_link_options(${target} PRIVATE -municode)
    target_link_libraries(${target} PRIVATE varnholt_win)
    add_dependencies(${target} ${target}_client)
    target_include_directories(${target} PRIVATE ${gen})
    set_property(SOURCE ${CMAKE_SOURCE_DIR}/resources/app.rc TARGET_DIRECTORY ${target} APPEND PROPERTY
                 OBJECT_DEPENDS ${zip})
endfunction()
