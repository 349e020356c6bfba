# Cross build of BRIVEL.EXE for MS-DOS with the distribution's clang and lld: real-mode
# code (-m16) for a 386, the small model that dos/brivel.ld lays out, without
# exceptions or RTTI (dos/ gives the few runtime pieces that the code calls). The
# distribution's libstdc++ headers of the i386 target come with g++-multilib; nothing of
# the library is linked. Every object, the runtime's included, takes its first arguments
# in registers (-mregparm=3), as dos/start.asm calls main.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(BRIVEL_DOS ON)

set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET i386-linux-gnu)
set(CMAKE_ASM_NASM_COMPILER nasm)
set(CMAKE_ASM_NASM_OBJECT_FORMAT elf32)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_CXX_FLAGS_INIT "-m16 -march=i386 -mregparm=3 -fno-exceptions -fno-rtti \
-ffunction-sections -fdata-sections -fno-asynchronous-unwind-tables -fno-unwind-tables \
-fno-stack-protector -fno-pic -fno-threadsafe-statics -flto")
set(CMAKE_CXX_FLAGS_RELEASE "-Oz -DNDEBUG" CACHE STRING "The release flags of the DOS build")

# The code has one 64 KB segment: the program is optimized whole at the link (the objects
# and libraries hold LLVM bitcode, archived by llvm-ar), and identical functions whose
# addresses nothing compares are kept once (--icf=safe).
find_program(BRIVEL_LLD ld.lld REQUIRED)
find_program(CMAKE_AR llvm-ar REQUIRED)
find_program(CMAKE_RANLIB llvm-ranlib REQUIRED)
set(CMAKE_CXX_LINK_EXECUTABLE "${BRIVEL_LLD} -m elf_i386 --gc-sections --icf=safe --no-check-sections \
-T ${CMAKE_CURRENT_LIST_DIR}/../dos/brivel.ld <OBJECTS> <LINK_LIBRARIES> -o <TARGET>")
