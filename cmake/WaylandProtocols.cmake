# orvane_add_wayland_protocols(<target> <xml folder> <protocol>...)
# Generates each protocol's client header and glue code with wayland-scanner into the build
# folder and adds them to <target>. WAYLAND_SCANNER must name the scanner, and the calling
# folder must have enabled the C language (the glue code is C).
function(orvane_add_wayland_protocols target xmlDir)
  set(protocolDir ${CMAKE_CURRENT_BINARY_DIR}/protocols)
  foreach(protocol IN LISTS ARGN)
    set(xml ${xmlDir}/${protocol}.xml)
    set(header ${protocolDir}/${protocol}-client-protocol.h)
    set(code ${protocolDir}/${protocol}-protocol.c)
    add_custom_command(
      OUTPUT ${header} ${code}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${protocolDir}
      COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${header}
      COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${code}
      DEPENDS ${xml}
      VERBATIM)
    target_sources(${target} PRIVATE ${header} ${code})
  endforeach()
  target_include_directories(${target} PRIVATE ${protocolDir})
endfunction()
