; RUN.COM: runs a DOS program the way the end-to-end tests need it, as DOSBox's shell
; cannot redirect standard error.
;
;     RUN [/K] [/C] [/S] PROGRAM WORDS...
;
; Standard input comes from D:\IN (with /K it stays the console), standard output goes
; to D:\OUT (with /C it is closed, with /S it stays the console, the screen) and standard
; error to D:\ERR; PROGRAM runs with WORDS as its command tail
; (int 21h 4B00h), and its exit code (int 21h 4Dh) is written to D:\CODE in decimal, with
; " T" and the kind of ending when it did not end by itself (1 Ctrl-C, 2 critical
; error, 3 resident). When the program cannot be started, D:\CODE holds "E" and DOS's
; error code. Build: nasm -f bin run.asm -o RUN.COM

bits 16
cpu 8086
org 0x100

start:
        mov     sp, stack_top
        mov     bx, (stack_top - start + 0x100 + 15) / 16  ; keep only what it needs
        mov     ah, 0x4a
        int     0x21

        mov     si, 0x81                        ; the command tail
        call    skip_blanks
.option:
        cmp     word [si], '/K'
        jne     .close
        mov     byte [keep_console], 1
        add     si, 2
        call    skip_blanks
        jmp     .option
.close: cmp     word [si], '/C'
        jne     .screen
        mov     byte [close_output], 1
        add     si, 2
        call    skip_blanks
        jmp     .option
.screen:
        cmp     word [si], '/S'
        jne     .name
        mov     byte [keep_screen], 1
        add     si, 2
        call    skip_blanks
        jmp     .option
.name:  mov     di, program
.copy:  lodsb
        cmp     al, ' '
        je      .named
        cmp     al, 13
        je      .named
        stosb
        jmp     .copy
.named: mov     byte [di], 0
        dec     si
        ; The rest of the tail, from its blank on, is the program's tail.
        mov     di, tail + 1
        xor     cx, cx
.tail:  lodsb
        cmp     al, 13
        je      .tailed
        stosb
        inc     cx
        jmp     .tail
.tailed:
        mov     byte [di], 13
        mov     [tail], cl

        cmp     byte [keep_console], 1
        je      .output
        mov     dx, input_name
        mov     ax, 0x3d00
        int     0x21
        jc      fail
        mov     cx, 0
        call    redirect
.output:
        cmp     byte [keep_screen], 1
        je      .error
        mov     dx, output_name
        call    create
        mov     cx, 1
        call    redirect
.error: mov     dx, error_name
        call    create
        mov     cx, 2
        call    redirect
        cmp     byte [close_output], 1
        jne     .run
        mov     bx, 1
        mov     ah, 0x3e
        int     0x21
.run:

        mov     [block.tail + 2], cs
        mov     [block.fcb1 + 2], cs
        mov     [block.fcb2 + 2], cs
        mov     [saved_sp], sp
        mov     dx, program
        mov     bx, block
        mov     ax, 0x4b00
        int     0x21
        cli
        mov     sp, cs
        mov     ss, sp
        mov     sp, [cs:saved_sp]
        sti
        push    cs
        pop     ds
        push    cs
        pop     es
        jc      not_started

        mov     ah, 0x4d
        int     0x21
        mov     [ending], ah
        mov     di, report
        xor     ah, ah
        call    decimal
        cmp     byte [ending], 0
        je      .write
        mov     ax, ' T'
        stosw
        mov     al, [ending]
        add     al, '0'
        stosb
.write: call    write_report
        mov     ax, 0x4c00
        int     0x21

not_started:
        mov     di, report
        mov     byte [di], 'E'
        inc     di
        call    decimal
        call    write_report
fail:   mov     ax, 0x4c01
        int     0x21

; SI past the blanks at SI.
skip_blanks:
        cmp     byte [si], ' '
        jne     .done
        inc     si
        jmp     skip_blanks
.done:  ret

; Creates the file named at DX; its handle in BX. Ends the runner on a failure.
create: mov     ah, 0x3c
        xor     cx, cx
        int     0x21
        jc      fail
        ret

; Makes handle CX the file of handle AX and closes AX.
redirect:
        mov     bx, ax
        mov     ah, 0x46
        int     0x21
        jc      fail
        mov     ah, 0x3e
        int     0x21
        ret

; Writes AX in decimal at DI, DI after it.
decimal:
        mov     bx, 10
        xor     cx, cx
.split: xor     dx, dx
        div     bx
        push    dx
        inc     cx
        test    ax, ax
        jnz     .split
.put:   pop     ax
        add     al, '0'
        stosb
        loop    .put
        ret

; Writes the report from its start to DI into D:\CODE.
write_report:
        mov     cx, di
        sub     cx, report
        push    cx
        mov     dx, code_name
        call    create
        mov     bx, ax
        pop     cx
        mov     dx, report
        mov     ah, 0x40
        int     0x21
        mov     ah, 0x3e
        int     0x21
        ret

input_name:     db      "D:\IN", 0
output_name:    db      "D:\OUT", 0
error_name:     db      "D:\ERR", 0
code_name:      db      "D:\CODE", 0
keep_console:   db      0
close_output:   db      0
keep_screen:    db      0
ending:         db      0
saved_sp:       dw      0

block:                                  ; EXEC's parameter block
.environment:   dw      0               ; the runner's own
.tail:          dw      tail, 0
.fcb1:          dw      0x5c, 0
.fcb2:          dw      0x6c, 0

program:        times 128 db 0
tail:           times 130 db 0
report:         times 16 db 0
                times 256 db 0
stack_top:
