/* BRIVEL.EXE in the small model: the code in one segment, the data, heap and stack in
   another, each addressed from 0. mz_header.py takes the two load segments as they are
   laid out here and puts the MZ header before them. The first 16 bytes of the data
   segment stay unused, so that no object has the address 0 (the null pointer). The
   deepest run measured takes about 2 KB of the stack. */

ENTRY(_start)

STACK_SIZE = 4096;

PHDRS {
  code PT_LOAD FLAGS(5);
  data PT_LOAD FLAGS(6);
}

SECTIONS {
  .text 0 : AT(0) {
    KEEP(*(.startup))
    *(.text .text.*)
  } :code
  CODE_END = ALIGN(16);

  .data 16 : AT(CODE_END + 16) {
    *(.rodata .rodata.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) .init_array))
    __init_array_end = .;
    *(.data .data.*)
  } :data
  .bss : {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    __bss_end = .;
  } :data

  __heap_start = ALIGN(16);
  __heap_end = 0x10000 - STACK_SIZE;
  __stack_top = 0x10000 - 4;
  ASSERT(__heap_start < __heap_end, "the data leave no room for the heap")

  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.fini_array*) }
}
