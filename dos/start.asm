; The start of BRIVEL.EXE. DOS enters here with CS at the code segment, SS at the data
; segment (both from the MZ header) and DS = ES = the program's PSP. This refuses a CPU
; older than a 386 with a message, since the compiled code uses 32-bit registers; clears
; the zero-initialised data; copies the command tail out of the PSP into them; makes
; DS = ES = SS; sets the critical error handler; and calls the runtime's start-up, then
; main. main's words come in EAX and EDX, as every function of the program takes its
; first arguments in registers (-mregparm=3).

bits 16
cpu 386

section .startup progbits alloc exec nowrite align=1

global _start
extern dos_command_tail, dos_start_up, main, __bss_start, __bss_end, __stack_top

_start:
        ; An 8086 keeps flag bits 12 to 15 set, a 286 in real mode keeps them clear.
        pushf
        pop     ax
        mov     cx, ax
        and     ax, 0x0fff
        push    ax
        popf
        pushf
        pop     ax
        and     ax, 0xf000
        cmp     ax, 0xf000
        je      too_old
        mov     ax, cx
        or      ax, 0x7000
        push    ax
        popf
        pushf
        pop     ax
        test    ax, 0x7000
        jz      too_old
        push    cx
        popf

        cld
        mov     ax, ss
        mov     es, ax
        mov     di, __bss_start
        mov     cx, __bss_end
        sub     cx, di
        xor     al, al
        rep stosb

        mov     si, 0x80                ; the tail's length byte, its text, its CR
        mov     di, dos_command_tail
        mov     cx, 128
        rep movsb
        mov     ax, ss
        mov     ds, ax

        ; DOS takes the critical error handler's address in DS:DX; DOS puts the old one
        ; back when the program ends.
        push    cs
        pop     ds
        mov     dx, dos_critical_entry
        mov     ax, 0x2524
        int     0x21
        mov     ax, ss
        mov     ds, ax

        cli
        mov     esp, __stack_top
        sti
        xor     ebp, ebp
        call dword dos_start_up          ; the words' count in EAX, the words in EDX
        call dword main
        mov     ah, 0x4c
        int     0x21

too_old:
        push    cs
        pop     ds
        mov     dx, too_old_message
        mov     ah, 0x09
        int     0x21
        mov     ax, 0x4c7e              ; 126, the exit code of a program that cannot start
        int     0x21

too_old_message:
        db      "brivel: BRIVEL.EXE needs an 80386 processor or later.", 13, 10, "$"

; DOS's int 23h (Ctrl-C, Ctrl-Break) comes here with the registers of the interrupted
; DOS call. The host's dos_on_break ends the run and never returns, but while the run
; ends already or holds its stops: the call then goes on as if nothing had come.
global dos_break_entry
extern dos_on_break

dos_break_entry:
        pushad
        push    ds
        push    es
        mov     ax, ss
        mov     ds, ax
        mov     es, ax
        cld
        call    dword dos_on_break
        pop     es
        pop     ds
        popad
        iret

; DOS's int 24h (a critical error: a drive not ready, a write-protected diskette, a
; network drive gone) comes here while a DOS call waits for an answer. The answer is
; always Fail, so that the call fails and the program handles that as any failure of it;
; DOS's question "Abort, Retry, Ignore, Fail?" is never shown, and Abort never ends the
; run behind the program's back.
dos_critical_entry:
        mov     al, 3                   ; Fail
        iret
