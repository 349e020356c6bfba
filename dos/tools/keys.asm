; KEYS.COM: types keys for the next program, as a person would. The keys are the bytes
; of the file D:\KEYS: a line feed is Enter, any other byte the key of that character (3
; is Ctrl-C, 8 Backspace, 26 Ctrl-Z). The keys before a NUL byte are typed at once, into
; the BIOS keyboard buffer (int 16h 05h; it holds 15), as the next program starts; the
; keys after it one at a time, each when the program reads a key and none is waiting, as
; a person answers each question when it comes. For those KEYS.COM stays resident and
; hooks the BIOS keyboard service and DOS's console reads. At most 512 keys.
; Build: nasm -f bin keys.asm -o KEYS.COM

bits 16
cpu 8086
org 0x100

start:  jmp     install

old_service:    dd      0
old_dos:        dd      0
next_key:       dw      keys
ahead_next:     dw      keys
ahead_end:      dw      keys
last_key:       dw      keys

; The hooks: for a read from an empty buffer, the next key first; then the service
; itself. A read is a BIOS read (int 16h 00h, 10h) or a DOS console read (int 21h 01h,
; 07h, 08h), as a DOS whose console waits by asking the BIOS for a key (FreeDOS) calls
; the BIOS's read only once a key is waiting.
service:
        cmp     ah, 0x00
        je      .feed
        cmp     ah, 0x10
        jne     .chain
.feed:  call    feed
.chain: jmp     far [cs:old_service]

dos_service:
        cmp     ah, 0x4b
        jne     .read
        call    type_ahead
        jmp     .chain
.read:  cmp     ah, 0x01
        je      .feed
        cmp     ah, 0x07
        je      .feed
        cmp     ah, 0x08
        jne     .chain
.feed:  call    feed
.chain: jmp     far [cs:old_dos]

; Types the keys typed ahead, once: at the start of the next program (int 21h 4Bh), so
; that a shell that looks for a Ctrl-C between the lines of a batch file (FreeCOM) never
; takes one meant for the program.
type_ahead:
        push    ax
        push    bx
        push    cx
.next:  mov     bx, [cs:ahead_next]
        cmp     bx, [cs:ahead_end]
        jae     .typed
        mov     cx, [cs:bx]
        add     word [cs:ahead_next], 2
        mov     ah, 0x05
        pushf
        call    far [cs:old_service]
        jmp     .next
.typed: pop     cx
        pop     bx
        pop     ax
        ret

; Puts the next key into the BIOS keyboard buffer when that is empty.
feed:   push    ax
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
        ret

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
.ahead: lodsb                           ; the keys typed ahead, up to the NUL
        test    al, al
        jz      .later
        call    key_of
        stosw
        mov     [ahead_end], di
        mov     [next_key], di
        loop    .ahead
        jmp     .none
.later: dec     cx
        jcxz    .none
.key:   lodsb                           ; the keys typed later, one at each read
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
        mov     ax, 0x3521
        int     0x21
        mov     [old_dos], bx
        mov     [old_dos + 2], es
        mov     dx, dos_service
        mov     ax, 0x2521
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
