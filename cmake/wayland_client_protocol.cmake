# include(cmake/wayland_client_protocol.cmake), then
#   wayland_client_protocol(<target> <protocol.xml>)
# builds the protocol's client code (from wayland-scanner) into <target>, which
# includes "<protocol>-client-protocol.h".
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
# The generated glue is C; as C++ its interface constants would lose their linkage.
enable_language(C)

function(wayland_client_protocol target xml)
  get_filename_component(protocol ${xml} NAME_WE)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/wayland-protocols)
  add_custom_command(
    OUTPUT ${generated}/${protocol}-client-protocol.h ${generated}/${protocol}-protocol.c
    COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}
    COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${generated}/${protocol}-client-protocol.h
    COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${generated}/${protocol}-protocol.c
    DEPENDS ${xml})
  target_sources(${target} PRIVATE ${generated}/${protocol}-client-protocol.h ${generated}/${protocol}-protocol.c)
  target_include_directories(${target} PRIVATE ${generated})
endfunction()
