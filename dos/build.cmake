# Included by the top CMakeLists.txt for the DOS build. The DOS runtime linked into the program, BRIVEL.EXE with its MZ header, and the zip in
# the layout of a FreeDOS package (the `dos_package` target).
enable_language(ASM_NASM)
set(runtime start.asm start_up.cpp heap.cpp cxx_runtime.cpp memory.cpp)
list(TRANSFORM runtime PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
target_sources(brivel PRIVATE ${runtime})
# The compiler would turn the loops of the memory functions back into calls of them.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/memory.cpp PROPERTIES COMPILE_OPTIONS -ffreestanding)
set_target_properties(brivel PROPERTIES LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/brivel.ld)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(exe ${PROJECT_BINARY_DIR}/BRIVEL.EXE)
add_custom_command(TARGET brivel POST_BUILD
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/mz_header.py $<TARGET_FILE:brivel> ${exe}
  VERBATIM)

# The package: APPINFO\BRIVEL.LSM, BIN\BRIVEL.EXE, and in DOC\BRIVEL the DOS manual as
# plain text (BRIVEL.TXT, made from the manual page), the quick start (README.TXT), the
# example menu file (MENU.TXT) and the licence (LICENSE.TXT), all DOS text files but the
# program.
find_program(BRIVEL_GROFF groff REQUIRED)
find_program(BRIVEL_ZIP zip REQUIRED)
set(tree ${PROJECT_BINARY_DIR}/package)
set(zip ${PROJECT_BINARY_DIR}/brivel-${PROJECT_VERSION}-dos.zip)
set(dos_text ${PROJECT_SOURCE_DIR}/cmake/dos_text.cmake)
configure_file(${CMAKE_CURRENT_LIST_DIR}/BRIVEL.LSM.in ${PROJECT_BINARY_DIR}/BRIVEL.LSM @ONLY)
# Each text of the package: its place in the tree, then its source.
set(texts APPINFO/BRIVEL.LSM ${PROJECT_BINARY_DIR}/BRIVEL.LSM
          DOC/BRIVEL/README.TXT ${PROJECT_SOURCE_DIR}/doc/README-dos.txt
          DOC/BRIVEL/MENU.TXT ${PROJECT_SOURCE_DIR}/examples/MENU.TXT
          DOC/BRIVEL/LICENSE.TXT ${PROJECT_SOURCE_DIR}/LICENSE)
set(text_commands)
set(text_sources)
while(texts)
  list(POP_FRONT texts place source)
  list(APPEND text_commands COMMAND ${CMAKE_COMMAND} -DINPUT=${source}
       -DOUTPUT=${tree}/${place} -P ${dos_text})
  list(APPEND text_sources ${source})
endwhile()
add_custom_command(OUTPUT ${zip}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${tree} ${zip}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${tree}/APPINFO ${tree}/BIN ${tree}/DOC/BRIVEL
  ${text_commands}
  COMMAND ${CMAKE_COMMAND} -E copy ${exe} ${tree}/BIN/BRIVEL.EXE
  COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/doc/brivel.1
          -DOUTPUT=${tree}/DOC/BRIVEL/BRIVEL.TXT -DGROFF=${BRIVEL_GROFF} -DHOST=dos
          -P ${dos_text}
  COMMAND ${CMAKE_COMMAND} -E chdir ${tree} ${BRIVEL_ZIP} -q -X -r ${zip} APPINFO BIN DOC
  DEPENDS brivel ${text_sources} ${PROJECT_SOURCE_DIR}/doc/brivel.1 ${dos_text}
  VERBATIM)
add_custom_target(dos_package ALL DEPENDS ${zip})

# The test tools, DOS programs of their own (dos/tools): RUN.COM runs the program with its
# standard streams in files, KEYS.COM types keys ahead, QUIT.COM ends qemu, MADE.COM makes
# a file while the program runs.
find_program(BRIVEL_NASM nasm REQUIRED)
foreach(tool run keys quit made)
  string(TOUPPER ${tool} name)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${name}.COM
    COMMAND ${BRIVEL_NASM} -f bin ${CMAKE_CURRENT_LIST_DIR}/tools/${tool}.asm
            -o ${PROJECT_BINARY_DIR}/${name}.COM
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tools/${tool}.asm VERBATIM)
  list(APPEND tools ${PROJECT_BINARY_DIR}/${name}.COM)
endforeach()
# The benchmark's programs (bench/floor, make bench-dos): FLOOR.COM, the floor of a split,
# and MARK.COM, which marks a moment for the host's clock.
foreach(program floor mark)
  string(TOUPPER ${program} name)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${name}.COM
    COMMAND ${BRIVEL_NASM} -f bin ${PROJECT_SOURCE_DIR}/bench/floor/dos_${program}.asm
            -o ${PROJECT_BINARY_DIR}/${name}.COM
    DEPENDS ${PROJECT_SOURCE_DIR}/bench/floor/dos_${program}.asm VERBATIM)
  list(APPEND tools ${PROJECT_BINARY_DIR}/${name}.COM)
endforeach()
add_custom_target(dos_tools ALL DEPENDS ${tools})

# The end-to-end tables that apply on DOS, each run through DOSBox (tests/dos_runner.py)
# and compared with the Linux build's program, BRIVEL_LINUX, where a table does.
enable_testing()
set(BRIVEL_LINUX "" CACHE FILEPATH "The Linux build's brivel, to compare with")
set(e2e_names build command_line generate generate_dialogue generate_failures
              generate_listing large_files memory nothing_lost replace_contract roundtrip
              whole_set dos)
set(e2e_environment BRIVEL=${exe} BRIVEL_SOURCE=${PROJECT_SOURCE_DIR} BRIVEL_HOST=dos
    BRIVEL_RUNNER=${PROJECT_SOURCE_DIR}/tests/dos_runner.py BRIVEL_DOS_TOOLS=${PROJECT_BINARY_DIR}
    BRIVEL_LINUX=${BRIVEL_LINUX} BRIVEL_DOS_ZIP=${zip})
foreach(test_name ${e2e_names})
  add_test(NAME e2e.test_${test_name}
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/test_${test_name}.py -v
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests)
  set_tests_properties(e2e.test_${test_name} PROPERTIES ENVIRONMENT "${e2e_environment}"
                       TIMEOUT 900)
endforeach()

# The same tables, and the cases that only a real DOS kernel shows (test_freedos), on the
# FreeDOS kernel in qemu (tests/freedos.py), labelled freedos: make test-freedos.
foreach(test_name ${e2e_names} freedos)
  add_test(NAME freedos.test_${test_name}
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/test_${test_name}.py -v
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests)
  set_tests_properties(freedos.test_${test_name} PROPERTIES
                       ENVIRONMENT "${e2e_environment};BRIVEL_DOS_MACHINE=freedos"
                       LABELS freedos TIMEOUT 900)
endforeach()
