/*
 * A demo kernel: entered at its first byte with a0..a3 from the loader,
 * it prints one line on the UART with those four values in hex, then
 * stops in a branch to itself.
 */
        .set    noreorder
        .set    mips32r2

        .equ    UART_BASE, 0xb8020000           /* 16550-style UART, uncached */
        .equ    UART_THR,  0x00
        .equ    UART_LSR,  0x14
        .equ    LSR_THRE,  0x20

        .section .text.entry, "ax", @progbits
        .globl  _start
_start:
        move    $s0, $a0
        move    $s1, $a1
        move    $s2, $a2
        move    $s3, $a3
        lui     $s4, %hi(UART_BASE)

        la      $a0, entered
        jal     puts
         nop
        la      $a0, a0_label
        jal     puts
         nop
        jal     puthex
         move   $a0, $s0
        la      $a0, a1_label
        jal     puts
         nop
        jal     puthex
         move   $a0, $s1
        la      $a0, a2_label
        jal     puts
         nop
        jal     puthex
         move   $a0, $s2
        la      $a0, a3_label
        jal     puts
         nop
        jal     puthex
         move   $a0, $s3
        la      $a0, line_end
        jal     puts
         nop
halt:   b       halt
         nop

/* putc: sends the byte in a0; clobbers t0. */
putc:   lw      $t0, UART_LSR($s4)
        andi    $t0, $t0, LSR_THRE
        beqz    $t0, putc
         nop
        jr      $ra
         sw     $a0, UART_THR($s4)

/* puts: sends the NUL-terminated string at a0, LF as LF CR; clobbers t0..t2. */
puts:   move    $t2, $ra
        move    $t1, $a0
1:      lbu     $a0, 0($t1)
        beqz    $a0, 3f
         addiu  $t1, $t1, 1
        jal     putc
         nop
        li      $t0, 10
        bne     $a0, $t0, 1b
         nop
        jal     putc
         li     $a0, 13
        b       1b
         nop
3:      jr      $t2
         nop

/* puthex: sends a0 as eight lower-case hex digits; clobbers t0..t4. */
puthex: move    $t2, $ra
        move    $t3, $a0
        li      $t4, 8
1:      srl     $a0, $t3, 28
        sll     $t3, $t3, 4
        sltiu   $t0, $a0, 10
        bnez    $t0, 2f
         addiu  $a0, $a0, '0'
        addiu   $a0, $a0, 'a' - '0' - 10
2:      jal     putc
         addiu  $t4, $t4, -1
        bnez    $t4, 1b
         nop
        jr      $t2
         nop

        .section .rodata.demo, "a", @progbits
entered:  .asciz "Demo kernel entered:"
a0_label: .asciz " a0="
a1_label: .asciz " a1="
a2_label: .asciz " a2="
a3_label: .asciz " a3="
line_end: .asciz "\n"
