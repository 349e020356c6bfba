; QUIT.COM: ends the emulator that runs the tests on a real DOS kernel: writes 0 to the
; port of qemu's isa-debug-exit device (iobase 0x501), which ends qemu with exit code 1.
; Build: nasm -f bin quit.asm -o QUIT.COM

bits 16
cpu 8086
org 0x100

        mov     dx, 0x501
        xor     al, al
        out     dx, al
        ; No qemu to end: back to DOS.
        mov     ax, 0x4c00
        int     0x21
