; KEYS.COM: puts keys into the BIOS keyboard buffer (int 16h 05h, at most 15), where the
; next program reads them as if they were typed.
;
;     KEYS TEXT
;
; Each character of TEXT is a key, but "~" is Enter and "^" and a letter is that control
; key ("^C" is Ctrl-C, "^Z" Ctrl-Z, "^H" Backspace). The blank after KEYS is no key.
; Build: nasm -f bin keys.asm -o KEYS.COM

bits 16
cpu 8086
org 0x100

        mov     si, 0x82                ; past the tail's first blank
        mov     cl, [0x80]
        xor     ch, ch
        jcxz    done
        dec     cx
        jcxz    done
next:   lodsb
        cmp     al, '~'
        jne     .control
        mov     ax, 0x1c0d              ; Enter: its scan code and CR
        jmp     .put
.control:
        cmp     al, '^'
        jne     .plain
        dec     cx
        jcxz    done
        lodsb
        and     al, 0x1f
        mov     ah, 0x2e                ; the scan code of C, which Ctrl-C needs
        jmp     .put
.plain: xor     ah, ah
.put:   push    cx
        mov     cx, ax              ; CH the scan code, CL the character
        mov     ah, 0x05
        int     0x16
        pop     cx
        loop    next
done:   mov     ax, 0x4c00
        int     0x21
