; FLOOR.COM: the floor of a split on DOS. Makes exactly the files that a split makes and
; nothing else, parsing nothing: each file costs one create, one write and one close
; (int 21h 3Ch, 40h, 3Eh), as little as DOS allows; a file larger than the buffer takes a
; write for each part. The plan, made beforehand from a split's own output, holds for
; each file in turn its name (13 bytes, NUL-padded), its size (a double word) and its
; bytes, read in two reads a file (a read for each part of a large one).
;
; Usage: FLOOR.COM PLAN DIRECTORY   (the files are made in DIRECTORY; errorlevel 1 on a
; failure)
; Build: nasm -f bin dos_floor.asm -o FLOOR.COM

bits 16
cpu 386
org 0x100

NAME_SIZE equ 13
HEADER_SIZE equ NAME_SIZE + 4
; The largest part read and written at once: the segment less the program, its path and
; the stack.
PART equ 0xF000

        cld
        mov     si, 0x81
        mov     di, plan_name
        call    copy_word
        mov     di, path
        call    copy_word
        cmp     di, path
        je      .no_directory
        mov     byte [di], '\'
        inc     di
.no_directory:
        mov     [name_at], di
        mov     ax, 0x3d00              ; the plan, to read
        mov     dx, plan_name
        int     0x21
        jc      fail
        mov     [plan], ax

next_file:
        mov     ah, 0x3f                ; its name and size
        mov     bx, [plan]
        mov     cx, HEADER_SIZE
        mov     dx, header
        int     0x21
        jc      fail
        test    ax, ax
        jz      done
        cmp     ax, HEADER_SIZE
        jne     fail
        mov     si, header
        mov     di, [name_at]
        mov     cx, NAME_SIZE
        rep     movsb
        mov     ah, 0x3c                ; created (or emptied)
        xor     cx, cx
        mov     dx, path
        int     0x21
        jc      fail
        mov     [file], ax
next_part:
        mov     eax, [header + NAME_SIZE]
        test    eax, eax
        jz      close
        mov     cx, PART
        cmp     eax, PART
        ja      .whole_part
        mov     cx, ax
.whole_part:
        mov     [part], cx
        sub     [header + NAME_SIZE], ecx
        mov     ah, 0x3f                ; its bytes
        mov     bx, [plan]
        mov     dx, data
        int     0x21
        jc      fail
        cmp     ax, [part]
        jne     fail
        mov     ah, 0x40                ; written
        mov     bx, [file]
        mov     cx, [part]
        mov     dx, data
        int     0x21
        jc      fail
        cmp     ax, [part]
        jne     fail
        jmp     next_part
close:
        mov     ah, 0x3e                ; closed
        mov     bx, [file]
        int     0x21
        jc      fail
        jmp     next_file

done:
        mov     ax, 0x4c00
        int     0x21
fail:
        mov     ax, 0x4c01
        int     0x21

; Copies the next word of the command tail at SI to DI, NUL-terminated, leaving DI at
; its NUL and SI at the character after the word.
copy_word:
        lodsb
        cmp     al, ' '
        je      copy_word
        cmp     al, 9
        je      copy_word
.letter:
        cmp     al, ' '
        jbe     .end
        stosb
        lodsb
        jmp     .letter
.end:
        dec     si
        mov     byte [di], 0
        ret

plan:       dw 0
file:       dw 0
part:       dw 0
name_at:    dw 0
plan_name:  times 128 db 0
path:       times 128 + NAME_SIZE db 0
header:     times HEADER_SIZE db 0
data:
