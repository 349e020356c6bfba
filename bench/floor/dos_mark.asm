; MARK.COM: a mark for the host's clock. Writes the first character of its command tail
; to the first serial port, where the emulator's host takes the time of its arrival:
; a benchmark on DOS marks the start and the end of each run so.
;
; Usage: MARK.COM C
; Build: nasm -f bin dos_mark.asm -o MARK.COM

bits 16
cpu 8086
org 0x100

        mov     al, [0x82]
        mov     dx, 0x3f8
        out     dx, al
        mov     ax, 0x4c00
        int     0x21
