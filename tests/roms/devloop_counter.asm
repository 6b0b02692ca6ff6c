* The development loop's test program: a cartridge that counts the frames
* it sees. The system ROM boots it from the signature byte at $8000; the
* same bytes loaded as an S19 file or a binary at $8000 boot the same way.
* Each field-sync interrupt ends a WAI, so the 16-bit count at $A000 (RAM of
* the keyboard unit) goes up by one a frame. Without the program nothing
* writes there: the machine-check screen leaves that RAM alone.

count       equ $A000

            org $8000
            fcb $BB             ; the system ROM jumps to $8001
start       ldx #0
            stx count
            cli                 ; the ROM leaves the 60 Hz tick masked
loop        wai
            ldx count
            inx
            stx count
            bra loop
