# Runs the probe and checks its exit code and the log beside it, byte for byte.
get_filename_component(dir "${PROBE}" DIRECTORY)
set(log "${dir}/Error.txt")

function(run_probe what expected_code)
    execute_process(COMMAND "${PROBE}" ${what} RESULT_VARIABLE code)
    if(NOT code EQUAL expected_code)
        message(FATAL_ERROR "probe ${what}: exit code ${code}, expected ${expected_code}")
    endif()
endfunction()


file(REMOVE "${log}")
run_probe(quit 0)
if(EXISTS "${log}")
    message(FATAL_ERROR "a run without failure wrote ${log}")
endif()

# Builds the expected bytes in hex; CR LF is 0d0a.
function(hex_of text out)
    string(HEX "${text}" h)
    set(${out} "${h}" PARENT_SCOPE)
endfunction()

function(expect_log expected_hex)
    file(READ "${log}" bytes HEX)
    if(NOT bytes STREQUAL expected_hex)
        message(FATAL_ERROR "Error.txt holds ${bytes}, expected ${expected_hex}")
    endif()
endfunction()

# The line of the probe's call context, as the probe's source has it.
file(STRINGS "${SOURCE}" lines)
set(number 0)
set(line 0)
foreach(l IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(l MATCHES "CF_CALL_CONTEXT\\(\"MAIN\"\\)")
        set(line ${number})
    endif()
endforeach()

run_probe(notable 1)
hex_of("Error DBCMD/2001  Area de trabajo no usada: DBGOTOP" a)
hex_of("- Llamado desde MAIN(${line})  " b)
expect_log("${a}0d0a0d0a${b}")

# The next run starts the log anew.
run_probe(gpf 1)
hex_of("General Protection Fault." a)
hex_of("- Llamado desde MAIN(${line})" b)
expect_log("${a}0d0a${b}0d0a")
