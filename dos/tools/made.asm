; MADE.COM: another program that makes a file while the next one runs. It stays resident
; and hooks DOS; the first time a program asks DOS to create the name on MADE.COM's
; command line as a new file (int 21h 5Bh, the name compared as DOS compares names), it
; makes that file first, empty, so that the program's create finds it standing, as if
; another program had made it just before.
; Usage: MADE.COM NAME   (e.g. OUT\TRAP.MNU: the name as the program spells its path)
; Build: nasm -f bin made.asm -o MADE.COM

bits 16
cpu 8086
org 0x100

start:  jmp     install

old_dos:        dd      0
armed:          db      1
watched:        times 80 db 0

dos_service:
        cmp     ah, 0x5b
        jne     .chain
        cmp     byte [cs:armed], 0
        je      .chain
        call    is_watched
        jne     .chain
        mov     byte [cs:armed], 0
        push    ax
        push    bx
        push    cx
        mov     ah, 0x3c                ; the file made, empty, and closed
        xor     cx, cx
        pushf
        call    far [cs:old_dos]
        jc      .made
        mov     bx, ax
        mov     ah, 0x3e
        pushf
        call    far [cs:old_dos]
.made:  pop     cx
        pop     bx
        pop     ax
.chain: jmp     far [cs:old_dos]

; ZF set when the name at DS:DX is the watched one, ASCII letters in either case.
is_watched:
        push    ax
        push    si
        push    di
        mov     si, dx
        mov     di, watched
.next:  mov     al, [si]
        call    upper
        mov     ah, al
        mov     al, [cs:di]
        call    upper
        cmp     ah, al
        jne     .done
        inc     si
        inc     di
        test    al, al
        jnz     .next
.done:  pop     di
        pop     si
        pop     ax
        ret

upper:  cmp     al, 'a'
        jb      .same
        cmp     al, 'z'
        ja      .same
        sub     al, 'a' - 'A'
.same:  ret

resident_end:

install:
        mov     si, 0x81                ; the name: the command tail's first word
        mov     di, watched
.blank: lodsb
        cmp     al, ' '
        je      .blank
.copy:  cmp     al, ' '
        jbe     .copied
        cmp     di, watched + 79
        jae     .copied
        stosb
        lodsb
        jmp     .copy
.copied:
        mov     byte [di], 0
        mov     ax, 0x3521
        int     0x21
        mov     [old_dos], bx
        mov     [old_dos + 2], es
        mov     ax, 0x2521
        mov     dx, dos_service
        int     0x21
        mov     dx, (resident_end - start + 0x100 + 15) / 16
        mov     ax, 0x3100
        int     0x21
