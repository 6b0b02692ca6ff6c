# The development loop's tests load a program from the command line as a
# cartridge, an S19 file and a binary: one program, assembled at build time,
# in all three forms.
set(devloop_roms_out ${CMAKE_CURRENT_BINARY_DIR}/devloop_roms)
apfasm_assemble(NAME devloop_counter SOURCE roms/devloop_counter.asm
                FROM 0x8000 TO 0x801F OUTPUT_DIR ${devloop_roms_out})
add_custom_target(devloop_roms DEPENDS ${devloop_counter_BIN} ${devloop_counter_S19}
                  ${devloop_counter_LST})
add_dependencies(trivo_tests devloop_roms)
add_dependencies(trivo_ui_tests devloop_roms)
foreach(target trivo_tests trivo_ui_tests)
  target_compile_definitions(${target} PRIVATE
    DEVLOOP_COUNTER_BIN="${devloop_counter_BIN}"
    DEVLOOP_COUNTER_S19="${devloop_counter_S19}"
    DEVLOOP_COUNTER_LST="${devloop_counter_LST}")
endforeach()
