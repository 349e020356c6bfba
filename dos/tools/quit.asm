; QUIT.COM: ends the emulator that runs the tests on a real DOS kernel: has DOS write
; every disk buffer that it still holds (int 21h 0Dh), then writes 0 to the port of
; qemu's isa-debug-exit device (iobase 0x501), which ends qemu with exit code 1.
; Build: nasm -f bin quit.asm -o QUIT.COM

bits 16
cpu 8086
org 0x100

        mov     ah, 0x0d
        int     0x21
        mov     dx, 0x501
        xor     al, al
        out     dx, al
        ; No qemu to end: back to DOS.
        mov     ax, 0x4c00
        int     0x21
