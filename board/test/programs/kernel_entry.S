# A miniature of the loader's hand-off: loaded at 0x80060000 but linked at
# 0x80a00000, it copies itself there, writes a tiny kernel over its load
# address and calls it, leaving a0..a3 untouched. The kernel prints "K" and
# stops in `b .`.
        .include "uart.inc"
        .set    noreorder
        .equ    KERNEL_ENTRY, 0x80060000
        .text
        .globl  _start
_start:
        bal     probe                     # ra = run-time address of probe
        nop
probe:
        la      $t0, probe
        subu    $t1, $ra, $t0             # relocation offset
        beqz    $t1, relocated_jump
        nop
        la      $t2, _start               # copy the image to its link address
        addu    $t3, $t2, $t1
        la      $t4, image_end
copy:
        lw      $t5, 0($t3)
        sw      $t5, 0($t2)
        addiu   $t3, $t3, 4
        addiu   $t2, $t2, 4
        bne     $t2, $t4, copy
        nop
relocated_jump:
        la      $t0, relocated
        jr      $t0
        nop
relocated:
        la      $t2, kernel                # write the kernel at its entry
        la      $t3, kernel_end
        li      $t4, KERNEL_ENTRY
put:
        lw      $t5, 0($t2)
        sw      $t5, 0($t4)
        addiu   $t2, $t2, 4
        bne     $t2, $t3, put
        addiu   $t4, $t4, 4
        li      $t0, KERNEL_ENTRY
        jalr    $t0
        nop
        .globl  return_point
return_point:
        b       return_point
        nop

        .globl  kernel
kernel:
        li      $t0, UART_BASE
        li      $t1, 'K'
        sw      $t1, UART_THR($t0)
        .globl  kernel_halt
kernel_halt:
        b       kernel_halt
        nop
kernel_end:
image_end:
