; KEYS.COM: types keys for the next program, as a person would. The keys are the bytes
; of the file D:\KEYS: a line feed is Enter, any other byte the key of that character (3
; is Ctrl-C, 8 Backspace, 26 Ctrl-Z). The keys before a NUL byte are typed at once, into
; the BIOS keyboard buffer (int 16h 05h; it holds 15), before the program starts; the
; keys after it one at a time, each when the program reads a key (int 16h 00h or 10h)
; and none is waiting, as a person answers each question when it comes. For those
; KEYS.COM stays resident and hooks the BIOS keyboard service. At most 512 keys.
; Build: nasm -f bin keys.asm -o KEYS.COM

bits 16
cpu 8086
org 0x100

start:  jmp     install

old_service:    dd      0
next_key:       dw      keys
last_key:       dw      keys

; The hook: for a read (functions 00h, 10h) from an empty buffer, the next key first;
; then the BIOS's own service.
service:
        cmp     ah, 0x00
        je      .feed
        cmp     ah, 0x10
        jne     .chain
.feed:  push    ax
        push    bx
        push    cx
        push    ds
        mov     ax, 0x40
        mov     ds, ax
        mov     bx, [0x1a]              ; the buffer's head and tail
        cmp     bx, [0x1c]
        jne     .fed
        mov     bx, [cs:next_key]
        cmp     bx, [cs:last_key]
        jae     .fed
        mov     cx, [cs:bx]             ; CH the scan code, CL the character
        add     word [cs:next_key], 2
        mov     ah, 0x05
        pushf
        call    far [cs:old_service]
.fed:   pop     ds
        pop     cx
        pop     bx
        pop     ax
.chain: jmp     far [cs:old_service]

keys:   times 512 dw 0
resident_end:

install:
        mov     di, keys
        mov     dx, key_file
        mov     ax, 0x3d00
        int     0x21
        jc      .none
        mov     bx, ax
        mov     dx, raw
        mov     cx, 512
        mov     ah, 0x3f
        int     0x21
        jc      .none
        mov     cx, ax
        mov     ah, 0x3e
        int     0x21
        mov     si, raw
        jcxz    .none
.ahead: lodsb                           ; the keys typed at once, up to the NUL
        test    al, al
        jz      .later
        call    key_of
        push    cx
        mov     cx, ax
        mov     ah, 0x05
        int     0x16
        pop     cx
        loop    .ahead
        jmp     .none
.later: dec     cx
        jcxz    .none
.key:   lodsb                           ; the keys typed later, into the hook's table
        call    key_of
        stosw
        loop    .key
.none:  mov     [last_key], di

        mov     ax, 0x3516
        int     0x21
        mov     [old_service], bx
        mov     [old_service + 2], es
        mov     dx, service
        mov     ax, 0x2516
        int     0x21
        mov     dx, (resident_end - start + 0x100 + 15) / 16
        mov     ax, 0x3100
        int     0x21

; The key of the byte AL in AX: its scan code in AH where the program may need it.
key_of: xor     ah, ah
        cmp     al, 10
        jne     .ctrl_c
        mov     ax, 0x1c0d              ; Enter
        ret
.ctrl_c:
        cmp     al, 3
        jne     .backspace
        mov     ah, 0x2e                ; the scan code of C
        ret
.backspace:
        cmp     al, 8
        jne     .done
        mov     ah, 0x0e
.done:  ret

key_file:       db      "D:\KEYS", 0
raw:
