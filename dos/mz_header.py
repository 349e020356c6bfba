#!/usr/bin/env python3
"""Writes BRIVEL.EXE from the linked ELF file: an MZ header without relocations, then the
code segment and the data segment as brivel.ld lays them out.

    mz_header.py LINKED.elf BRIVEL.EXE

The header starts the code at the ELF entry (CS:IP, CS the first paragraph of the load
module) with SS the data segment's paragraph and SP at the top of the stack, and asks
DOS for enough memory that the data segment is a whole 64 KB, no more (so that the
program leaves the rest of memory to others). It prints the sizes of the code, the data
and the heap.
"""

import struct
import sys

PT_LOAD = 1
PF_X = 1
PARAGRAPH = 16
HEADER_PARAGRAPHS = 2  # 32 bytes: the fixed fields, no relocation table
SEGMENT = 0x10000


def load_segments(elf):
    """The PT_LOAD segments of a 32-bit little-endian ELF file, and its entry."""
    if elf[:4] != b"\x7fELF" or elf[4] != 1 or elf[5] != 1:
        raise SystemExit("mz_header: not a 32-bit little-endian ELF file")
    entry, phoff = struct.unpack_from("<II", elf, 24)
    phentsize, phnum = struct.unpack_from("<HH", elf, 42)
    segments = []
    for index in range(phnum):
        (kind, offset, vaddr, paddr, filesz, memsz, flags, _align) = struct.unpack_from(
            "<8I", elf, phoff + index * phentsize)
        if kind == PT_LOAD:
            segments.append(dict(offset=offset, vaddr=vaddr, paddr=paddr, filesz=filesz,
                                 memsz=memsz, code=bool(flags & PF_X)))
    return entry, segments


def symbol(elf, name):
    """The value of the symbol `name` in the ELF file's symbol table."""
    shoff = struct.unpack_from("<I", elf, 32)[0]
    shentsize, shnum = struct.unpack_from("<HH", elf, 46)
    sections = [struct.unpack_from("<10I", elf, shoff + i * shentsize) for i in range(shnum)]
    for section in sections:
        if section[1] != 2:  # SHT_SYMTAB
            continue
        strings = sections[section[6]]
        for at in range(section[4], section[4] + section[5], 16):
            name_at, value = struct.unpack_from("<II", elf, at)
            start = strings[4] + name_at
            if elf[start:elf.index(b"\0", start)] == name.encode():
                return value
    raise SystemExit("mz_header: no symbol %s" % name)


def main():
    source, target = sys.argv[1:3]
    with open(source, "rb") as f:
        elf = f.read()
    entry, segments = load_segments(elf)
    code = [s for s in segments if s["code"]]
    data = [s for s in segments if not s["code"]]
    if len(code) != 1 or len(data) != 1:
        raise SystemExit("mz_header: expected one code and one data segment")
    code, data = code[0], data[0]
    if code["memsz"] > SEGMENT:
        raise SystemExit("mz_header: the code is %d bytes, more than a segment" % code["memsz"])

    data_base = data["paddr"] - data["vaddr"]  # where data offset 0 lies in the image
    if data_base % PARAGRAPH:
        raise SystemExit("mz_header: the data segment does not start on a paragraph")
    image = bytearray(data["paddr"] + data["filesz"])
    image[0:code["filesz"]] = elf[code["offset"]:code["offset"] + code["filesz"]]
    image[data["paddr"]:] = elf[data["offset"]:data["offset"] + data["filesz"]]
    image += bytes(-len(image) % PARAGRAPH)

    data_paragraph = data_base // PARAGRAPH
    image_paragraphs = len(image) // PARAGRAPH
    extra = data_paragraph + SEGMENT // PARAGRAPH - image_paragraphs
    file_size = HEADER_PARAGRAPHS * PARAGRAPH + len(image)
    header = struct.pack(
        "<2s13H", b"MZ",
        file_size % 512,                   # bytes in the last page
        (file_size + 511) // 512,          # pages
        0,                                 # relocations
        HEADER_PARAGRAPHS,
        extra, extra,                      # least and most extra paragraphs
        data_paragraph, symbol(elf, "__stack_top"),  # SS:SP
        0,                                 # checksum
        entry, 0,                          # CS:IP
        HEADER_PARAGRAPHS * PARAGRAPH,     # the relocation table's offset
        0)                                 # overlay
    header += bytes(HEADER_PARAGRAPHS * PARAGRAPH - len(header))
    with open(target, "wb") as f:
        f.write(header + image)

    heap = symbol(elf, "__heap_end") - symbol(elf, "__heap_start")
    print("BRIVEL.EXE: code %d bytes, data %d bytes (%d initialised), heap %d bytes, stack %d bytes"
          % (code["memsz"], data["vaddr"] + data["memsz"], data["filesz"], heap,
             SEGMENT - symbol(elf, "__heap_end")))


if __name__ == "__main__":
    main()
